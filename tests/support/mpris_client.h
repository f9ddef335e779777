// Reading the media-player interface as a desktop's media controls do: properties with their
// D-Bus types, from a connection of their own to the (private) session bus.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/private_bus.h"

namespace orvanta::test {

inline const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString kMprisRoot = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString kMprisPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The D-Bus type of a value as QtDBus hands it over.
inline std::string Signature(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature().toStdString();
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return "o";
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return "as";
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return "s";
    case QMetaType::Bool:
        return "b";
    case QMetaType::Double:
        return "d";
    case QMetaType::LongLong:
        return "x";
    case QMetaType::UInt:
        return "u";
    case QMetaType::Int:
        return "i";
    default:
        return value.typeName();
    }
}

// Name -> (D-Bus type, value) of an a{sv} dictionary.
using TypedMap = std::map<std::string, std::pair<std::string, QVariant>>;

inline TypedMap ReadDictionary(const QDBusArgument& arg) {
    TypedMap out;
    arg.beginMap();
    while (!arg.atEnd()) {
        QString key;
        QDBusVariant value;
        arg.beginMapEntry();
        arg >> key >> value;
        arg.endMapEntry();
        out[key.toStdString()] = {Signature(value.variant()), value.variant()};
    }
    arg.endMap();
    return out;
}

inline TypedMap ReadDictionary(const QVariant& value) {
    return ReadDictionary(value.value<QDBusArgument>());
}

// Every property of `interface` of the player owning `service`.
inline TypedMap AllProperties(const QDBusConnection& client, const QString& service,
                              const QString& interface, const std::function<void()>& pump) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, kMprisPath, kProperties, QStringLiteral("GetAll"));
    call << interface;
    const QDBusMessage reply = Ask(client, call, pump);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error(reply.errorMessage().toStdString());
    return ReadDictionary(reply.arguments().at(0));
}

} // namespace orvanta::test
