#include "app/wake_up_chime.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Note {
    double start;     // seconds into the cycle
    double frequency; // Hz
};

// Ding-dong: a falling fourth, the second note soon after the first as a door chime does.
constexpr Note kNotes[] = {{0.0, 880.0}, {0.6, 659.255}};
constexpr double kNoteLength = 1.4; // seconds, release included
constexpr double kAttack = 0.025;   // a soft onset instead of a click
constexpr double kRelease = 0.08;   // fades the tail to silence before the note ends
constexpr double kDecay = 0.45;     // time constant of the bell's fading

// The note's loudness at `t` seconds after its start: a raised-cosine attack, an exponential
// decay, and a raised-cosine release to silence.
double Envelope(double t) {
    if (t < 0.0 || t >= kNoteLength)
        return 0.0;
    double e = std::exp(-t / kDecay);
    if (t < kAttack)
        e *= 0.5 - 0.5 * std::cos(std::numbers::pi * t / kAttack);
    const double left = kNoteLength - t;
    if (left < kRelease)
        e *= 0.5 - 0.5 * std::cos(std::numbers::pi * left / kRelease);
    return e;
}

// A bell-like tone: the fundamental with a few partials that fade faster, so the note starts
// bright and settles into a soft hum.
double Bell(double frequency, double t) {
    const double w = 2.0 * std::numbers::pi * frequency * t;
    return std::sin(w) + 0.4 * std::exp(-t / 0.2) * std::sin(2.0 * w) +
           0.15 * std::exp(-t / 0.12) * std::sin(3.0 * w);
}

} // namespace

std::vector<float> WakeUpChime(int rate) {
    if (rate <= 0)
        return {};
    const auto frames = static_cast<std::size_t>(std::lround(kWakeUpChimePeriod * rate));
    std::vector<double> mix(frames, 0.0);
    for (const Note& note : kNotes) {
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate - note.start;
            if (const double e = Envelope(t); e > 0.0)
                mix[i] += e * Bell(note.frequency, t);
        }
    }
    double peak = 0.0;
    for (const double v : mix)
        peak = std::max(peak, std::abs(v));
    std::vector<float> out(frames);
    const double scale = peak > 0.0 ? kWakeUpChimePeak / peak : 0.0;
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(mix[i] * scale);
    return out;
}
