// The media-player component on a private session bus, seen by a second connection as a
// desktop's media controls see it: property types, change signals, commands and volume.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "desktop_fixture.h"
#include "platform/desktop/mpris_player.h"
#include "platform/vcl/core/exceptions.h"
#include "support/mpris_client.h"
#include "support/private_bus.h"

namespace orvanta::test {

// Recorded PropertiesChanged signals: interface and the changed values.
class ChangeRecorder : public QObject {
    Q_OBJECT
public:
    // A Change holds one signal's interface name and changed values; the invalidated-property list
    // is dropped.
    struct Change {
        QString Interface;
        QVariantMap Values;
    };
    std::vector<Change> Seen;

public slots:
    // This slot's parameter list must match the SLOT() string in Listen, because the connection is
    // made by name through the moc output included at the end of the file.
    void Changed(const QString& interface, const QVariantMap& values, const QStringList&) {
        Seen.push_back({interface, values});
    }
};

namespace {

::testing::Environment* const bus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

// This is the bus name the player takes when no other connection holds it.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.orvanta");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The application title is set to "Orvanta", the caption expected on the error dialog in the
// command test. The player gets its identity and desktop entry before each test activates it.
class MprisPlayerTest : public DesktopComponentTest {
protected:
    void SetUp() override {
        DesktopComponentTest::SetUp();
        application->SetTitle("Orvanta");
        player.reset(new TMprisPlayer(nullptr));
        player->SetIdentity("Orvanta");
        player->SetDesktopEntry("io.github.orvanta.Orvanta");
    }
    void TearDown() override {
        player.reset();
        DesktopComponentTest::TearDown();
    }

    // connectToBus with a name already in use returns that same connection, so every call goes
    // through one client connection that is separate from the player's.
    static QDBusConnection Client() {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
    }

    QDBusMessage CallOn(const QString& service, const QString& interface, const QString& method,
                        const QList<QVariant>& args = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, kPath, interface, method);
        call.setArguments(args);
        // Pump is handed to Ask so the event loop keeps turning while the reply is awaited,
        // because the player is served from this same thread.
        return Ask(Client(), call, Pump);
    }
    QDBusMessage Call(const QString& interface, const QString& method,
                      const QList<QVariant>& args = {}) {
        return CallOn(kService, interface, method, args);
    }

    // Each TypedMap entry pairs a D-Bus signature string (.first) with its value (.second), which
    // is how the type checks read it.
    TypedMap All(const QString& interface) {
        return AllProperties(Client(), kService, interface, Pump);
    }

    // The value travels wrapped in a QDBusVariant because Properties.Set takes a variant. The
    // helper returns true only for a normal reply, and false for an error reply.
    bool SetProperty(const QString& name, const QVariant& value) {
        const QDBusMessage reply =
            Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                 {kPlayer, name, QVariant::fromValue(QDBusVariant(value))});
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    void Listen(ChangeRecorder& recorder) {
        // A fatal assertion inside this void helper returns only from Listen, so the calling test
        // carries on afterwards.
        ASSERT_TRUE(Client().connect(kService, kPath,
                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                     QStringLiteral("PropertiesChanged"), &recorder,
                                     SLOT(Changed(QString, QVariantMap, QStringList))));
    }

    OwnedComponent<TMprisPlayer> player;
};

TEST_F(MprisPlayerTest, PublishesBothInterfacesWithTheirTypes) {
    player->SetActive(true);
    ASSERT_TRUE(player->Active());
    EXPECT_EQ(player->BusName(), kService.toStdString());

    const auto root = All(kRoot);
    const std::map<std::string, std::string> rootTypes = {{"CanQuit", "b"},
                                                          {"CanRaise", "b"},
                                                          {"HasTrackList", "b"},
                                                          {"Identity", "s"},
                                                          {"DesktopEntry", "s"},
                                                          {"SupportedUriSchemes", "as"},
                                                          {"SupportedMimeTypes", "as"}};
    for (const auto& [name, type] : rootTypes) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(root.contains(name));
        EXPECT_EQ(root.at(name).first, type);
    }
    EXPECT_EQ(root.at("Identity").second.toString(), "Orvanta");
    EXPECT_EQ(root.at("DesktopEntry").second.toString(), "io.github.orvanta.Orvanta");
    EXPECT_TRUE(root.at("CanRaise").second.toBool());
    EXPECT_TRUE(root.at("CanQuit").second.toBool());
    EXPECT_FALSE(root.at("HasTrackList").second.toBool());

    const std::map<std::string, std::string> playerTypes = {
        {"PlaybackStatus", "s"}, {"Rate", "d"},    {"MinimumRate", "d"}, {"MaximumRate", "d"},
        {"Metadata", "a{sv}"},   {"Volume", "d"},  {"Position", "x"},    {"CanGoNext", "b"},
        {"CanGoPrevious", "b"},  {"CanPlay", "b"}, {"CanPause", "b"},    {"CanSeek", "b"},
        {"CanControl", "b"}};
    // Two states: nothing to play, and a station playing with its tags.
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        // A track id that is no object path is published as no track at all.
        player->SetMetadata({"/station 1", "", "", ""});
        if (playing) {
            player->SetPlaybackStatus(psPlaying);
            player->SetMetadata(
                {"/io/github/orvanta/Orvanta/stream/7", "Song", "Station", "Radio"});
            player->SetCanPlay(true);
        }
        const auto props = All(kPlayer);
        for (const auto& [name, type] : playerTypes) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(props.contains(name));
            EXPECT_EQ(props.at(name).first, type);
        }
        EXPECT_EQ(props.at("PlaybackStatus").second.toString(), playing ? "Playing" : "Stopped");
        EXPECT_EQ(props.at("CanPlay").second.toBool(), playing);
        EXPECT_FALSE(props.at("CanSeek").second.toBool());
        EXPECT_TRUE(props.at("CanControl").second.toBool());

        std::map<std::string, std::string> metaTypes;
        std::map<std::string, QVariant> meta;
        // ReadDictionary splits the a{sv} value into key → (signature, value) pairs, so metadata
        // types can be checked one key at a time.
        for (const auto& [key, typed] : ReadDictionary(props.at("Metadata").second)) {
            metaTypes[key] = typed.first;
            meta[key] = typed.second;
        }
        if (!playing) {
            // No track: the path MPRIS reserves for it, and nothing else.
            EXPECT_EQ(metaTypes, (std::map<std::string, std::string>{{"mpris:trackid", "o"}}));
            EXPECT_EQ(meta["mpris:trackid"].value<QDBusObjectPath>().path(),
                      "/org/mpris/MediaPlayer2/TrackList/NoTrack");
        } else {
            EXPECT_EQ(metaTypes, (std::map<std::string, std::string>{{"mpris:trackid", "o"},
                                                                     {"xesam:title", "s"},
                                                                     {"xesam:artist", "as"},
                                                                     {"xesam:album", "s"}}));
            EXPECT_EQ(meta["mpris:trackid"].value<QDBusObjectPath>().path(),
                      "/io/github/orvanta/Orvanta/stream/7");
            EXPECT_EQ(meta["xesam:title"].toString(), "Song");
            EXPECT_EQ(meta["xesam:artist"].toStringList(), QStringList{"Station"});
            EXPECT_EQ(meta["xesam:album"].toString(), "Radio");
        }
    }
}

// Three setters called within one event-loop turn produce a single PropertiesChanged signal.
// QVariantMap keeps its keys sorted, which is why keys() comes back in alphabetical order.
TEST_F(MprisPlayerTest, ChangesOfOneEventGoOutInOneSignal) {
    player->SetActive(true);
    ChangeRecorder recorder;
    Listen(recorder);
    // The match rule reaches the bus before anything changes.
    All(kPlayer);

    player->SetPlaybackStatus(psPlaying);
    player->SetMetadata({"/t/1", "A", "Station", ""});
    player->SetVolume(0.5);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.Seen.empty(); }));
    // The extra 100 ms gives a possible second signal time to arrive before the count is checked.
    PumpFor(100);
    ASSERT_EQ(recorder.Seen.size(), 1u);
    EXPECT_EQ(recorder.Seen[0].Interface, kPlayer);
    EXPECT_EQ(recorder.Seen[0].Values.keys(),
              (QStringList{"Metadata", "PlaybackStatus", "Volume"}));
    EXPECT_EQ(recorder.Seen[0].Values["PlaybackStatus"].toString(), "Playing");
    EXPECT_DOUBLE_EQ(recorder.Seen[0].Values["Volume"].toDouble(), 0.5);

    // Setting what is already there says nothing; a new title does.
    player->SetPlaybackStatus(psPlaying);
    player->SetMetadata({"/t/1", "A", "Station", ""});
    PumpFor(150);
    EXPECT_EQ(recorder.Seen.size(), 1u);
    player->SetMetadata({"/t/1", "B", "Station", ""});
    ASSERT_TRUE(PumpUntil([&] { return recorder.Seen.size() == 2; }));
    // The generic slot receives the a{sv} metadata as an undecoded QDBusArgument, so it has to be
    // cast to a map first.
    const QVariantMap metadata =
        qdbus_cast<QVariantMap>(recorder.Seen[1].Values["Metadata"].value<QDBusArgument>());
    EXPECT_EQ(metadata["xesam:title"].toString(), "B");
    // Only Metadata changed the second time, so it is the only key in the signal.
    EXPECT_EQ(recorder.Seen[1].Values.keys(), QStringList{"Metadata"});
}

// Each D-Bus command fires its matching On* event. The reply is checked before pumping for the
// event, so the handler may run only after the caller has its answer.
TEST_F(MprisPlayerTest, CommandsReachTheirEventsThroughTheGuard) {
    std::vector<std::string> events;
    auto record = [&](const char* name) {
        // The captured name points to a string literal, which outlives the lambda.
        return [&events, name](vcl::TObject*) { events.push_back(name); };
    };
    player->OnRaise = record("Raise");
    player->OnQuit = record("Quit");
    player->OnPlay = record("Play");
    player->OnPause = record("Pause");
    player->OnPlayPause = record("PlayPause");
    player->OnStop = record("Stop");
    player->OnNext = record("Next");
    player->OnPrevious = record("Previous");
    player->SetActive(true);

    const struct {
        // The interface is a reference to the namespace-scope constants, which outlive this array.
        const QString& interface;
        const char* method;
    } commands[] = {{kRoot, "Raise"},   {kRoot, "Quit"},        {kPlayer, "Play"},
                    {kPlayer, "Pause"}, {kPlayer, "PlayPause"}, {kPlayer, "Stop"},
                    {kPlayer, "Next"},  {kPlayer, "Previous"}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.method);
        events.clear();
        const QDBusMessage reply = Call(c.interface, QString::fromLatin1(c.method));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
        ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
        EXPECT_EQ(events, std::vector<std::string>{c.method});
    }

    // A failing handler is reported like a failing button, and the caller got its answer.
    player->OnNext = [](vcl::TObject*) { throw vcl::EListError::IndexOutOfBounds(5); };
    EXPECT_EQ(Call(kPlayer, "Next").type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(PumpUntil([&] { return !dialogs.Shown.empty(); }));
    EXPECT_EQ(dialogs.Shown[0].Text, "List index out of bounds (5)");
    EXPECT_EQ(dialogs.Shown[0].Caption, "Orvanta");

    // Seeking a station does nothing; opening an address is refused, not pretended.
    EXPECT_EQ(Call(kPlayer, "Seek", {QVariant::fromValue(qlonglong(5))}).type(),
              QDBusMessage::ReplyMessage);
    const QDBusMessage open = Call(kPlayer, "OpenUri", {QStringLiteral("http://127.0.0.1/x")});
    EXPECT_EQ(open.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(open.errorName(), "org.freedesktop.DBus.Error.NotSupported");
}

TEST_F(MprisPlayerTest, WrittenVolumeGoesToTheProgramWithinRange) {
    std::vector<double> written;
    player->OnSetVolume = [&](vcl::TObject*, double v) { written.push_back(v); };
    player->SetVolume(0.1);
    player->SetActive(true);

    const struct {
        double sent;
        double received;
    } cases[] = {{0.37, 0.37}, {1.5, 1.0}, {-0.2, 0.0}, {1.0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        written.clear();
        ASSERT_TRUE(SetProperty("Volume", c.sent));
        // Exactly one callback per write is expected, already by the time Set has replied.
        ASSERT_EQ(written.size(), 1u);
        EXPECT_DOUBLE_EQ(written[0], c.received);
    }
    // The property shows what the program set, not what a client asked for.
    EXPECT_DOUBLE_EQ(All(kPlayer).at("Volume").second.toDouble(), 0.1);
}

// Another connection holds kService first, so the player registers kService + ".instance" + the
// pid instead; for pid 4242 that is "org.mpris.MediaPlayer2.orvanta.instance4242".
TEST_F(MprisPlayerTest, ASecondCopyTakesAnInstanceName) {
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
    ASSERT_TRUE(other.registerService(kService));
    player->SetActive(true);
    ASSERT_TRUE(player->Active());
    const std::string instance =
        kService.toStdString() + ".instance" + std::to_string(QCoreApplication::applicationPid());
    EXPECT_EQ(player->BusName(), instance);
    EXPECT_EQ(CallOn(QString::fromStdString(instance),
                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                     {kRoot, QStringLiteral("Identity")})
                  .type(),
              QDBusMessage::ReplyMessage);

    // Leaving the bus gives the name back.
    player->SetActive(false);
    // After deactivation the instance name is gone from the bus.
    EXPECT_FALSE(Client().interface()->isServiceRegistered(QString::fromStdString(instance)));
    // The plain name is released and the "other" connection closed, so later tests can take
    // kService.
    other.unregisterService(kService);
    QDBusConnection::disconnectFromBus("other");
}

} // namespace
} // namespace orvanta::test

#include "mpris_player_test.moc"
