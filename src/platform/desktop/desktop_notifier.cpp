/*
 * Shows desktop notifications through the freedesktop notification server on the session bus,
 * without ever blocking. Notify only stores the latest text, and SendNext sends it when no call is
 * outstanding, first asking GetCapabilities to learn whether bodies are read as markup. Replies
 * come back through watchers owned by the peer's Context object. Sent then records the server's
 * id, so the next notification replaces this one, and sends whatever text waited meanwhile; FBusy
 * marks a call in flight from request to reply.
 */
#include "platform/desktop/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

using namespace vcl;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QString Q(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

} // namespace

struct TDesktopNotifier::Peer {
    // Owns the watchers of calls in flight, so none answers into a destroyed notifier.
    QObject Context;
};

TDesktopNotifier::TDesktopNotifier(TComponent* AOwner)
    : TComponent(AOwner), FPeer(std::make_unique<Peer>()) {}

TDesktopNotifier::~TDesktopNotifier() = default;

void TDesktopNotifier::Notify(const std::string& summary, const std::string& body) {
    // Overwrites any text still waiting, so three calls during one slow reply leave only the third
    // to be sent.
    FWaiting = Text{summary, body};
    if (!FBusy)
        SendNext();
}

void TDesktopNotifier::SendNext() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the text stays waiting and FBusy stays false, so the next Notify
    // replaces it and tries again.
    if (!FWaiting || !bus.isConnected())
        return;
    FBusy = true;
    if (!FMarkup) {
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(Call("GetCapabilities")), &FPeer->Context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &FPeer->Context,
                         [this](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             const QDBusPendingReply<QStringList> reply = *w;
                             if (reply.isError()) {
                                 // No server: forget the text; the next one asks again.
                                 FBusy = false;
                                 FWaiting.reset();
                                 return;
                             }
                             // FBusy is still true and SendNext does not check it, so this call
                             // goes on to send the waiting text.
                             FMarkup = reply.value().contains(QStringLiteral("body-markup"));
                             SendNext();
                         });
        return;
    }
    // The text leaves FWaiting before the call, so a Notify arriving during the call waits as the
    // next one.
    const Text text = std::move(*FWaiting);
    FWaiting.reset();
    QString body = Q(text.Body);
    // A server that reads markup would take "Rock & Roll <Live>" for broken tags.
    if (*FMarkup)
        body = body.toHtmlEscaped();
    QVariantMap hints;
    if (!FDesktopEntry.empty())
        hints.insert(QStringLiteral("desktop-entry"), Q(FDesktopEntry));
    hints.insert(QStringLiteral("suppress-sound"), true);
    QDBusMessage call = Call(QStringLiteral("Notify"));
    // Arguments go in the order Notify takes them: FId is the id to replace (0 asks for a new
    // one), then no actions, then the hints, and -1 leaves the timeout to the server.
    call << Q(FAppName) << FId << Q(FAppIcon) << Q(text.Summary) << body << QStringList() << hints
         << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &FPeer->Context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &FPeer->Context,
                     [this](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusPendingReply<uint> reply = *w;
                         Sent(reply.isError() ? std::nullopt
                                              : std::optional<unsigned>(reply.value()));
                     });
}

void TDesktopNotifier::Sent(std::optional<unsigned> id) {
    FBusy = false;
    if (id)
        FId = *id;
    else
        FMarkup.reset(); // the server may have gone; ask the next one what it reads
    SendNext();
}
