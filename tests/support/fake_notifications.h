// A notification server for tests: owns org.freedesktop.Notifications on its own connection to
// the (private) session bus and records every notification it is asked to show.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>
#include <vector>

namespace orvanta::test {

class FakeNotificationServer : public QDBusVirtualObject {
public:
    struct Notification {
        QString App;
        uint Replaces = 0;
        QString Icon;
        QString Summary;
        QString Body;
        QVariantMap Hints;
        int Timeout = 0;
        uint Id = 0;
    };

    explicit FakeNotificationServer(QStringList capabilities = {QStringLiteral("body")})
        : FCapabilities(std::move(capabilities)),
          FName(QStringLiteral("fake-notifications-%1").arg(++Serial())),
          FBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, FName)) {
        if (!FBus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this) ||
            !FBus.registerService(QStringLiteral("org.freedesktop.Notifications")))
            throw std::runtime_error("cannot serve org.freedesktop.Notifications");
    }
    ~FakeNotificationServer() override {
        FBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        FBus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(FName);
    }

    std::vector<Notification> Received;
    int CapabilityQuestions = 0;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QStringLiteral("org.freedesktop.Notifications"))
            return false;
        const QList<QVariant> args = message.arguments();
        if (message.member() == QStringLiteral("GetCapabilities")) {
            ++CapabilityQuestions;
            connection.send(message.createReply(QVariant(FCapabilities)));
            return true;
        }
        if (message.member() == QStringLiteral("Notify") && args.size() == 8) {
            Notification n;
            n.App = args[0].toString();
            n.Replaces = args[1].toUInt();
            n.Icon = args[2].toString();
            n.Summary = args[3].toString();
            n.Body = args[4].toString();
            n.Hints = qdbus_cast<QVariantMap>(args[6]);
            n.Timeout = args[7].toInt();
            n.Id = n.Replaces != 0 ? n.Replaces : FNextId++;
            Received.push_back(n);
            connection.send(message.createReply(QVariant::fromValue(n.Id)));
            return true;
        }
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    static int& Serial() {
        static int serial = 0;
        return serial;
    }
    QStringList FCapabilities;
    QString FName;
    QDBusConnection FBus;
    uint FNextId = 41;
};

} // namespace orvanta::test
