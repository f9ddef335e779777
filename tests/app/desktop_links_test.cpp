// The player seen from the desktop, on a private session bus: the media controls drive and
// follow the real player with a loopback station whose title changes, notifications announce
// each new title, and the tray tip names station and title.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "app/desktop_links.h"
#include "pcm_analysis.h"
#include "platform/desktop/desktop_session.h"
#include "platform/desktop/mpris_player.h"
#include "player_fixture.h"
#include "stream_server.h"
#include "support/fake_notifications.h"
#include "support/mpris_client.h"
#include "support/private_bus.h"

namespace orvanta::test {

// Titles seen in PropertiesChanged signals of the player interface.
class TitleRecorder : public QObject {
    Q_OBJECT
public:
    // Each title carried by a player-interface signal, in the order the signals arrived.
    std::vector<QString> Titles;
    std::vector<double> Volumes;

public slots:
    // Signals for other interfaces are dropped. A change that has no Metadata or no title adds
    // nothing, so Titles counts only the titles that were announced.
    void Changed(const QString& interface, const QVariantMap& values, const QStringList&) {
        if (interface != kMprisPlayer)
            return;
        if (values.contains("Metadata")) {
            const TypedMap metadata = ReadDictionary(values["Metadata"]);
            if (metadata.contains("xesam:title"))
                Titles.push_back(metadata.at("xesam:title").second.toString());
        }
        if (values.contains("Volume"))
            Volumes.push_back(values["Volume"].toDouble());
    }
};

namespace {

::testing::Environment* const bus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

// The bus name that every call in this file is addressed to.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.orvanta");
// "Ноль" and "Привет - мир" in Windows-1251, as older stations and lists send them.
const std::string kZeroCp1251 = "\xCD\xEE\xEB\xFC";
const std::string kTitleCp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2 - \xEC\xE8\xF0";

// Player fixture with three loopback routes. s0 has an icy name, a metadata interval of 4000 and a
// title. s1 is AAC with the 440 Hz tone. s2 is s0 without a name or a title.
class DesktopLinksTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        Route zero = FixtureStation("tone_1k_stereo.mp3");
        zero.icyName = "Radio Zero";
        zero.icyMetaInt = 4000;
        zero.streamTitle = "Zero - First";
        server.Add("/s0.mp3", zero);
        Route one = FixtureStation("tone_440_mono.aac");
        one.contentType = "audio/aac";
        one.icyMetaInt = 4000;
        one.streamTitle = "One - Song";
        server.Add("/s1.aac", one);
        // Copied from zero and then stripped, so s2 plays the same 1 kHz tone but publishes no
        // album or title of its own.
        Route two = zero;
        two.icyName.clear();
        two.streamTitle.clear();
        server.Add("/s2.mp3", two);
    }

    // The order sets the indices 0, 1 and 2 that UserSelects and the Next/Previous steps rely on.
    void ThreeStations() {
        WriteStations({{kZeroCp1251, server.Url("/s0.mp3")},
                       {"One", server.Url("/s1.aac")},
                       {"Two", server.Url("/s2.mp3")}});
    }

    // Calls go over a separate connection named "client", which each call reuses.
    static QDBusConnection Client() {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
    }
    // Passed to Ask and AllProperties so the application keeps handling its messages while a call
    // waits for its answer.
    std::function<void()> Pumper() {
        return [this] { application->ProcessMessages(); };
    }
    QDBusMessage Call(const QString& interface, const char* method,
                      const QList<QVariant>& args = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kMprisPath, interface,
                                                           QString::fromLatin1(method));
        call.setArguments(args);
        return Ask(Client(), call, Pumper());
    }
    TypedMap Player() { return AllProperties(Client(), kService, kMprisPlayer, Pumper()); }
    TypedMap Metadata() { return ReadDictionary(Player().at("Metadata").second); }
    QString Title() {
        const TypedMap m = Metadata();
        return m.contains("xesam:title") ? m.at("xesam:title").second.toString() : QString();
    }
    void Listen(TitleRecorder& recorder) {
        ASSERT_TRUE(Client().connect(kService, kMprisPath, kProperties,
                                     QStringLiteral("PropertiesChanged"), &recorder,
                                     SLOT(Changed(QString, QVariantMap, QStringList))));
        Player(); // the match rule is in place once a later call is answered
    }

    // The strongest of the stations' tones in the last 200 ms written; 0 for silence.
    int ToneHeard() {
        Play(400, 1000);
        const std::vector<float> tail = Tail(200);
        // A tail whose peak is below 0.01 counts as silence.
        if (Peak(tail) < 0.01)
            return 0;
        // s0 and s2 carry the 1 kHz file and s1 the 440 Hz one, so the stronger of the two
        // amplitudes tells which station is heard.
        return ToneAmplitude(tail, kOutputRate, 1000) > ToneAmplitude(tail, kOutputRate, 440) ? 1000
                                                                                              : 440;
    }

    StreamServer server;
};

// First with an empty list, then with the three stations. Each step waits until the published
// title matches, then checks the status and metadata.
TEST_F(DesktopLinksTest, PropertiesFollowThePlayer) {
    StartPlayer();
    // Nothing in the list yet.
    {
        const TypedMap p = Player();
        EXPECT_EQ(p.at("PlaybackStatus").second.toString(), "Stopped");
        EXPECT_FALSE(p.at("CanPlay").second.toBool());
        EXPECT_FALSE(p.at("CanGoNext").second.toBool());
        EXPECT_EQ(ReadDictionary(p.at("Metadata").second)
                      .at("mpris:trackid")
                      .second.value<QDBusObjectPath>()
                      .path(),
                  "/org/mpris/MediaPlayer2/TrackList/NoTrack");
        const TypedMap root = AllProperties(Client(), kService, kMprisRoot, Pumper());
        EXPECT_EQ(root.at("Identity").second.toString(), "Orvanta");
        EXPECT_EQ(root.at("DesktopEntry").second.toString(), "io.github.orvanta.Orvanta");
    }
    ClosePlayer();

    ThreeStations();
    StartPlayer();
    // While stopped, the title is the selected station's name and the track id is station/<list
    // index>. While playing, the title is the stream title and the track id is stream/<stream
    // handle>. An album appears only when the route sends an icy name.
    const struct {
        const char* step;
        std::function<void()> action;
        const char* status;
        bool canPlay;
        QString title;
        QString album; // empty: none published
        bool streamTrack;
    } steps[] = {
        {"selected", [] { UserSelects(1); }, "Stopped", true, "One", "", false},
        {"on", [] { Press(Form1->BitBtn1); }, "Playing", true, "One - Song", "", true},
        {"other station",
         [] {
             UserSelects(0);
             Press(Form1->BitBtn1);
         },
         "Playing", true, "Zero - First", "Radio Zero", true},
        {"off", [] { Press(Form1->BitBtn2); }, "Stopped", true, "Ноль", "", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.action();
        // Up to 5 s, since a stream title arrives only with the stream's metadata.
        ASSERT_TRUE(PumpUntil([&] { return Title() == s.title; }, 5000)) << Title().toStdString();
        const TypedMap p = Player();
        EXPECT_EQ(p.at("PlaybackStatus").second.toString(), s.status);
        EXPECT_EQ(p.at("CanPlay").second.toBool(), s.canPlay);
        EXPECT_TRUE(p.at("CanGoNext").second.toBool());
        EXPECT_TRUE(p.at("CanGoPrevious").second.toBool());
        const TypedMap m = ReadDictionary(p.at("Metadata").second);
        // The artist is always the selected station's name, whether or not anything plays.
        const QString station = Form1->ListBox2->ItemIndex() == 0 ? "Ноль" : "One";
        EXPECT_EQ(m.at("xesam:artist").second.toStringList(), QStringList{station});
        EXPECT_EQ(m.contains("xesam:album") ? m.at("xesam:album").second.toString() : QString(),
                  s.album);
        const QString track = m.at("mpris:trackid").second.value<QDBusObjectPath>().path();
        EXPECT_EQ(track,
                  s.streamTrack
                      ? QString("/io/github/orvanta/Orvanta/stream/%1").arg(Form1->CurrentStream)
                      : QString("/io/github/orvanta/Orvanta/station/%1")
                            .arg(Form1->ListBox2->ItemIndex()));
    }
}

// Each new stream title must reach the desktop once, already converted to text, and the tray tip
// must read "station — title".
TEST_F(DesktopLinksTest, ANewTitleIsAnnouncedAsText) {
    ThreeStations();
    StartPlayer();
    UserSelects(0);
    Press(Form1->BitBtn1);
    ASSERT_TRUE(PumpUntil([&] { return Title() == "Zero - First"; }, 5000));
    TitleRecorder recorder;
    Listen(recorder);

    const struct {
        std::string sent;
        QString shown;
    } titles[] = {{"Zero - Second", "Zero - Second"},
                  {"Zw\xC3\xB6lf - \xC3\x9C", "Zwölf - Ü"},
                  {kTitleCp1251, "Привет - мир"}};
    for (const auto& t : titles) {
        SCOPED_TRACE(t.shown.toStdString());
        server.SetStreamTitle("/s0.mp3", t.sent);
        ASSERT_TRUE(PumpUntil(
            [&] { return !recorder.Titles.empty() && recorder.Titles.back() == t.shown; }, 6000));
        EXPECT_EQ(QString::fromStdString(Form1->TrayIcon1->ToolTip()),
                  QString("Ноль — ") + t.shown);
    }
    // Each title was announced once.
    EXPECT_EQ(recorder.Titles.size(), std::size(titles));

    // Off: the tip goes back to the program's own, which is empty.
    Press(Form1->BitBtn2);
    EXPECT_EQ(Form1->TrayIcon1->ToolTip(), "");
}

// The media commands are traced step by step. Next goes 0→1 (440 Hz). Previous from 0 wraps to 2,
// which still plays 1 kHz, and Next from 2 wraps back to 0.
TEST_F(DesktopLinksTest, MediaControlsChangeWhatIsHeard) {
    ThreeStations();
    StartPlayer();
    // Nothing selected: nothing to play, and asking changes nothing.
    Call(kMprisPlayer, "Play");
    EXPECT_EQ(ToneHeard(), 0);
    EXPECT_EQ(server.Requests("/s0.mp3"), 0);

    UserSelects(0);
    const struct {
        const char* method;
        int tone;
        int selected;
    } steps[] = {{"Play", 1000, 0},     {"Stop", 0, 0},        {"PlayPause", 1000, 0},
                 {"PlayPause", 0, 0},   {"Next", 440, 1},      {"Pause", 0, 1},
                 {"Previous", 1000, 0}, {"Previous", 1000, 2}, {"Next", 1000, 0}};
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(step++) + " " + s.method);
        // A step that switches on must replace this handle, not keep the old stream.
        const HSTREAM before = Form1->CurrentStream;
        EXPECT_EQ(Call(kMprisPlayer, s.method).type(), QDBusMessage::ReplyMessage);
        const bool switchesOn = s.tone != 0;
        // The command runs once the caller has its answer.
        ASSERT_TRUE(PumpUntil(
            [&] {
                // An all-ones level from BASS_ChannelGetLevel is read as "not playing".
                const bool playing = BASS_ChannelGetLevel(Form1->CurrentStream) != 0xFFFFFFFF;
                return switchesOn ? Form1->CurrentStream != before && playing : !playing;
            },
            5000));
        EXPECT_EQ(ToneHeard(), s.tone);
        // All three lists must point at the same index after every command.
        EXPECT_EQ(Selections(), std::vector<int>(3, s.selected));
        EXPECT_EQ(Player().at("PlaybackStatus").second.toString(),
                  switchesOn ? "Playing" : "Stopped");
    }
    // Only the wrap from 0 to 2 opens s2, so it is requested exactly once.
    EXPECT_EQ(server.Requests("/s2.mp3"), 1);
    EXPECT_TRUE(dialogs.Shown.empty());
}

// Volume maps to the knob as position/100 in both directions, and each change is signalled.
TEST_F(DesktopLinksTest, VolumeAndKnobFollowEachOther) {
    StartPlayer();
    TitleRecorder recorder;
    Listen(recorder);
    // The start value is read before anything is set.
    EXPECT_DOUBLE_EQ(Player().at("Volume").second.toDouble(), 0.10);

    const QDBusMessage set =
        Call(kProperties, "Set",
             {kMprisPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.37))});
    EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Form1->Knob1->Position(), 37);
    EXPECT_TRUE(PumpUntil(
        [&] { return !recorder.Volumes.empty() && recorder.Volumes.back() == 0.37; }, 3000));

    Form1->Knob1->SetPosition(80);
    // At least one volume was recorded above, so back() is safe here.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Volumes.back() == 0.80; }, 3000));
    EXPECT_DOUBLE_EQ(Player().at("Volume").second.toDouble(), 0.80);
}

// Raise shows the whole window set. Quit ends the application the way the tray menu does.
TEST_F(DesktopLinksTest, RaiseAndQuitRunTheTrayMenu) {
    StartPlayer();
    ASSERT_FALSE(Form1->Visible());
    Call(kMprisRoot, "Raise");
    ASSERT_TRUE(PumpUntil([] { return Form1->Visible(); }, 3000));
    EXPECT_TRUE(f1->Visible() && f2->Visible() && Form8->Visible());

    Form1->Knob1->SetPosition(42);
    Run(5000, [&] {
        // asyncCall does not wait for a reply; Run's loop delivers the call and the application
        // must come out terminated.
        QDBusMessage quit = QDBusMessage::createMethodCall(kService, kMprisPath, kMprisRoot,
                                                           QStringLiteral("Quit"));
        Client().asyncCall(quit);
    });
    EXPECT_TRUE(application->Terminated());
    // Quitting closed the player as its own menu does: the settings were written.
    EXPECT_NE(dir.Read("setup.ini").find("a=42"), std::string::npos);
}

// A bubble is sent for each new title unless the player is active. Every bubble reuses the first
// one's Id, so each new bubble replaces the previous one.
TEST_F(DesktopLinksTest, EachNewTitleIsNotifiedOnceUnlessThePlayerHasTheFocus) {
    FakeNotificationServer notifications;
    ThreeStations();
    StartPlayer();
    UserSelects(0);
    Press(Form1->BitBtn1);
    ASSERT_TRUE(PumpUntil([&] { return notifications.Received.size() == 1; }, 5000));
    EXPECT_EQ(notifications.Received[0].Summary, "Ноль");
    EXPECT_EQ(notifications.Received[0].Body, "Zero - First");
    EXPECT_EQ(notifications.Received[0].Hints.value("desktop-entry").toString(),
              "io.github.orvanta.Orvanta");

    auto titleShown = [&](const char* title) {
        return PumpUntil([&] { return Title() == title; }, 6000);
    };
    // The same title again, from a fresh stream of the same station: nothing new to say.
    Press(Form1->BitBtn1);
    server.SetStreamTitle("/s0.mp3", "Zero - Second");
    ASSERT_TRUE(titleShown("Zero - Second"));
    ASSERT_TRUE(PumpUntil([&] { return notifications.Received.size() == 2; }, 3000));

    // The user is looking at the player: no bubble.
    Form1->Show();
    Form1->BringToFront();
    // The bubble is suppressed only after the desktop reports the application active, so the test
    // waits for that first.
    ASSERT_TRUE(PumpUntil([] { return desktop::ApplicationActive(); }, 3000));
    server.SetStreamTitle("/s0.mp3", "Zero - Third");
    ASSERT_TRUE(titleShown("Zero - Third"));

    Form1->Hide();
    server.SetStreamTitle("/s0.mp3", "Zero - Fourth");
    ASSERT_TRUE(titleShown("Zero - Fourth"));
    ASSERT_TRUE(PumpUntil([&] { return notifications.Received.size() == 3; }, 3000));
    // Gives a late or extra notification time to arrive before the exact count is checked.
    Pump(300);

    ASSERT_EQ(notifications.Received.size(), 3u);
    EXPECT_EQ(notifications.Received[1].Body, "Zero - Second");
    EXPECT_EQ(notifications.Received[2].Body, "Zero - Fourth");
    // Every bubble reuses the first one's Id.
    for (const auto& n : notifications.Received)
        EXPECT_EQ(n.Id, notifications.Received[0].Id);
}

} // namespace
} // namespace orvanta::test

#include "desktop_links_test.moc"
