// What makes the alarm wake the user whatever the station and the machine do: before the alarm
// the machine is kept from suspending on idle; after it, a station that is not heard within a few
// seconds (dead, unreachable, refusing, connected but silent) or a switch-on that failed brings
// our own chime, rising from the wake-up volume to full over a minute, until the user switches
// off or stops, or a station is heard.
//
// The chime and the master volume: the chime's level is its own gain, which the master volume
// (Knob1, applied by Timer1 every 20 ms) does not scale. At the alarm Knob1 takes the wake-up
// volume, so chime and station start alike; the chime then rises to full even though Knob1 stays
// where the alarm put it, since a sound capped by the knob could never get louder.
#pragma once

#include <chrono>
#include <vector>

#include "audio/bass.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/core/clock.h"

class TForm1;
class TIdleInhibitor;
namespace vcl {
class TTimer;
}

class TWakeUpGuard : public vcl::TComponent {
public:
    explicit TWakeUpGuard(TForm1* AOwner);
    ~TWakeUpGuard() override;

    // The lock against idle suspend (logind, on the system bus).
    TIdleInhibitor* Inhibitor1;
    // Watches the station after the alarm, and for a station while the chime sounds.
    vcl::TTimer* Timer1;

    // While the alarm is armed the machine must not fall asleep on idle.
    void SetArmed(bool armed);
    // The alarm fired at `when` and its switch-on returned: the station has until `when` plus
    // StationGrace to be heard. `wakeVolume` is Knob2's position (100 and above: full).
    void Fired(vcl::TDateTime when, int wakeVolume);
    // The alarm's switch-on raised: the chime at once.
    void SwitchOnFailed(int wakeVolume);
    // The user is up (Off, Stop): no more watching, no chime.
    void Silence();

    bool Watching() const { return FWatching; }
    // The chime's stream while it sounds, else 0.
    HSTREAM Chime() const { return FChime; }

    // Time for the station after the alarm. Leaves room for the output's delay, so the chime is
    // heard within 10 s of the alarm second.
    static constexpr std::chrono::milliseconds StationGrace{8000};
    // How long the chime takes from the wake-up volume to full.
    static constexpr std::chrono::milliseconds ChimeRise{60000};

private:
    void Watch();
    void StartChime();
    void StopChime();
    void Follow();

    TForm1& FForm;
    bool FWatching = false;
    vcl::TDateTime FFiredAt{};
    float FWakeGain = 0.0f;
    HSTREAM FChime = 0;
    std::vector<float> FChimeFrames; // made on first use, at the output's rate
};
