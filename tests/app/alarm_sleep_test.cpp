// The alarm keeps the machine awake while armed: an idle inhibitor lock from a stand-in logind on
// a private system bus, taken when the box is ticked, released when it is unticked, when the
// alarm fires and when the player ends.
#include <gtest/gtest.h>

#include <memory>

#include "alarm_fixture.h"
#include "app/wake_up_guard.h"
#include "platform/desktop/idle_inhibitor.h"
#include "support/fake_logind.h"
#include "support/private_bus.h"

namespace orvanta::test {
namespace {

using vcl::LocalTime;

::testing::Environment* const systemBus = ::testing::AddGlobalTestEnvironment(new PrivateSystemBus);

class AlarmSleepTest : public AlarmFixture {
protected:
    void SetUp() override {
        AlarmFixture::SetUp();
        WriteStations({{"Wake", server.Url("/wake.mp3")}});
        StartPlayer();
        Form1->SelectStation(0);
        Form1->DateTimePicker1->SetSecondsOfDay(7 * 3600);
        clock.Set(LocalTime(6, 0, 0));
        logind = std::make_unique<FakeLogind>();
    }
    void TearDown() override {
        // Off the bus while the application still runs.
        logind.reset();
        AlarmFixture::TearDown();
    }
    bool Held(int count) {
        return PumpUntil([&] { return logind->Held() == count; }, 3000);
    }

    std::unique_ptr<FakeLogind> logind;
};

TEST_F(AlarmSleepTest, LockFollowsTheBoxAndGoesWhenTheAlarmFires) {
    Tick();
    EXPECT_EQ(logind->Requests, 0); // unticked: nothing armed

    Form1->CheckBox1->SetChecked(true);
    Tick();
    ASSERT_TRUE(Held(1));
    ASSERT_EQ(logind->Locks.size(), 1u);
    EXPECT_EQ(logind->Locks[0].What, "idle");
    EXPECT_EQ(logind->Locks[0].Who, "Orvanta");
    EXPECT_EQ(logind->Locks[0].Why, "Будильник");
    EXPECT_EQ(logind->Locks[0].Mode, "block");
    // The ticks while armed keep the one lock.
    for (int i = 0; i < 5; ++i)
        Tick();
    Pump(100);
    EXPECT_EQ(logind->Requests, 1);
    EXPECT_EQ(logind->Held(), 1);

    Form1->CheckBox1->SetChecked(false);
    Tick();
    EXPECT_TRUE(Held(0));
    EXPECT_FALSE(Form1->WakeUpGuard1->Inhibitor1->Held());

    Form1->CheckBox1->SetChecked(true);
    Tick();
    ASSERT_TRUE(Held(1));
    clock.Set(LocalTime(7, 0, 0, 100));
    Tick();
    EXPECT_EQ(Form1->Label1->Caption(), "Вставай!!!");
    EXPECT_TRUE(Held(0));

    // Fired, the alarm arms nothing more: no new lock either.
    Form1->CheckBox1->SetChecked(true);
    Pump(200);
    EXPECT_EQ(logind->Requests, 2);
    EXPECT_EQ(logind->Held(), 0);
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(AlarmSleepTest, LockGoesWhenThePlayerEnds) {
    Form1->CheckBox1->SetChecked(true);
    Tick();
    ASSERT_TRUE(Held(1));
    ClosePlayer();
    EXPECT_EQ(logind->Held(), 0);
}

} // namespace
} // namespace orvanta::test
