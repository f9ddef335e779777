/*
 * Holds a logind idle-blocking lock while active. SetActive starts a numbered request, and Request
 * sends Inhibit asynchronously. The reply arrives through a watcher owned by the peer's Context;
 * its descriptor is duplicated and passed to Granted, which keeps it only if that request is still
 * current and nothing is held yet. Release closes the kept descriptor, which ends the lock.
 */
#include "platform/desktop/idle_inhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>

using namespace vcl;

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

QString Q(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

struct TIdleInhibitor::Peer {
    // Owns the watchers of calls in flight, so none answers into a destroyed component.
    QObject Context;
};

TIdleInhibitor::TIdleInhibitor(TComponent* AOwner)
    : TComponent(AOwner), FPeer(std::make_unique<Peer>()) {}

TIdleInhibitor::~TIdleInhibitor() {
    Release();
}

void TIdleInhibitor::SetActive(bool value) {
    if (value == FActive)
        return;
    FActive = value;
    // The counter also advances on release. For example, activate (request 1), deactivate (2),
    // activate (3): a late grant tagged 1 is then closed, not kept.
    ++FRequest;
    if (value)
        Request();
    else
        Release();
}

void TIdleInhibitor::Request() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    // "block": idle stays off until we close the descriptor, not merely delayed.
    call << QStringLiteral("idle") << Q(FWho) << Q(FWhy) << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &FPeer->Context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &FPeer->Context,
                     [this, request = FRequest](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
                         // No logind, or it refused: the alarm works without the lock.
                         if (reply.isError() || !reply.value().isValid())
                             return;
                         // The reply's own copy closes with it; ours is kept.
                         Granted(request,
                                 ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0));
                     });
}

void TIdleInhibitor::Granted(unsigned request, int descriptor) {
    if (descriptor < 0)
        return;
    // A grant arriving while one is already held is closed, so at most one descriptor is ever
    // kept.
    if (request != FRequest || !FActive || FDescriptor >= 0) {
        ::close(descriptor);
        return;
    }
    FDescriptor = descriptor;
}

void TIdleInhibitor::Release() {
    if (FDescriptor >= 0) {
        ::close(FDescriptor);
        FDescriptor = -1;
    }
}
