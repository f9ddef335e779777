// The alarm clock: a countdown while armed, and in the alarm second the station goes on at the
// wake-up volume, exactly once per run. A tick that comes late still fires for an alarm second
// passed shortly before, and what happens after the firing is watched over so the user wakes.
#include "app/form1.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app/wake_up_guard.h"
#include "platform/vcl/core/clock.h"
#include "platform/vcl/core/exceptions.h"

using namespace vcl;

namespace {

constexpr long long kDayMs = 24LL * 3600 * 1000;
// An alarm second found passed longer ago than this is not fired any more: after a long suspend
// or a big clock step, a radio starting hours late would be a surprise, not a wake-up.
constexpr long long kLateFiringMs = 10LL * 60 * 1000;

long long MillisecondsOfDay(TDateTime t) {
    using namespace std::chrono;
    const long long ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    return SecondsOfDay(t) * 1000LL + (ms < 0 ? ms + 1000 : ms);
}

// A span shorter than a day in the clock's own format, whole seconds (the fraction dropped),
// so the countdown reads like the clock beside it.
std::string SpanToStr(long long ms) {
    const long long s = ms / 1000;
    return Format("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
}

// Whether the alarm second began after the armed tick at `previous` and at most the late-firing
// limit before `now`: the ticks in between did not come (the thread was held, the machine slept,
// the clock was stepped forward).
bool PassedSince(TDateTime previous, TDateTime now, int alarmSecondOfDay) {
    using namespace std::chrono;
    const long long sinceAlarm =
        ((MillisecondsOfDay(now) - alarmSecondOfDay * 1000LL) % kDayMs + kDayMs) % kDayMs;
    const long long sincePrevious = duration_cast<milliseconds>(now - previous).count();
    return sinceAlarm < kLateFiringMs && sincePrevious > sinceAlarm;
}

} // namespace

void TForm1::Timer2Timer(TObject* /*Sender*/) {
    const TDateTime now = Now();
    const std::string nowText = TimeToStr(now);
    const std::string alarmText = TimeToStr(DateTimePicker1->Time());
    // Armed, the machine must stay awake for the alarm.
    WakeUpGuard1->SetArmed(CheckBox1->Checked());
    if (!CheckBox1->Checked()) {
        FLastArmedTick.reset();
        return;
    }

    // Both as times of day; an alarm earlier in the day shows how long ago it was.
    const long long diff = DateTimePicker1->SecondsOfDay() * 1000LL - MillisecondsOfDay(now);
    Label1->SetCaption(SpanToStr(std::llabs(diff)));

    const bool missed =
        FLastArmedTick && PassedSince(*FLastArmedTick, now, DateTimePicker1->SecondsOfDay());
    FLastArmedTick = now;
    if (alarmText == nowText || missed) {
        // Off first: a failing switch-on below must not fire again on the next tick.
        Timer2->SetEnabled(false);
        FLastArmedTick.reset();
        // The alarm is here; the machine may sleep on idle again once the user is up.
        WakeUpGuard1->SetArmed(false);
        try {
            BitBtn1->Click();
        } catch (...) {
            // The error is reported as before, and the user is woken all the same.
            WakeUpGuard1->SwitchOnFailed(Knob2->Position());
            throw;
        }
        Knob1->SetPosition(Knob2->Position());
        Label1->SetCaption("Вставай!!!");
        CheckBox1->SetChecked(false);
        WakeUpGuard1->Fired(now, Knob2->Position());
    }
}

void TForm1::Knob2Change(TObject* /*Sender*/) {
    // The volume knob stops at 100, so every wake-up position above it is full volume.
    const int position = Knob2->Position();
    if (position <= 100)
        Knob2->SetHint(Format("Громкость будильника: %d%%", position));
    else
        Knob2->SetHint(Format("Громкость будильника: 100%% (%d)", position));
}
