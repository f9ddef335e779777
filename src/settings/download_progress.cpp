/*
 * Drives a progress bar from the HTTP client's work events and repaints it after each change: the
 * begin call chooses sized or sweep mode, work calls move the position, and the end call settles
 * the bar.
 */
#include "settings/download_progress.h"

#include <algorithm>
#include <limits>

namespace {

// Squeezes 64-bit counts into the bar's int: negatives become 0, and anything above INT_MAX
// becomes INT_MAX.
int Clamped(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

void ShowWorkBegin(vcl::TProgressBar& bar, std::int64_t total) {
    if (total > 0) {
        bar.SetStyle(vcl::pbstNormal);
        bar.SetMax(Clamped(total));
    } else {
        bar.SetStyle(vcl::pbstMarquee);
    }
    bar.Repaint();
}

void ShowWork(vcl::TProgressBar& bar, std::int64_t count) {
    bar.SetPosition(Clamped(count));
    bar.Repaint();
}

void ShowWorkEnd(vcl::TProgressBar& bar) {
    if (bar.Style() == vcl::pbstMarquee) {
        bar.SetStyle(vcl::pbstNormal);
        bar.SetMax(std::max(bar.Position(), 1));
    }
    bar.Repaint();
}
