// When a dropped live stream is tried again. A radio keeps trying for as long as it is switched
// on: quickly while the drop is young (an encoder restart, a network hiccup), then at a steady
// period, so a station that comes back after any outage is heard within one period.
#pragma once

#include <chrono>

namespace orvanta::bass {

class ReconnectPolicy {
public:
    using Clock = std::chrono::steady_clock;

    // The first attempt `first` after a drop; then one every `quick`, start to start, until
    // `quickFor` after the drop; from then on one every `period`.
    ReconnectPolicy(std::chrono::milliseconds first, std::chrono::milliseconds quick,
                    std::chrono::milliseconds quickFor, std::chrono::milliseconds period);

    // A connection that was playing ended at `when`.
    void Dropped(Clock::time_point when);
    // An attempt that started at `start` brought no audio.
    void Failed(Clock::time_point start);
    // When the next attempt starts.
    Clock::time_point Next() const { return FNext; }

private:
    const std::chrono::milliseconds FFirst;
    const std::chrono::milliseconds FQuick;
    const std::chrono::milliseconds FQuickFor;
    const std::chrono::milliseconds FPeriod;
    Clock::time_point FDropped{};
    Clock::time_point FNext{};
};

} // namespace orvanta::bass
