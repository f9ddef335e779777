// Timers on whole 10 ms steps share the GUI thread's wake-ups, each keeping its own period;
// stopping and starting them from a tick, and destroying one from another's tick, is safe.
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/timer.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace vcl;

namespace {

// Runs the event loop for `ms` milliseconds and counts how often the thread woke up.
int RunAndCountWakeUps(int ms) {
    int wakeUps = 0;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    const auto connection =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return wakeUps;
}

TEST(Timer, TimersOnWholeStepsShareWakeUpsAndKeepTheirPeriods) {
    TApplication app;
    TComponent owner(nullptr);
    int ticks[3] = {};
    TTimer* timers[3] = {new TTimer(&owner), new TTimer(&owner), new TTimer(&owner)};
    const unsigned intervals[3] = {10, 10, 20};
    for (int i = 0; i < 3; ++i) {
        timers[i]->SetEnabled(false);
        timers[i]->SetInterval(intervals[i]);
        timers[i]->OnTimer = [&ticks, i](TObject*) { ++ticks[i]; };
    }
    // Started a few milliseconds apart, as the player starts its timers at different moments.
    for (TTimer* t : timers) {
        t->SetEnabled(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    const int wakeUps = RunAndCountWakeUps(600);

    // About 60, 60 and 30 ticks; a loaded machine may drop some, never add.
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(ticks[i], 30) << i;
        EXPECT_LE(ticks[i], 62) << i;
    }
    EXPECT_NEAR(static_cast<double>(ticks[2]) / ticks[0], 0.5, 0.1);
    // Apart, the three would wake the thread about 150 times; together about 60.
    EXPECT_LT(wakeUps, ticks[0] + ticks[2] / 2) << ticks[0] << " " << ticks[1] << " " << ticks[2];
}

TEST(Timer, ATickMayStopStartOrDestroyTimers) {
    TApplication app;
    TComponent owner(nullptr);
    auto* a = new TTimer(&owner);
    auto* b = new TTimer(&owner);
    auto* c = new TTimer(&owner);
    for (TTimer* t : {a, b, c})
        t->SetInterval(10);
    int aTicks = 0, bTicks = 0, cTicks = 0;
    a->OnTimer = [&](TObject*) {
        if (++aTicks == 2) {
            delete c; // due in this same wake-up, later in the walk
            c = nullptr;
            b->SetEnabled(false);
            b->SetEnabled(true); // restarts its period
        }
        if (aTicks == 6)
            a->SetEnabled(false);
    };
    b->OnTimer = [&](TObject*) { ++bTicks; };
    c->OnTimer = [&](TObject*) { ++cTicks; };
    RunAndCountWakeUps(200);
    EXPECT_EQ(aTicks, 6);
    EXPECT_LE(cTicks, 1);
    EXPECT_GE(bTicks, 8);
    EXPECT_EQ(c, nullptr);
}

} // namespace
