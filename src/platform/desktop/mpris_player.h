// The player as the desktop's media controls and media keys see it: the MPRIS2 interfaces on
// the session bus. It knows no window: the program hands it the state to show and answers its
// events, which arrive from the bus through the same guard as the window system's.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/controls.h"

enum TPlaybackStatus { psStopped, psPlaying };

// What is playing, as UTF-8 text. Empty texts are left out of the published metadata.
struct TMprisMetadata {
    std::string TrackId; // a D-Bus object path; empty means "no track"
    std::string Title;
    std::string Artist;
    std::string Album;
    bool operator==(const TMprisMetadata&) const = default;
};

using TVolumeEvent = std::function<void(vcl::TObject* Sender, double Volume)>;

class TMprisPlayer : public vcl::TComponent {
public:
    explicit TMprisPlayer(vcl::TComponent* AOwner);
    ~TMprisPlayer() override;

    // Last part of the bus name org.mpris.MediaPlayer2.<ServiceName>; set before activating.
    const std::string& ServiceName() const { return FServiceName; }
    void SetServiceName(const std::string& value) { FServiceName = value; }
    const std::string& Identity() const { return FIdentity; }
    void SetIdentity(const std::string& value) { FIdentity = value; }
    // The desktop entry's id, without ".desktop".
    const std::string& DesktopEntry() const { return FDesktopEntry; }
    void SetDesktopEntry(const std::string& value) { FDesktopEntry = value; }

    bool Active() const { return FActive; }
    // Joins the session bus (true) or leaves it. Without a session bus it stays inactive.
    // When another copy holds the name, this one takes <name>.instance<pid>, as MPRIS allows.
    void SetActive(bool value);
    // The bus name owned while active.
    const std::string& BusName() const { return FBusName; }

    // Setters publish a change only when the value differs; changes made during one event go
    // out together in one PropertiesChanged signal.
    TPlaybackStatus PlaybackStatus() const { return FPlaybackStatus; }
    void SetPlaybackStatus(TPlaybackStatus value);
    const TMprisMetadata& Metadata() const { return FMetadata; }
    void SetMetadata(const TMprisMetadata& value);
    // 0.0 .. 1.0.
    double Volume() const { return FVolume; }
    void SetVolume(double value);
    bool CanPlay() const { return FCanPlay; }
    void SetCanPlay(bool value);
    bool CanGoNext() const { return FCanGoNext; }
    void SetCanGoNext(bool value);
    bool CanGoPrevious() const { return FCanGoPrevious; }
    void SetCanGoPrevious(bool value);

    // Commands from the bus. They run after the caller has had its answer, so a command that
    // holds the GUI thread (connecting to a station) never makes the caller wait.
    vcl::TNotifyEvent OnRaise;
    vcl::TNotifyEvent OnQuit;
    vcl::TNotifyEvent OnPlay;
    vcl::TNotifyEvent OnPause;
    vcl::TNotifyEvent OnPlayPause;
    vcl::TNotifyEvent OnStop;
    vcl::TNotifyEvent OnNext;
    vcl::TNotifyEvent OnPrevious;
    // A client wrote Volume (already limited to 0.0 .. 1.0). The property keeps its value until
    // the program sets it.
    TVolumeEvent OnSetVolume;

    // Runs a command as the bus does: queued, then guarded. Public for the peer.
    void Dispatch(vcl::TNotifyEvent TMprisPlayer::*event);
    void VolumeWritten(double value);

private:
    struct Peer;
    void Changed(const char* property);

    std::unique_ptr<Peer> FPeer;
    std::string FServiceName = "orvanta";
    std::string FIdentity;
    std::string FDesktopEntry;
    std::string FBusName;
    bool FActive = false;
    TPlaybackStatus FPlaybackStatus = psStopped;
    TMprisMetadata FMetadata;
    double FVolume = 1.0;
    bool FCanPlay = false;
    bool FCanGoNext = false;
    bool FCanGoPrevious = false;
};
