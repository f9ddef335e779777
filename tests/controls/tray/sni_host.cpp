// A minimal StatusNotifierItem watcher and host for the tray tests, run as its own process on a
// private session bus. It owns org.kde.StatusNotifierWatcher, reports every item that registers
// ("item <service> <path>") and every item that leaves ("gone <service>") on stdout, and takes
// commands on stdin that a panel would send to the item:
//   get <property>         prints "prop <name> <value>" (ToolTip: its title; IconPixmap: the
//                          sizes; Menu: the object path)
//   activate|secondary|context <x> <y>
//                          calls Activate, SecondaryActivate or ContextMenu; prints "called <m>"
//   layout                 prints the exported menu: "menu <id> <type> <label>" per item, "end"
//   click <id>             sends the menu's "clicked" event for the item; prints "clicked <id>"
//   shown                  calls AboutToShow on the menu's root; prints "about-to-show"
// Errors print "error <text>". The process ends when stdin closes.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// Writes one line and flushes at once, so the test reading the pipe sees each report as it happens
// rather than when the buffer fills.
void Say(const QString& line) {
    std::fputs((line + '\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The single registered item; an empty Service means none is registered.
struct Item {
    QString Service;
    QString Path;
};

} // namespace

// Keeps one item at a time, so each registration replaces the last; QDBusContext gives the slots
// message(), the incoming call, from which the caller's bus name is read.
class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

public:
    explicit Watcher(QDBusConnection bus) : FBus(bus) {
        FGone.setConnection(FBus);
        FGone.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        // The name check means only the current item's departure is reported; after signalling,
        // FItem is cleared, so the item list empties and Host answers "error no item".
        connect(&FGone, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& s) {
            if (FItem.Service == s) {
                Say("gone " + s);
                emit StatusNotifierItemUnregistered(s + FItem.Path);
                FItem = {};
            }
        });
    }

    QStringList RegisteredStatusNotifierItems() const {
        // Service and path are joined with no separator, e.g. ":1.42" and "/StatusNotifierItem"
        // give ":1.42/StatusNotifierItem".
        return FItem.Service.isEmpty() ? QStringList{} : QStringList{FItem.Service + FItem.Path};
    }
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    const Item& Current() const { return FItem; }

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath) {
        // Items may name their bus name (the path is then the standard one) or their path.
        Item item;
        if (serviceOrPath.startsWith('/')) {
            // message() is valid only because this slot runs for a D-Bus call; a caller ":1.7"
            // registering "/org/x/Item" becomes {":1.7", "/org/x/Item"}.
            item = {message().service(), serviceOrPath};
        } else {
            item = {serviceOrPath, "/StatusNotifierItem"};
        }
        FItem = item;
        // Replacing the watched list means only the newest item's service is watched for leaving.
        FGone.setWatchedServices({item.Service});
        Say("item " + item.Service + " " + item.Path);
        emit StatusNotifierItemRegistered(item.Service + item.Path);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection FBus;
    QDBusServiceWatcher FGone;
    Item FItem;
};

namespace {

// Reads an array of (width, height, ARGB bytes) pixmaps: "WxH:bytes" for each.
QStringList ReadPixmaps(const QDBusArgument& arg) {
    // Consumes the whole array and leaves the argument positioned after it, which Describe needs
    // to reach the ToolTip's title; one 22x22 ARGB icon gives "22x22:1936".
    QStringList sizes;
    arg.beginArray();
    while (!arg.atEnd()) {
        int w = 0, h = 0;
        QByteArray bytes;
        arg.beginStructure();
        arg >> w >> h >> bytes;
        arg.endStructure();
        sizes << QString("%1x%2:%3").arg(w).arg(h).arg(bytes.size());
    }
    arg.endArray();
    return sizes;
}

QString Describe(const QString& name, const QVariant& value) {
    if (name == "ToolTip" || name == "IconPixmap") {
        const auto arg = value.value<QDBusArgument>();
        if (name == "IconPixmap")
            return ReadPixmaps(arg).join(',');
        // The ToolTip is (icon name, pixmaps, title, text); the pixmaps are read only to move past
        // them, and just the title is reported.
        QString iconName, title, text;
        arg.beginStructure();
        arg >> iconName;
        ReadPixmaps(arg);
        arg >> title >> text;
        arg.endStructure();
        return title;
    }
    // Menu arrives as an object path; other properties print through QVariant's string conversion.
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// One node of a com.canonical.dbusmenu layout: (id, properties, children).
void PrintLayout(const QDBusArgument& arg) {
    // Recursive over the tree; the root, id 0, is not printed, only its descendants, and an item
    // without a "type" property prints as "standard".
    int id = 0;
    QVariantMap props;
    arg.beginStructure();
    arg >> id >> props;
    const QString type = props.value("type", "standard").toString();
    if (id != 0)
        Say(QString("menu %1 %2 %3").arg(id).arg(type, props.value("label").toString()));
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        PrintLayout(child.variant().value<QDBusArgument>());
    }
    arg.endArray();
    arg.endStructure();
}

// Turns each stdin command into an asynchronous D-Bus call to the current item and prints the
// outcome when the reply arrives.
class Host : public QObject {
public:
    Host(QDBusConnection bus, Watcher& watcher) : FBus(bus), FWatcher(watcher) {}

    void Command(const QString& line) {
        // A verb with the wrong number of words, such as "get" alone, falls through to "error
        // unknown command".
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const Item& item = FWatcher.Current();
        if (item.Service.isEmpty()) {
            Say("error no item");
            return;
        }
        const QString& verb = words[0];
        if (verb == "get" && words.size() == 2) {
            auto msg = QDBusMessage::createMethodCall(item.Service, item.Path,
                                                      "org.freedesktop.DBus.Properties", "Get");
            msg << QString("org.kde.StatusNotifierItem") << words[1];
            Call(msg, [name = words[1]](const QDBusMessage& reply) {
                const QVariant v = reply.arguments().value(0).value<QDBusVariant>().variant();
                Say("prop " + name + " " + Describe(name, v));
            });
        } else if ((verb == "activate" || verb == "secondary" || verb == "context") &&
                   words.size() == 3) {
            const QString method = verb == "activate"    ? "Activate"
                                   : verb == "secondary" ? "SecondaryActivate"
                                                         : "ContextMenu";
            auto msg = QDBusMessage::createMethodCall(item.Service, item.Path,
                                                      "org.kde.StatusNotifierItem", method);
            // toInt gives 0 for text that isn't a number, so such coordinates are sent as 0.
            msg << words[1].toInt() << words[2].toInt();
            Call(msg, [method](const QDBusMessage&) { Say("called " + method); });
        } else if (verb == "layout" || verb == "click" || verb == "shown") {
            WithMenu(words);
        } else {
            Say("error unknown command");
        }
    }

private:
    // Two calls in sequence: first the item's Menu property gives the menu's object path, then the
    // dbusmenu call goes to that path at the same service; words and service are copied because
    // the reply arrives after Command has returned.
    void WithMenu(const QStringList& words) {
        const Item& item = FWatcher.Current();
        auto msg = QDBusMessage::createMethodCall(item.Service, item.Path,
                                                  "org.freedesktop.DBus.Properties", "Get");
        msg << QString("org.kde.StatusNotifierItem") << QString("Menu");
        const QString service = item.Service;
        Call(msg, [this, words, service](const QDBusMessage& reply) {
            const QString path = reply.arguments()
                                     .value(0)
                                     .value<QDBusVariant>()
                                     .variant()
                                     .value<QDBusObjectPath>()
                                     .path();
            const QString iface = "com.canonical.dbusmenu";
            if (words[0] == "layout") {
                auto m = QDBusMessage::createMethodCall(service, path, iface, "GetLayout");
                // Parent 0 is the root, depth -1 asks for the whole tree and an empty list for all
                // properties; the reply starts with a revision, hence argument 1 for the layout.
                m << 0 << -1 << QStringList{};
                Call(m, [](const QDBusMessage& r) {
                    PrintLayout(r.arguments().value(1).value<QDBusArgument>());
                    Say("end");
                });
            } else if (words[0] == "click" && words.size() == 2) {
                auto m = QDBusMessage::createMethodCall(service, path, iface, "Event");
                // Event takes the item id, the event name, a variant payload (here 0) and a
                // timestamp (here 0).
                m << words[1].toInt() << QString("clicked") << QVariant::fromValue(QDBusVariant(0))
                  << 0u;
                Call(m, [id = words[1]](const QDBusMessage&) { Say("clicked " + id); });
            } else if (words[0] == "shown") {
                auto m = QDBusMessage::createMethodCall(service, path, iface, "AboutToShow");
                m << 0;
                Call(m, [](const QDBusMessage&) { Say("about-to-show"); });
            }
        });
    }

    template <class F> void Call(const QDBusMessage& msg, F onReply) {
        // The call times out after 5000 ms; the watcher is parented to Host, so any still pending
        // when Host is destroyed go with it.
        auto* w = new QDBusPendingCallWatcher(FBus.asyncCall(msg, 5000), this);
        connect(w, &QDBusPendingCallWatcher::finished, this,
                [w, onReply](QDBusPendingCallWatcher*) {
                    // deleteLater waits until control returns to the event loop, so reading
                    // w->reply() in this same handler is still valid.
                    w->deleteLater();
                    const QDBusMessage reply = w->reply();
                    // Error replies, a timeout among them, print the error and skip onReply.
                    if (reply.type() == QDBusMessage::ErrorMessage)
                        Say("error " + reply.errorName() + " " + reply.errorMessage());
                    else
                        onReply(reply);
                });
    }

    QDBusConnection FBus;
    Watcher& FWatcher;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Say("error no session bus");
        return 1;
    }
    Watcher watcher(bus);
    // The object is exported before the name is claimed, so a client that sees the name appear can
    // call it at once; "ready" is printed only once both succeed.
    bus.registerObject("/StatusNotifierWatcher", &watcher,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                           QDBusConnection::ExportAllProperties);
    // Fails when another process already owns the watcher name on this bus.
    if (!bus.registerService("org.kde.StatusNotifierWatcher")) {
        Say("error watcher name taken");
        return 1;
    }
    Host host(bus, watcher);
    Say("ready");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        // Reads at most 512 bytes per wake-up; 0 (end of input) or an error quits the event loop.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        // Runs each complete line and keeps a partial one in pending until its newline arrives;
        // text after the last newline is never run.
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            host.Command(QString::fromStdString(pending.substr(0, eol)));
            pending.erase(0, eol + 1);
        }
    });
    return app.exec();
}

#include "sni_host.moc"
