/*
 * Schedules reconnect attempts from the time of the drop and from the start of each failed
 * attempt.
 */
#include "platform/bass/reconnect_policy.h"

namespace orvanta::bass {

ReconnectPolicy::ReconnectPolicy(std::chrono::milliseconds first, std::chrono::milliseconds quick,
                                 std::chrono::milliseconds quickFor,
                                 std::chrono::milliseconds period)
    : FFirst(first), FQuick(quick), FQuickFor(quickFor), FPeriod(period) {}

void ReconnectPolicy::Dropped(Clock::time_point when) {
    FDropped = when;
    FNext = when + FFirst;
}

void ReconnectPolicy::Failed(Clock::time_point start) {
    // For example, with quick 2 s, quickFor 30 s and period 60 s, a failed attempt starting 10 s
    // after the drop sets the next one at 12 s; an attempt starting at 40 s sets it at 100 s.
    FNext = start + (start - FDropped < FQuickFor ? FQuick : FPeriod);
}

} // namespace orvanta::bass
