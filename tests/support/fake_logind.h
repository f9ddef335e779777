// logind's inhibitor locks for tests: owns org.freedesktop.login1 on its own connection to the
// (private) system bus and answers Inhibit as logind does, with one end of a pipe whose other
// end it keeps, so it sees when the client closes the lock. It can also refuse, or hold its
// answers back until told.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>

#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta::test {

class FakeLogind : public QDBusVirtualObject {
public:
    struct Lock {
        std::string What, Who, Why, Mode;
        int ReadEnd = -1; // ours; sees the end of file once every copy of the client's end closes
    };

    FakeLogind()
        : FName(QStringLiteral("fake-logind-%1").arg(++Serial())),
          FBus(QDBusConnection::connectToBus(QDBusConnection::SystemBus, FName)) {
        if (!FBus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), this) ||
            !FBus.registerService(QStringLiteral("org.freedesktop.login1")))
            throw std::runtime_error("cannot serve org.freedesktop.login1");
    }
    ~FakeLogind() override {
        FBus.unregisterService(QStringLiteral("org.freedesktop.login1"));
        FBus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        QDBusConnection::disconnectFromBus(FName);
        for (const Lock& lock : Locks)
            ::close(lock.ReadEnd);
    }
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    // Every lock handed out, in order.
    std::vector<Lock> Locks;
    // Inhibit calls seen, answered or not.
    int Requests = 0;
    bool Refuse = false;
    bool HoldAnswers = false;

    // Locks handed out whose client end is still open somewhere.
    int Held() const {
        int held = 0;
        for (const Lock& lock : Locks) {
            pollfd p{lock.ReadEnd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0)
                ++held;
        }
        return held;
    }

    // Sends the answers held back so far.
    void Answer() {
        std::vector<QDBusMessage> waiting;
        waiting.swap(FWaiting);
        for (const QDBusMessage& call : waiting)
            Grant(call);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QStringLiteral("org.freedesktop.login1.Manager") ||
            message.member() != QStringLiteral("Inhibit") || message.arguments().size() != 4) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
            return true;
        }
        ++Requests;
        if (Refuse)
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                         QStringLiteral("not allowed")));
        else if (HoldAnswers)
            FWaiting.push_back(message);
        else
            Grant(message);
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    void Grant(const QDBusMessage& call) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const QList<QVariant> args = call.arguments();
        Locks.push_back({args[0].toString().toStdString(), args[1].toString().toStdString(),
                         args[2].toString().toStdString(), args[3].toString().toStdString(),
                         ends[0]});
        // The message carries its own copy; ours goes, so only the client's end stays open.
        FBus.send(call.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
        ::close(ends[1]);
    }

    static int& Serial() {
        static int serial = 0;
        return serial;
    }

    QString FName;
    QDBusConnection FBus;
    std::vector<QDBusMessage> FWaiting;
};

} // namespace orvanta::test
