// The desktop links of the main window: what the media controls, the notifications and the tray
// tip show, and the media controls' commands, run as the window's own buttons and tray menu.
#include "app/desktop_links.h"

#include <cmath>
#include <string_view>

#include "app/form1.h"
#include "app/wake_up_guard.h"
#include "platform/desktop/desktop_notifier.h"
#include "platform/desktop/desktop_session.h"
#include "platform/desktop/mpris_player.h"
#include "platform/vcl/core/text.h"
#include "platform/vcl/timer.h"

using namespace vcl;

namespace {

// Runs `then` after the event's previous handler, also when that one fails.
template <class F> void After(TNotifyEvent& event, F then) {
    event = [previous = std::move(event), then](TObject* sender) {
        try {
            if (previous)
                previous(sender);
        } catch (...) {
            then();
            throw;
        }
        then();
    };
}

} // namespace

TDesktopLinks::TDesktopLinks(TForm1* AOwner) : TComponent(AOwner), FForm(*AOwner) {
    SetName("DesktopLinks1");
    desktop::SetDesktopIdentity(kDesktopId);

    MprisPlayer1 = new TMprisPlayer(this);
    MprisPlayer1->SetName("MprisPlayer1");
    MprisPlayer1->SetIdentity("Orvanta");
    MprisPlayer1->SetDesktopEntry(kDesktopId);
    MprisPlayer1->OnRaise = [this](TObject*) { FForm.N1->Click(); };
    MprisPlayer1->OnQuit = [this](TObject*) { FForm.N13->Click(); };
    MprisPlayer1->OnPlay = [this](TObject*) { Play(); };
    MprisPlayer1->OnPlayPause = [this](TObject*) { PlayPause(); };
    // A station cannot hold its place: pausing it is switching it off.
    MprisPlayer1->OnPause = [this](TObject*) { FForm.BitBtn2->Click(); };
    MprisPlayer1->OnStop = [this](TObject*) { FForm.BitBtn2->Click(); };
    MprisPlayer1->OnNext = [this](TObject*) { Step(+1); };
    MprisPlayer1->OnPrevious = [this](TObject*) { Step(-1); };
    MprisPlayer1->OnSetVolume = [this](TObject*, double volume) { SetVolume(volume); };

    Notifier1 = new TDesktopNotifier(this);
    Notifier1->SetName("Notifier1");
    Notifier1->SetAppName("Orvanta");
    Notifier1->SetAppIcon(kDesktopId);
    Notifier1->SetDesktopEntry(kDesktopId);

    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetInterval(1000);
    Timer1->OnTimer = [this](TObject*) { Refresh(); };

    // Every way to switch on ends in a click of "Вкл"; the station it started is the one
    // selected when it returns.
    After(FForm.BitBtn1->OnClick, [this] {
        const int k = FForm.ListBox2->ItemIndex();
        const TStrings& names = FForm.ListBox2->Items();
        if (k >= 0 && k < names.Count())
            FPlayingName = names[k];
        else
            FPlayingName.clear();
        Refresh();
    });
    After(FForm.BitBtn2->OnClick, [this] { Refresh(); });
    After(FForm.Stop1->OnClick, [this] { Refresh(); });
    After(FForm.ListBox1->OnClick, [this] { Refresh(); });
    After(FForm.Knob1->OnChange,
          [this] { MprisPlayer1->SetVolume(FForm.Knob1->Position() / 100.0); });

    FIdleTip = FForm.TrayIcon1->ToolTip();
    Refresh();
    MprisPlayer1->SetActive(true);
}

TDesktopLinks::~TDesktopLinks() {
    MprisPlayer1->SetActive(false);
}

bool TDesktopLinks::Playing() const {
    // The engine's level answers for a stream that is heard: not freed, stopped or given up.
    return FForm.CurrentStream != 0 && BASS_ChannelGetLevel(FForm.CurrentStream) != BASS_NO_LEVEL;
}

void TDesktopLinks::Refresh() {
    const bool playing = Playing();
    const HSTREAM stream = playing ? FForm.CurrentStream : 0;
    bool changed = false;
    if (stream != FTagStream) {
        FTagStream = stream;
        // clear() keeps the buffers for the next station's tags.
        FTags.name.clear();
        FTags.title.clear();
        changed = true;
    }
    if (stream != 0 && orvanta::bass::UpdateStreamTags(stream, FTags))
        changed = true;

    const int k = FForm.ListBox2->ItemIndex();
    const TStrings& names = FForm.ListBox2->Items();
    const bool selected = k >= 0 && k < names.Count();
    static const std::string none;
    const std::string& station = playing ? FPlayingName : selected ? names[k] : none;
    if (station != FStation) {
        FStation = station;
        changed = true;
    }
    const long long key = playing ? static_cast<long long>(stream) : selected ? -1 - k : 0;
    if (playing != FShownPlaying || key != FShownKey) {
        FShownPlaying = playing;
        FShownKey = key;
        changed = true;
    }
    if (changed)
        Publish(playing, k);

    MprisPlayer1->SetPlaybackStatus(playing ? psPlaying : psStopped);
    MprisPlayer1->SetCanPlay(selected && k < FForm.ListBox3->Items().Count());
    MprisPlayer1->SetCanGoNext(names.Count() > 0);
    MprisPlayer1->SetCanGoPrevious(names.Count() > 0);
    MprisPlayer1->SetVolume(FForm.Knob1->Position() / 100.0);
}

void TDesktopLinks::Publish(bool playing, int selected) {
    // Names and titles are the station's bytes: UTF-8, or Windows-1251 from older stations.
    const std::string station = DisplayText(FStation);
    const std::string title = DisplayText(FTags.title);

    TMprisMetadata metadata;
    if (playing)
        metadata.TrackId = "/io/github/orvanta/Orvanta/stream/" + std::to_string(FTagStream);
    else if (!FStation.empty())
        metadata.TrackId = "/io/github/orvanta/Orvanta/station/" + std::to_string(selected);
    // Players show the title first; a station that sends none is known by its name.
    metadata.Title = title.empty() ? station : title;
    metadata.Artist = station;
    if (playing)
        metadata.Album = DisplayText(FTags.name);
    MprisPlayer1->SetMetadata(metadata);

    std::string tip = FIdleTip;
    if (playing)
        tip = title.empty() ? station : station + " — " + title;
    FForm.TrayIcon1->SetToolTip(tip); // the icon keeps the first 62 characters

    if (!playing || FTags.title.empty() ||
        (FTags.title == FNotifiedTitle && FStation == FNotifiedStation))
        return;
    FNotifiedStation = FStation;
    FNotifiedTitle = FTags.title;
    // The user who is looking at the player needs no bubble.
    if (FForm.Visible() && desktop::ApplicationActive())
        return;
    Notifier1->Notify(station, title);
}

void TDesktopLinks::Play() {
    // Playing already, or nothing to play: as media controls expect, nothing happens.
    if (Playing() || !MprisPlayer1->CanPlay())
        return;
    FForm.BitBtn1->Click();
}

void TDesktopLinks::PlayPause() {
    // The play/pause key is the nearest key to a user woken by our chime: it silences it.
    if (Playing() || FForm.WakeUpGuard1->Chime() != 0)
        FForm.BitBtn2->Click();
    else
        Play();
}

void TDesktopLinks::Step(int direction) {
    const int count = FForm.ListBox2->Items().Count();
    if (count == 0)
        return;
    const int k = FForm.ListBox2->ItemIndex();
    int next;
    if (k < 0 || k >= count)
        next = direction > 0 ? 0 : count - 1;
    else
        next = (k + direction + count) % count;
    FForm.SelectStation(next);
    FForm.BitBtn1->Click();
}

void TDesktopLinks::SetVolume(double volume) {
    FForm.Knob1->SetPosition(static_cast<int>(std::lround(volume * 100.0)));
    Refresh();
}
