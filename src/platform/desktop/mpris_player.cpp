/*
 * Publishes the player on the session bus as an MPRIS2 object at /org/mpris/MediaPlayer2, with the
 * root and player interfaces. Both adaptors read their properties straight from TMprisPlayer's
 * state, and their methods hand commands to Dispatch, which runs them on a later event loop turn.
 * Setters record each changed property in Pending and queue one zero-delay flush, so several
 * changes during one event become one PropertiesChanged signal. SetActive registers the object
 * before claiming a bus name, and undoes both when leaving.
 */
#include "platform/desktop/mpris_player.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace vcl;

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

QString Q(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// "/" or "/a/b_1": elements of letters, digits and underscores.
bool IsObjectPath(const std::string& path) {
    // For example, "/a/b_1" passes; "/a/" fails on its trailing slash, "/a//b" on the empty
    // element and "/a-b" on the dash.
    if (path == "/")
        return true;
    if (path.empty() || path.front() != '/' || path.back() == '/')
        return false;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const char c = path[i];
        // A slash is rejected only right after another slash, and every other character must be a
        // letter, digit or underscore. The cast keeps bytes above 127 from reaching isalnum as
        // negative values.
        if (c == '/' ? path[i - 1] == '/'
                     : !(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    }
    return true;
}

// The object at /org/mpris/MediaPlayer2; its context lets a method answer with an error.
class MprisObject : public QObject, public QDBusContext {
    Q_OBJECT
};

class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)

public:
    RootAdaptor(MprisObject* parent, TMprisPlayer* player)
        : QDBusAbstractAdaptor(parent), FPlayer(player) {}

    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const { return Q(FPlayer->Identity()); }
    QString desktopEntry() const { return Q(FPlayer->DesktopEntry()); }
    QStringList none() const { return {}; }

public slots:
    void Raise() { FPlayer->Dispatch(&TMprisPlayer::OnRaise); }
    void Quit() { FPlayer->Dispatch(&TMprisPlayer::OnQuit); }

private:
    TMprisPlayer* FPlayer;
};

class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)

public:
    PlayerAdaptor(MprisObject* parent, TMprisPlayer* player)
        : QDBusAbstractAdaptor(parent), FObject(parent), FPlayer(player) {}

    // Only psPlaying maps to Playing; every other status is reported as Stopped, never Paused.
    QString playbackStatus() const {
        return FPlayer->PlaybackStatus() == psPlaying ? QStringLiteral("Playing")
                                                      : QStringLiteral("Stopped");
    }
    // A live station plays at its own pace only.
    double rate() const { return 1.0; }
    void setRate(double) {}
    QVariantMap metadata() const {
        const TMprisMetadata& m = FPlayer->Metadata();
        QVariantMap map;
        // A TrackId that is empty or not a valid object path is replaced by the NoTrack path,
        // because the value is sent typed as an object path.
        const QString track = IsObjectPath(m.TrackId) ? Q(m.TrackId) : kNoTrack;
        map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(track)));
        if (!m.Title.empty())
            map.insert(QStringLiteral("xesam:title"), Q(m.Title));
        if (!m.Artist.empty())
            map.insert(QStringLiteral("xesam:artist"), QStringList{Q(m.Artist)});
        if (!m.Album.empty())
            map.insert(QStringLiteral("xesam:album"), Q(m.Album));
        return map;
    }
    double volume() const { return FPlayer->Volume(); }
    // Goes through VolumeWritten, which runs OnSetVolume at once instead of queuing it the way
    // commands are.
    void setVolume(double value) { FPlayer->VolumeWritten(value); }
    qlonglong position() const { return 0; }
    bool canGoNext() const { return FPlayer->CanGoNext(); }
    bool canGoPrevious() const { return FPlayer->CanGoPrevious(); }
    bool canPlay() const { return FPlayer->CanPlay(); }
    bool yes() const { return true; }
    bool no() const { return false; }

public slots:
    void Next() { FPlayer->Dispatch(&TMprisPlayer::OnNext); }
    void Previous() { FPlayer->Dispatch(&TMprisPlayer::OnPrevious); }
    void Pause() { FPlayer->Dispatch(&TMprisPlayer::OnPause); }
    void PlayPause() { FPlayer->Dispatch(&TMprisPlayer::OnPlayPause); }
    void Stop() { FPlayer->Dispatch(&TMprisPlayer::OnStop); }
    void Play() { FPlayer->Dispatch(&TMprisPlayer::OnPlay); }
    // A station cannot be wound: without CanSeek these have no effect, as clients expect.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath&, qlonglong) {}
    // The error reply goes through the object's D-Bus context, which refers to the call being
    // delivered right now.
    void OpenUri(const QString&) {
        FObject->sendErrorReply(QDBusError::NotSupported,
                                QStringLiteral("Stations are added in the settings window"));
    }

signals:
    void Seeked(qlonglong Position);

private:
    MprisObject* FObject;
    TMprisPlayer* FPlayer;
};

} // namespace

struct TMprisPlayer::Peer {
    // Object is declared before the adaptors, so it exists when they take it as parent and is
    // destroyed after them.
    explicit Peer(TMprisPlayer* player) : Root(&Object, player), Player(&Object, player) {}
    MprisObject Object;
    RootAdaptor Root;
    PlayerAdaptor Player;
    // Maps each property name to its value when last changed; a second change of one property
    // overwrites the first before the flush.
    QVariantMap Pending;
    bool FlushQueued = false;
};

TMprisPlayer::TMprisPlayer(TComponent* AOwner)
    : TComponent(AOwner), FPeer(std::make_unique<Peer>(this)) {}

TMprisPlayer::~TMprisPlayer() {
    SetActive(false);
}

void TMprisPlayer::SetActive(bool value) {
    if (value == FActive)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!value) {
        bus.unregisterService(Q(FBusName));
        bus.unregisterObject(kObjectPath);
        FBusName.clear();
        FActive = false;
        return;
    }
    // The object is registered before the name, so a client that sees the name finds the
    // interfaces; if either step fails the component stays inactive.
    if (!bus.isConnected() ||
        !bus.registerObject(kObjectPath, &FPeer->Object, QDBusConnection::ExportAdaptors))
        return;
    const QString base = kRootInterface + QLatin1Char('.') + Q(FServiceName);
    QString name = base;
    // For example, with ServiceName "foo" the name is org.mpris.MediaPlayer2.foo, or
    // org.mpris.MediaPlayer2.foo.instance4321 for process 4321 when the first is already owned.
    if (!bus.registerService(name)) {
        name = base + QStringLiteral(".instance") +
               QString::number(QCoreApplication::applicationPid());
        if (!bus.registerService(name)) {
            // Neither name could be had, so the object is removed again and nothing stays
            // half-published.
            bus.unregisterObject(kObjectPath);
            return;
        }
    }
    FBusName = name.toStdString();
    FActive = true;
}

void TMprisPlayer::SetPlaybackStatus(TPlaybackStatus value) {
    if (value == FPlaybackStatus)
        return;
    FPlaybackStatus = value;
    Changed("PlaybackStatus");
}

void TMprisPlayer::SetMetadata(const TMprisMetadata& value) {
    if (value == FMetadata)
        return;
    FMetadata = value;
    Changed("Metadata");
}

void TMprisPlayer::SetVolume(double value) {
    // Out-of-range values are limited before comparing: 1.5 becomes 1.0, and if FVolume is already
    // 1.0 nothing is published.
    value = std::clamp(value, 0.0, 1.0);
    if (value == FVolume)
        return;
    FVolume = value;
    Changed("Volume");
}

void TMprisPlayer::SetCanPlay(bool value) {
    if (value == FCanPlay)
        return;
    FCanPlay = value;
    Changed("CanPlay");
}

void TMprisPlayer::SetCanGoNext(bool value) {
    if (value == FCanGoNext)
        return;
    FCanGoNext = value;
    Changed("CanGoNext");
}

void TMprisPlayer::SetCanGoPrevious(bool value) {
    if (value == FCanGoPrevious)
        return;
    FCanGoPrevious = value;
    Changed("CanGoPrevious");
}

void TMprisPlayer::Changed(const char* property) {
    // The value comes through the Qt property system from the player adaptor, the same getter
    // clients read, so Metadata is recorded with its NoTrack fallback applied.
    FPeer->Pending.insert(QString::fromLatin1(property), FPeer->Player.property(property));
    if (FPeer->FlushQueued)
        return;
    FPeer->FlushQueued = true;
    // Bound to the bus object, so a flush never outlives this component.
    QTimer::singleShot(0, &FPeer->Object, [this] {
        FPeer->FlushQueued = false;
        QVariantMap changed;
        // Swapping empties Pending even when inactive, so changes made while off the bus are
        // dropped rather than sent on activation.
        changed.swap(FPeer->Pending);
        if (!FActive)
            return;
        QDBusMessage signal = QDBusMessage::createSignal(
            kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // PropertiesChanged takes the interface, the changed values and a list of invalidated
        // names, which is empty here.
        signal << kPlayerInterface << changed << QStringList();
        QDBusConnection::sessionBus().send(signal);
    });
}

void TMprisPlayer::Dispatch(TNotifyEvent TMprisPlayer::*event) {
    QTimer::singleShot(0, &FPeer->Object, [this, event] {
        Guarded([this, event] {
            // The handler is read through the member pointer only now, when the timer fires.
            // Whatever is assigned at that moment runs, and nothing runs if it is empty.
            if (this->*event)
                (this->*event)(this);
        });
    });
}

void TMprisPlayer::VolumeWritten(double value) {
    // NaN counts as silence rather than reaching the program.
    value = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    // Unlike commands, the volume event runs at once, inside the property write: a client writing
    // 1.7 passes 1.0, and -0.2 passes 0.0.
    Guarded([this, value] {
        if (OnSetVolume)
            OnSetVolume(this, value);
    });
}

#include "mpris_player.moc"
