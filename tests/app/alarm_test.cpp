// The alarm clock on the settable clock: the countdown (negative differences by magnitude, the
// turn at midnight), firing once in the alarm second with the wake-up volume, the firing that
// stops when the switch-on fails, late ticks that still fire for a second passed shortly before,
// and the wake-up volume's tool tip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include <chrono>
#include <string>

#include "alarm_fixture.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using vcl::LocalTime;

class AlarmTest : public AlarmFixture {
protected:
    // One station, selected, and the alarm set to h:m:s with the box ticked.
    void Arm(int h, int m, int s) {
        WriteStations({{"Wake", server.Url("/wake.mp3")}});
        StartPlayer();
        Form1->SelectStation(0);
        Form1->DateTimePicker1->SetSecondsOfDay(h * 3600 + m * 60 + s);
        Form1->CheckBox1->SetChecked(true);
    }

    void At(vcl::TDateTime t) { clock.Set(t); }
    std::string Label() const { return Form1->Label1->Caption(); }
    bool Fired() const { return server.Requests("/wake.mp3") > 0; }
};

TEST_F(AlarmTest, CountsDownThenFiresInTheAlarmSecondWithTheWakeUpVolume) {
    Arm(7, 0, 0);
    Form1->Knob2->SetPosition(55);
    At(LocalTime(6, 59, 58));
    Tick();
    EXPECT_EQ(Label(), "0:00:02");
    At(LocalTime(6, 59, 59));
    Tick();
    EXPECT_EQ(Label(), "0:00:01");
    EXPECT_FALSE(Fired());
    EXPECT_EQ(Form1->CurrentStream, 0u);

    At(LocalTime(7, 0, 0, 400));
    Tick();
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_FALSE(Form1->Timer2->Enabled());
    EXPECT_EQ(server.Requests("/wake.mp3"), 1);
    EXPECT_NE(Form1->CurrentStream, 0u);
    EXPECT_TRUE(Form1->Timer4->Enabled());
    EXPECT_EQ(Form1->Knob1->Position(), 55);
    EXPECT_EQ(Label(), "Вставай!!!");
    EXPECT_FALSE(Form1->CheckBox1->Checked());
}

TEST_F(AlarmTest, WakeUpVolumeIsClampedToTheVolumeKnob) {
    const struct {
        int wake;
        int volume;
    } cases[] = {{127, 100}, {100, 100}, {0, 0}};
    for (const auto& c : cases) {
        Arm(12, 0, 0);
        Form1->Knob2->SetPosition(c.wake);
        Tick(); // the clock stands at 12:00:00: due at once
        EXPECT_EQ(Form1->Knob1->Position(), c.volume) << "wake-up " << c.wake;
        EXPECT_EQ(Label(), "Вставай!!!");
        ClosePlayer();
    }
}

TEST_F(AlarmTest, CountdownToAnEarlierTimeCountsUpUntilMidnightThenDown) {
    Arm(7, 0, 0);
    const struct {
        vcl::TDateTime now;
        const char* label;
    } steps[] = {
        {LocalTime(13, 0, 0), "6:00:00"},
        {LocalTime(13, 0, 5, 900), "6:00:05"}, // whole seconds, the fraction dropped
        {LocalTime(23, 59, 59), "16:59:59"},
        {LocalTime(0, 0, 0) + 24h, "7:00:00"},
        {LocalTime(0, 0, 1) + 24h, "6:59:59"},
        {LocalTime(6, 59, 59, 500) + 24h, "0:00:00"},
    };
    for (const auto& s : steps) {
        At(s.now);
        Tick();
        EXPECT_EQ(Label(), s.label);
    }
    EXPECT_FALSE(Fired());
    At(LocalTime(7, 0, 0) + 24h);
    Tick();
    EXPECT_EQ(Label(), "Вставай!!!");
    EXPECT_TRUE(Fired());
}

TEST_F(AlarmTest, UntickedBoxShowsAndFiresNothingEvenInTheAlarmSecond) {
    Arm(7, 0, 0);
    Form1->CheckBox1->SetChecked(false);
    At(LocalTime(7, 0, 0, 200));
    Tick();
    EXPECT_EQ(Label(), "Осталось");
    EXPECT_TRUE(Form1->Timer2->Enabled());
    EXPECT_FALSE(Fired());

    // Ticked again a second later, it is armed for the next day.
    Form1->CheckBox1->SetChecked(true);
    At(LocalTime(7, 0, 1));
    Tick();
    EXPECT_EQ(Label(), "0:00:01");
    EXPECT_FALSE(Fired());
    At(LocalTime(7, 0, 0, 999) + 24h);
    Tick();
    EXPECT_TRUE(Fired());
}

TEST_F(AlarmTest, FiresOnlyOnceEvenWhenTheBoxIsTickedAgain) {
    Arm(12, 0, 0);
    Form1->Knob2->SetPosition(40);
    // The real timer delivers the ticks; the clock stays in the alarm second.
    ASSERT_TRUE(PumpUntil([] { return !Form1->Timer2->Enabled(); }, 3000));
    EXPECT_EQ(Label(), "Вставай!!!");
    Form1->Knob1->SetPosition(10);
    Form1->CheckBox1->SetChecked(true);
    Pump(150);
    EXPECT_EQ(Label(), "Вставай!!!");
    EXPECT_EQ(Form1->Knob1->Position(), 10);
    EXPECT_EQ(server.Requests("/wake.mp3"), 1);
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(AlarmTest, FiresWhileTheWindowSetIsHidden) {
    Arm(12, 0, 1);
    Form1->Knob2->SetPosition(80);
    Choose(Form1->N2); // hide everything into the tray
    ASSERT_FALSE(Form1->Visible());
    Pump(50);
    EXPECT_FALSE(Fired());
    At(LocalTime(12, 0, 1, 300));
    ASSERT_TRUE(PumpUntil([] { return !Form1->Timer2->Enabled(); }, 3000));
    EXPECT_TRUE(Fired());
    EXPECT_EQ(Form1->Knob1->Position(), 80);
    EXPECT_FALSE(Form1->Visible());
}

TEST_F(AlarmTest, FailingSwitchOnStopsTheFiringAfterTheClick) {
    StartPlayer(); // no stations: the switch-on finds no selection
    Form1->Knob2->SetPosition(90);
    Form1->Knob1->SetPosition(25);
    Form1->DateTimePicker1->SetSecondsOfDay(12 * 3600);
    Form1->CheckBox1->SetChecked(true);
    At(LocalTime(12, 0, 0, 100));
    Tick();
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"List index out of bounds (-1)"});
    EXPECT_FALSE(Form1->Timer2->Enabled());
    EXPECT_EQ(Form1->Knob1->Position(), 25);
    EXPECT_EQ(Label(), "0:00:00"); // the countdown of this very tick stays
    EXPECT_TRUE(Form1->CheckBox1->Checked());
    // The timer is off for good: no second report.
    Pump(100);
    EXPECT_EQ(dialogs.Shown.size(), 1u);
}

TEST_F(AlarmTest, ALateTickFiresForASecondPassedLessThanTenMinutesAgo) {
    using std::chrono::minutes;
    using std::chrono::seconds;
    const struct {
        const char* what;
        vcl::TDateTime before; // the last tick while armed
        vcl::TDateTime after;  // the next tick
        bool fires;
    } cases[] = {
        {"clock jumps 30 s over", LocalTime(6, 59, 50), LocalTime(7, 0, 20), true},
        {"thread held through the second", LocalTime(6, 59, 59, 990), LocalTime(7, 0, 1, 500),
         true},
        {"resumed 9 min 59 s late", LocalTime(6, 40, 0), LocalTime(7, 9, 59), true},
        {"resumed 10 min late", LocalTime(6, 40, 0), LocalTime(7, 10, 0), false},
        {"clock jumps 2 hours over", LocalTime(6, 59, 50), LocalTime(8, 59, 50), false},
        {"over midnight", LocalTime(23, 59, 0), LocalTime(0, 0, 30) + std::chrono::hours(24), true},
    };
    for (const auto& c : cases) {
        const bool midnight = std::string(c.what) == "over midnight";
        const int requests = server.Requests("/wake.mp3");
        auto fired = [&] { return server.Requests("/wake.mp3") > requests; };
        Arm(midnight ? 0 : 7, 0, 0);
        Form1->Knob2->SetPosition(35);
        At(c.before);
        Tick();
        ASSERT_FALSE(fired()) << c.what;
        At(c.after);
        Tick();
        EXPECT_EQ(fired(), c.fires) << c.what;
        EXPECT_EQ(Form1->Timer2->Enabled(), !c.fires) << c.what;
        EXPECT_EQ(Form1->CheckBox1->Checked(), !c.fires) << c.what;
        if (c.fires) {
            EXPECT_EQ(Label(), "Вставай!!!") << c.what;
            EXPECT_EQ(Form1->Knob1->Position(), 35) << c.what;
        } else {
            // Still armed, for the same time tomorrow.
            EXPECT_NE(Label(), "Вставай!!!") << c.what;
            At(LocalTime(7, 0, 0, 300) + std::chrono::hours(24));
            Tick();
            EXPECT_TRUE(fired()) << c.what;
        }
        EXPECT_TRUE(dialogs.Shown.empty()) << c.what;
        ClosePlayer();
    }
}

TEST_F(AlarmTest, ASecondPassedBeforeTheBoxWasTickedDoesNotFire) {
    Arm(7, 0, 0);
    Form1->CheckBox1->SetChecked(false);
    At(LocalTime(6, 59, 0));
    Tick();
    // Ticked only after the alarm second: the first armed tick has nothing behind it.
    At(LocalTime(7, 0, 5));
    Form1->CheckBox1->SetChecked(true);
    Tick();
    At(LocalTime(7, 0, 6));
    Tick();
    EXPECT_FALSE(Fired());
    EXPECT_EQ(Label(), "0:00:06");
    // Unticked in between, a jump over the second does not count either.
    At(LocalTime(6, 59, 50) + std::chrono::hours(24));
    Tick();
    Form1->CheckBox1->SetChecked(false);
    Tick();
    Form1->CheckBox1->SetChecked(true);
    At(LocalTime(7, 0, 10) + std::chrono::hours(24));
    Tick();
    EXPECT_FALSE(Fired());
}

TEST_F(AlarmTest, WakeUpVolumeShowsInATipOnHoverAndWhileTurned) {
    Arm(8, 0, 0);
    Form1->Knob2->SetPosition(55);
    EXPECT_TRUE(Form1->Knob2->ShowHint());
    const struct {
        int position;
        const char* hint;
    } hints[] = {{0, "Громкость будильника: 0%"},
                 {55, "Громкость будильника: 55%"},
                 {100, "Громкость будильника: 100%"},
                 {127, "Громкость будильника: 100% (127)"}};
    for (const auto& h : hints) {
        Form1->Knob2->SetPosition(h.position);
        EXPECT_EQ(Form1->Knob2->Hint(), h.hint);
    }

    Run(1500, [&] {
        Form1->Knob2->SetPosition(40);
        QWidget* peer = Form1->Knob2->Widget();
        // Hovering: the window system asks for the tip.
        const QPoint centre(20, 20);
        QHelpEvent hover(QEvent::ToolTip, centre, peer->mapToGlobal(centre));
        QApplication::sendEvent(peer, &hover);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text().toStdString(), "Громкость будильника: 40%");
        QToolTip::hideText();

        // Turning it with the keys: the tip shows at once with each new value.
        Form1->BringToFront();
        application->ProcessMessages(); // activation arrives as an event
        Form1->Knob2->SetFocus();
        ASSERT_TRUE(Form1->Knob2->Focused());
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(peer, &up);
        EXPECT_EQ(Form1->Knob2->Position(), 41);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text().toStdString(), "Громкость будильника: 41%");
        QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
        QApplication::sendEvent(peer, &pageUp);
        EXPECT_EQ(QToolTip::text().toStdString(), "Громкость будильника: 51%");
        application->Terminate();
    });
    // Turned by the program while nobody is at the knob, it shows nothing unasked.
    QToolTip::hideText();
    Form1->Knob1->SetFocus();
    Form1->Knob2->SetPosition(70);
    EXPECT_EQ(Form1->Knob2->Hint(), "Громкость будильника: 70%");
    EXPECT_FALSE(QToolTip::isVisible());
}

} // namespace
} // namespace orvanta::test
