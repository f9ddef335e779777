// The player's ways in and out of the desktop besides its windows: the media controls and media
// keys (MPRIS2), a notification when the station's title changes, and station and title in the
// tray's tool tip.
#pragma once

#include <string>

#include "audio/bass.h"
#include "platform/bass/engine_extras.h"
#include "platform/vcl/controls.h"

class TForm1;
class TMprisPlayer;
class TDesktopNotifier;
namespace vcl {
class TTimer;
}

// The desktop entry's id; its icon, metainfo, window class and media-player entry share it.
inline constexpr const char* kDesktopId = "io.github.orvanta.Orvanta";

class TDesktopLinks : public vcl::TComponent {
public:
    // Joins the session bus and follows the main window's buttons, list and volume knob.
    explicit TDesktopLinks(TForm1* AOwner);
    ~TDesktopLinks() override;

    TMprisPlayer* MprisPlayer1;
    TDesktopNotifier* Notifier1;
    // Once a second: the station's tags, and whether the stream still plays.
    vcl::TTimer* Timer1;

    // Brings what the desktop shows up to date with the player. Builds no text unless the
    // station, its tags or the playing state changed.
    void Refresh();

private:
    bool Playing() const;
    void Publish(bool playing, int selected);
    void Play();
    void PlayPause();
    void Step(int direction);
    void SetVolume(double volume);

    TForm1& FForm;
    orvanta::bass::StreamTags FTags;
    HSTREAM FTagStream = 0;
    // The name of the station the last switch-on started, as the list holds it.
    std::string FPlayingName;
    // What was last published: the station's name, and the stream or selected index behind it.
    std::string FStation;
    bool FShownPlaying = false;
    long long FShownKey = -2;
    std::string FNotifiedStation;
    std::string FNotifiedTitle;
    std::string FIdleTip;
};
