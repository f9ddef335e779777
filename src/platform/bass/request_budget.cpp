/*
 * A token bucket paces the nested opens FFmpeg makes for one format context. Install puts Open in
 * the context's io_open. Open then takes a token, resolves the host under the guard's limits, arms
 * the guard, and calls the io_open that was there before.
 */
#include "platform/bass/request_budget.h"

#include <algorithm>
#include <string>

#include "platform/bass/host_lookup.h"
#include "platform/bass/io_guard.h"

namespace orvanta::bass {

// The burst is at least 1 and the rate at least 0.01 per second, and the bucket starts full.
RequestBudget::RequestBudget(IoGuard& guard, int burst, double perSecond)
    : FGuard(guard), FBurst(std::max(1, burst)), FPerSecond(std::max(0.01, perSecond)),
      FTokens(FBurst), FRefilled(Clock::now()) {}

void RequestBudget::Install(AVFormatContext& format) {
    FOriginal = format.io_open;
    // opaque now carries this budget, so the static Open can find it.
    format.opaque = this;
    format.io_open = &RequestBudget::Open;
}

bool RequestBudget::Take() {
    for (;;) {
        const Clock::time_point now = Clock::now();
        // Tokens refill with elapsed time, capped at the burst. For example, with rate 2/s and
        // 0.25 tokens left, the wait is 0.375 s, rounded up to 375 ms, and the loop then rechecks.
        FTokens = std::min(
            FBurst, FTokens + std::chrono::duration<double>(now - FRefilled).count() * FPerSecond);
        FRefilled = now;
        if (FTokens >= 1.0) {
            FTokens -= 1.0;
            return true;
        }
        const auto wait = std::chrono::duration<double>((1.0 - FTokens) / FPerSecond);
        // A false Pause ends the wait, and Open returns AVERROR_EXIT.
        if (!FGuard.Pause(std::chrono::ceil<std::chrono::milliseconds>(wait)))
            return false;
    }
}

int RequestBudget::Open(AVFormatContext* format, AVIOContext** pb, const char* url, int flags,
                        AVDictionary** options) {
    auto* self = static_cast<RequestBudget*>(format->opaque);
    if (!self->Take())
        return AVERROR_EXIT;
    // An address without a host is left to the protocol rules to refuse.
    const std::string host = UrlHost(url ? url : "");
    if (!host.empty() && !self->FGuard.ResolveHost(host))
        return AVERROR(EHOSTUNREACH);
    self->FGuard.Arm();
    return self->FOriginal(format, pb, url, flags, options);
}

} // namespace orvanta::bass
