#include "platform/bass/reconnect_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanta::bass {
namespace {

using std::chrono::milliseconds;
using Clock = ReconnectPolicy::Clock;

// Attempt start times (ms after the drop) of a station that stays away.
std::vector<long> Attempts(ReconnectPolicy& policy, long untilMs) {
    const Clock::time_point t0{};
    policy.Dropped(t0);
    std::vector<long> starts;
    for (;;) {
        const Clock::time_point start = policy.Next();
        const long ms = std::chrono::duration_cast<milliseconds>(start - t0).count();
        if (ms > untilMs)
            return starts;
        starts.push_back(ms);
        policy.Failed(start);
    }
}

TEST(ReconnectPolicyTest, QuickWhileTheDropIsYoungThenSteadyForever) {
    ReconnectPolicy policy(milliseconds(1000), milliseconds(2000), milliseconds(15000),
                           milliseconds(10000));
    EXPECT_EQ(Attempts(policy, 60000),
              (std::vector<long>{1000, 3000, 5000, 7000, 9000, 11000, 13000, 15000, 25000, 35000,
                                 45000, 55000}));
    // It never stops: an hour later there is still a next attempt one period on.
    const Clock::time_point late = Clock::time_point{} + std::chrono::hours(1);
    policy.Failed(late);
    EXPECT_EQ(policy.Next(), late + milliseconds(10000));
}

TEST(ReconnectPolicyTest, PeriodCountsFromTheStartOfTheAttempt) {
    // An attempt that hangs for its whole no-data time does not push the next one back.
    ReconnectPolicy policy(milliseconds(1000), milliseconds(2000), milliseconds(15000),
                           milliseconds(10000));
    const Clock::time_point t0{};
    policy.Dropped(t0);
    policy.Failed(t0 + milliseconds(20000));
    EXPECT_EQ(policy.Next(), t0 + milliseconds(30000));
}

TEST(ReconnectPolicyTest, ADropAfterPlayingAgainStartsTheQuickAttemptsAfresh) {
    ReconnectPolicy policy(milliseconds(1000), milliseconds(2000), milliseconds(15000),
                           milliseconds(10000));
    const Clock::time_point t0{};
    policy.Dropped(t0);
    policy.Failed(t0 + milliseconds(40000));
    EXPECT_EQ(policy.Next(), t0 + milliseconds(50000));
    // It came back at 50 s, played, and dropped again at 70 s.
    policy.Dropped(t0 + milliseconds(70000));
    EXPECT_EQ(policy.Next(), t0 + milliseconds(71000));
    policy.Failed(t0 + milliseconds(71000));
    EXPECT_EQ(policy.Next(), t0 + milliseconds(73000));
}

} // namespace
} // namespace orvanta::bass
