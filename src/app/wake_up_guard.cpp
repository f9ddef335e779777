#include "app/wake_up_guard.h"

#include <algorithm>

#include "app/form1.h"
#include "app/wake_up_chime.h"
#include "platform/bass/engine_extras.h"
#include "platform/desktop/idle_inhibitor.h"
#include "platform/vcl/timer.h"

using namespace vcl;

namespace {

// A level word whose louder side reaches this (about -50 dBFS) is a station being heard; below
// it is the silence of a station that sends nothing or digital silence.
constexpr DWORD kHeardLevel = 100;

bool Heard(DWORD level) {
    return level != BASS_NO_LEVEL && std::max(level & 0xFFFF, level >> 16) >= kHeardLevel;
}

// The wake-up volume as the chime's gain: the knob goes past 100, the output stops at full.
float WakeGain(int wakeVolume) {
    return static_cast<float>(std::clamp(wakeVolume, 0, 100)) / 100.0f;
}

} // namespace

TWakeUpGuard::TWakeUpGuard(TForm1* AOwner) : TComponent(AOwner), FForm(*AOwner) {
    SetName("WakeUpGuard1");
    Inhibitor1 = new TIdleInhibitor(this);
    Inhibitor1->SetName("Inhibitor1");
    Inhibitor1->SetWho("Orvanta");
    Inhibitor1->SetWhy("Будильник");

    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetInterval(50);
    Timer1->SetEnabled(false);
    Timer1->OnTimer = [this](TObject*) { Watch(); };
}

TWakeUpGuard::~TWakeUpGuard() {
    StopChime();
}

void TWakeUpGuard::SetArmed(bool armed) {
    Inhibitor1->SetActive(armed);
}

void TWakeUpGuard::Fired(TDateTime when, int wakeVolume) {
    FWakeGain = WakeGain(wakeVolume);
    FFiredAt = when;
    FWatching = true;
    Follow();
}

void TWakeUpGuard::SwitchOnFailed(int wakeVolume) {
    FWakeGain = WakeGain(wakeVolume);
    FWatching = false;
    StartChime();
    Follow();
}

void TWakeUpGuard::Silence() {
    FWatching = false;
    StopChime();
    Follow();
}

void TWakeUpGuard::Watch() {
    // The engine's level of the current stream: its failure value when the stream failed, was
    // freed or stopped; silence while it sends nothing or reconnects.
    const DWORD level = BASS_ChannelGetLevel(FForm.CurrentStream);
    if (Heard(level)) {
        FWatching = false;
        StopChime();
    } else if (FWatching && (level == BASS_NO_LEVEL || Now() - FFiredAt >= StationGrace)) {
        // A failed stream will not come back by itself: no point in waiting out the grace.
        FWatching = false;
        StartChime();
    }
    Follow();
}

void TWakeUpGuard::StartChime() {
    // A wake-up volume of 0 is the user's choice of silence.
    if (FChime != 0 || FWakeGain <= 0.0f)
        return;
    if (FChimeFrames.empty())
        FChimeFrames = WakeUpChime(orvanta::bass::OutputRate());
    FChime = orvanta::bass::CreateLoopStream(FChimeFrames, 1);
    if (FChime == 0)
        return;
    orvanta::bass::SetChannelGain(FChime, FWakeGain);
    orvanta::bass::SlideChannelGain(FChime, 1.0f, ChimeRise);
    BASS_ChannelPlay(FChime, FALSE);
}

void TWakeUpGuard::StopChime() {
    if (FChime == 0)
        return;
    BASS_StreamFree(FChime);
    FChime = 0;
}

void TWakeUpGuard::Follow() {
    Timer1->SetEnabled(FWatching || FChime != 0);
}
