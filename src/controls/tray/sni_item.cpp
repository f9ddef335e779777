/*
 * Publishes a tray icon as a StatusNotifierItem on the D-Bus session bus, with its popup menu
 * exported at a second path through the dbusmenu interface. The constructor registers both virtual
 * objects and a service name unique to the process and item. Update stores the icon, tip, menu and
 * callback and signals what changed; the tray side calls RegisterWithWatcher after it so the
 * watcher is told about the service. Incoming calls are answered at once, and the work they
 * trigger is queued on the Impl's Context object to run later on the event loop. Menu ids come
 * from a depth-first walk of the popup menu, rebuilt for each menu call, and Revision is raised by
 * each Update.
 */
#include "controls/tray/sni_item.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>
#include <QVariantMap>

#include <unistd.h>

#include "platform/vcl/application.h"
#include "platform/vcl/core/text.h"
#include "platform/vcl/icon.h"
#include "platform/vcl/menus.h"

// The wire types of the two interfaces.
struct SniPixmap {
    int Width = 0;
    int Height = 0;
    QByteArray Argb; // network byte order
};
using SniPixmaps = QList<SniPixmap>;
// Marshalled as (sa(iiay)ss); only Title is filled, from the stored tip, when the ToolTip property
// is read.
struct SniToolTip {
    QString IconName;
    SniPixmaps Pixmaps;
    QString Title;
    QString Text;
};
// One node of a GetLayout reply, (ia{sv}av): each child goes on the wire as a variant that holds a
// nested MenuLayout, so the type must be registered for the recursion to marshal.
struct MenuLayout {
    int Id = 0;
    QVariantMap Properties;
    QList<MenuLayout> Children;
};
struct MenuItemProperties {
    int Id = 0;
    QVariantMap Properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;

// Lets QVariant hold these types; RegisterTypes then ties them to the D-Bus stream operators
// below.
Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)
Q_DECLARE_METATYPE(MenuLayout)
Q_DECLARE_METATYPE(MenuItemProperties)

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& p) {
    arg.beginStructure();
    // Field order fixes the signature (iiay); changing it breaks every panel that reads
    // IconPixmap.
    arg << p.Width << p.Height << p.Argb;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& p) {
    arg.beginStructure();
    arg >> p.Width >> p.Height >> p.Argb;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& t) {
    arg.beginStructure();
    arg << t.IconName << t.Pixmaps << t.Title << t.Text;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& t) {
    arg.beginStructure();
    arg >> t.IconName >> t.Pixmaps >> t.Title >> t.Text;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const MenuLayout& m) {
    arg.beginStructure();
    arg << m.Id << m.Properties;
    // An array typed as QDBusVariant gives the av part of the signature; each child recurses
    // through this operator via its variant.
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const MenuLayout& child : m.Children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuLayout& m) {
    // Only sent, never received; read what a reply would hold.
    arg.beginStructure();
    arg >> m.Id >> m.Properties;
    // The child variants are read and dropped so the argument is consumed to its end; Children
    // stays empty.
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant ignored;
        arg >> ignored;
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemProperties& m) {
    arg.beginStructure();
    arg << m.Id << m.Properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemProperties& m) {
    arg.beginStructure();
    arg >> m.Id >> m.Properties;
    arg.endStructure();
    return arg;
}

namespace tray {

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

void RegisterTypes() {
    // A function-local static runs the registrations once, even if several items are created; the
    // constructor calls this before any of these types is marshalled.
    static const bool done = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<MenuLayout>();
        qDBusRegisterMetaType<MenuItemProperties>();
        qDBusRegisterMetaType<MenuItemPropertiesList>();
        return true;
    }();
    (void)done;
}

// Gives one pixmap in the byte layout the IconPixmap property carries, or an empty list for a null
// or empty icon.
SniPixmaps Pixmaps(const vcl::TIcon* icon) {
    if (!icon || icon->Empty())
        return {};
    SniPixmap p;
    p.Width = icon->Width();
    p.Height = icon->Height();
    p.Argb.reserve(static_cast<qsizetype>(icon->Pixels().size() * 4));
    // Shifts of 24, 16, 8 and 0 write each pixel high byte first: 0x80FF0000 becomes the bytes 80
    // FF 00 00, alpha then red, green and blue.
    for (std::uint32_t argb : icon->Pixels())
        for (int shift : {24, 16, 8, 0})
            p.Argb.append(static_cast<char>((argb >> shift) & 0xFF));
    return {p};
}

// Menu items get ids in the order a depth-first walk meets them, 0 being the menu itself.
struct MenuWalk {
    // Slot 0 holds nullptr so that an item's index in the vector is its id.
    std::vector<vcl::TMenuItem*> Items{nullptr};

    // With a null menu only slot 0 exists, so At rejects every id and only the root can be asked
    // for.
    explicit MenuWalk(vcl::TPopupMenu* menu) {
        if (menu)
            Collect(&menu->Items());
    }
    // Pre-order: items A (with A1 and A2) and B get ids A=1, A1=2, A2=3, B=4.
    void Collect(vcl::TMenuItem* parent) {
        for (int i = 0; i < parent->Count(); ++i) {
            Items.push_back(parent->Items(i));
            Collect(parent->Items(i));
        }
    }
    // Linear search; -1 means the item was not met in this walk.
    int IdOf(const vcl::TMenuItem* item) const {
        for (std::size_t i = 1; i < Items.size(); ++i)
            if (Items[i] == item)
                return static_cast<int>(i);
        return -1;
    }
    // Returns nullptr for id 0 as for an unknown id, so callers test id 0 themselves before
    // treating nullptr as an error.
    vcl::TMenuItem* At(int id) const {
        return id > 0 && id < static_cast<int>(Items.size()) ? Items[static_cast<std::size_t>(id)]
                                                             : nullptr;
    }
};

// A null item stands for the root, which only reports that it has a submenu.
QVariantMap ItemProperties(const vcl::TMenuItem* item) {
    QVariantMap props;
    if (!item) {
        props["children-display"] = QStringLiteral("submenu");
        return props;
    }
    if (item->IsLine()) {
        props["type"] = QStringLiteral("separator");
    } else {
        props["label"] = QString::fromStdString(vcl::DisplayText(item->Caption()));
    }
    props["enabled"] = item->Enabled();
    props["visible"] = item->Visible();
    // An unchecked item carries no toggle keys at all, so it shows no checkmark slot.
    if (item->Checked()) {
        props["toggle-type"] = QStringLiteral("checkmark");
        props["toggle-state"] = 1;
    }
    if (item->Count() > 0)
        props["children-display"] = QStringLiteral("submenu");
    return props;
}

// An empty name list means every property is wanted.
QVariantMap Filtered(const QVariantMap& all, const QStringList& names) {
    if (names.isEmpty())
        return all;
    QVariantMap out;
    for (const QString& n : names)
        if (all.contains(n))
            out[n] = all[n];
    return out;
}

} // namespace

struct SniItem::Impl {
    QDBusConnection Bus = QDBusConnection::sessionBus();
    // Stays empty when the bus is not connected, since the constructor returns before naming it.
    QString Service;
    bool Exported = false;
    SniPixmaps Icon;
    QString Tip;
    vcl::TPopupMenu* Menu = nullptr;
    std::function<void(TrayMouse, int, int)> Callback;
    // Sent with each GetLayout reply and LayoutUpdated signal.
    uint Revision = 1;
    QObject Context; // queued work dies with the item

    class ItemObject : public QDBusVirtualObject {
    public:
        explicit ItemObject(Impl& impl) : FImpl(impl) {}
        QString introspect(const QString&) const override {
            return QStringLiteral(
                "<interface name=\"org.kde.StatusNotifierItem\">"
                "<property name=\"Category\" type=\"s\" access=\"read\"/>"
                "<property name=\"Id\" type=\"s\" access=\"read\"/>"
                "<property name=\"Title\" type=\"s\" access=\"read\"/>"
                "<property name=\"Status\" type=\"s\" access=\"read\"/>"
                "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
                "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
                "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
                "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
                "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
                "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
                "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
                "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
                "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
                "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
                "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
                "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
                "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
                "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/>"
                "<signal name=\"NewAttentionIcon\"/><signal name=\"NewOverlayIcon\"/>"
                "<signal name=\"NewToolTip\"/>"
                "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
                "</interface>");
        }
        // Built fresh on each property read from the Impl's fields, so what Update stored shows on
        // the panel's next Get or GetAll.
        QVariantMap Properties() const {
            const QString app = QCoreApplication::applicationName();
            SniToolTip tip;
            tip.Title = FImpl.Tip;
            QVariantMap p;
            p["Category"] = QStringLiteral("ApplicationStatus");
            // An application named MyApp gets the Id myapp; with no name set the Id is tray.
            p["Id"] = app.isEmpty() ? QStringLiteral("tray") : app.toLower();
            p["Title"] = app;
            p["Status"] = QStringLiteral("Active");
            p["WindowId"] = 0;
            p["IconName"] = QString();
            p["IconPixmap"] = QVariant::fromValue(FImpl.Icon);
            p["OverlayIconName"] = QString();
            p["OverlayIconPixmap"] = QVariant::fromValue(SniPixmaps{});
            p["AttentionIconName"] = QString();
            p["AttentionIconPixmap"] = QVariant::fromValue(SniPixmaps{});
            p["AttentionMovieName"] = QString();
            p["ToolTip"] = QVariant::fromValue(tip);
            p["ItemIsMenu"] = false;
            p["Menu"] = QVariant::fromValue(QDBusObjectPath(kMenuPath));
            return p;
        }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
            const QString iface = message.interface();
            const QString member = message.member();
            const QVariantList args = message.arguments();
            // Property calls are matched before the interface check below, since they arrive on
            // the properties interface.
            if (iface == kProperties)
                return HandleProperties(message, bus, kItemInterface, Properties());
            // A call with no interface is still treated as a call on the item interface.
            if (iface != kItemInterface && !iface.isEmpty())
                return false;
            TrayMouse mouse;
            if (member == "Activate")
                mouse = TrayMouse::LeftButtonUp;
            else if (member == "ContextMenu")
                mouse = TrayMouse::RightButtonUp;
            else if (member == "SecondaryActivate" || member == "Scroll" ||
                     member == "ProvideXdgActivationToken")
                mouse = TrayMouse::Other;
            else
                return false;
            bus.send(message.createReply());
            // Scroll's arguments are a delta and an orientation, not a position, so they are not
            // passed on as coordinates.
            const int x = member == "Scroll" ? 0 : args.value(0).toInt();
            const int y = member == "Scroll" ? 0 : args.value(1).toInt();
            // Answered first: a menu opened here runs its own loop until it closes.
            FImpl.PostMouse(mouse, x, y);
            return true;
        }

    private:
        Impl& FImpl;
    };

    class MenuObject : public QDBusVirtualObject {
    public:
        explicit MenuObject(Impl& impl) : FImpl(impl) {}
        QString introspect(const QString&) const override {
            return QStringLiteral(
                "<interface name=\"com.canonical.dbusmenu\">"
                "<property name=\"Version\" type=\"u\" access=\"read\"/>"
                "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
                "<property name=\"Status\" type=\"s\" access=\"read\"/>"
                "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
                "<method name=\"GetLayout\"><arg type=\"i\" direction=\"in\"/>"
                "<arg type=\"i\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
                "<arg type=\"u\" direction=\"out\"/><arg type=\"(ia{sv}av)\" direction=\"out\"/>"
                "</method>"
                "<method name=\"GetGroupProperties\"><arg type=\"ai\" direction=\"in\"/>"
                "<arg type=\"as\" direction=\"in\"/><arg type=\"a(ia{sv})\" direction=\"out\"/>"
                "</method>"
                "<method name=\"GetProperty\"><arg type=\"i\" direction=\"in\"/>"
                "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
                "<method name=\"Event\"><arg type=\"i\" direction=\"in\"/>"
                "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"in\"/>"
                "<arg type=\"u\" direction=\"in\"/></method>"
                "<method name=\"EventGroup\"><arg type=\"a(isvu)\" direction=\"in\"/>"
                "<arg type=\"ai\" direction=\"out\"/></method>"
                "<method name=\"AboutToShow\"><arg type=\"i\" direction=\"in\"/>"
                "<arg type=\"b\" direction=\"out\"/></method>"
                "<method name=\"AboutToShowGroup\"><arg type=\"ai\" direction=\"in\"/>"
                "<arg type=\"ai\" direction=\"out\"/><arg type=\"ai\" direction=\"out\"/>"
                "</method>"
                "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\"/>"
                "<arg type=\"a(ias)\"/></signal>"
                "<signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal>"
                "<signal name=\"ItemActivationRequested\"><arg type=\"i\"/><arg type=\"u\"/>"
                "</signal>"
                "</interface>");
        }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
            const QString member = message.member();
            const QVariantList args = message.arguments();
            if (message.interface() == kProperties) {
                QVariantMap p;
                p["Version"] = 3u;
                p["TextDirection"] = QStringLiteral("ltr");
                p["Status"] = QStringLiteral("normal");
                p["IconThemePath"] = QStringList{};
                return HandleProperties(message, bus, kMenuInterface, p);
            }
            // Built for each call so ids follow the menu as it is now, after any items were added
            // or removed.
            const MenuWalk walk(FImpl.Menu);
            if (member == "GetLayout") {
                const int parent = args.value(0).toInt();
                const int depth = args.value(1).toInt();
                const QStringList names = args.value(2).toStringList();
                if (parent != 0 && !walk.At(parent))
                    return Error(message, bus, "unknown menu item");
                // For parent 0 with no menu set, root is nullptr and the layout has only the
                // root's properties and no children.
                vcl::TMenuItem* root =
                    parent == 0 && FImpl.Menu ? &FImpl.Menu->Items() : walk.At(parent);
                MenuLayout layout = Layout(walk, root, parent, depth, names);
                bus.send(
                    message.createReply(QVariantList{FImpl.Revision, QVariant::fromValue(layout)}));
                return true;
            }
            if (member == "GetGroupProperties") {
                const QList<int> ids = qdbus_cast<QList<int>>(args.value(0));
                const QStringList names = args.value(1).toStringList();
                MenuItemPropertiesList list;
                // Unknown ids are left out of the reply rather than failing the whole call.
                for (int id : ids)
                    if (id == 0 || walk.At(id))
                        list.append({id, Filtered(ItemProperties(walk.At(id)), names)});
                bus.send(message.createReply(QVariant::fromValue(list)));
                return true;
            }
            if (member == "GetProperty") {
                const int id = args.value(0).toInt();
                if (id != 0 && !walk.At(id))
                    return Error(message, bus, "unknown menu item");
                // A property name the item lacks reads as an empty QVariant from the map.
                const QVariant v = ItemProperties(walk.At(id)).value(args.value(1).toString());
                bus.send(message.createReply(QVariant::fromValue(QDBusVariant(v))));
                return true;
            }
            if (member == "Event") {
                // The reply goes out before the event is handled, so the caller is never kept
                // waiting on menu work.
                bus.send(message.createReply());
                FImpl.MenuEvent(walk.At(args.value(0).toInt()), args.value(0).toInt(),
                                args.value(1).toString());
                return true;
            }
            if (member == "EventGroup") {
                const QDBusArgument arg = args.value(0).value<QDBusArgument>();
                QList<int> errors;
                std::vector<std::pair<int, QString>> events;
                // The array of (isvu) is read by hand; only the id and event name are kept, the
                // data and time are read just to move past them.
                arg.beginArray();
                while (!arg.atEnd()) {
                    int id = 0;
                    QString name;
                    QDBusVariant data;
                    uint time = 0;
                    arg.beginStructure();
                    arg >> id >> name >> data >> time;
                    arg.endStructure();
                    // Ids that match no item are returned as errors; the rest are dispatched only
                    // after the reply is sent.
                    if (id != 0 && !walk.At(id))
                        errors.append(id);
                    else
                        events.emplace_back(id, name);
                }
                arg.endArray();
                bus.send(message.createReply(QVariant::fromValue(errors)));
                for (const auto& [id, name] : events)
                    FImpl.MenuEvent(walk.At(id), id, name);
                return true;
            }
            if (member == "AboutToShow") {
                // Answers false for any id.
                bus.send(message.createReply(QVariant(false)));
                return true;
            }
            if (member == "AboutToShowGroup") {
                // Replies with two empty id lists.
                bus.send(message.createReply(QVariantList{QVariant::fromValue(QList<int>{}),
                                                          QVariant::fromValue(QList<int>{})}));
                return true;
            }
            return false;
        }

    private:
        // A depth of -1 means no limit, 0 the node alone, n that many levels below it: depth 1
        // from the root gives its children, each with depth 0 and so without their own children.
        static MenuLayout Layout(const MenuWalk& walk, vcl::TMenuItem* item, int id, int depth,
                                 const QStringList& names) {
            MenuLayout node;
            node.Id = id;
            node.Properties = Filtered(ItemProperties(id == 0 ? nullptr : item), names);
            if (item && depth != 0)
                for (int i = 0; i < item->Count(); ++i) {
                    vcl::TMenuItem* child = item->Items(i);
                    node.Children.append(
                        Layout(walk, child, walk.IdOf(child), depth < 0 ? -1 : depth - 1, names));
                }
            return node;
        }
        Impl& FImpl;
    };

    // Both objects keep a reference to this Impl, and the bus holds their addresses from the
    // constructor on; the Impl lives behind a unique_ptr, so these addresses do not move.
    ItemObject ItemObj{*this};
    MenuObject MenuObj{*this};

    // Returns true because an error reply still counts as the message being handled.
    static bool Error(const QDBusMessage& message, const QDBusConnection& bus, const char* text) {
        bus.send(message.createErrorReply(QDBusError::InvalidArgs, QString::fromUtf8(text)));
        return true;
    }

    static bool HandleProperties(const QDBusMessage& message, const QDBusConnection& bus,
                                 const QString& iface, const QVariantMap& props) {
        const QVariantList args = message.arguments();
        // The first argument names the interface asked about; it must be this one or empty.
        if (args.value(0).toString() != iface && !args.value(0).toString().isEmpty())
            return Error(message, bus, "unknown interface");
        if (message.member() == "Get") {
            const QString name = args.value(1).toString();
            if (!props.contains(name))
                return Error(message, bus, "unknown property");
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(props[name]))));
            return true;
        }
        if (message.member() == "GetAll") {
            bus.send(message.createReply(QVariant::fromValue(props)));
            return true;
        }
        // Any other member, such as Set, is refused since every property here is read-only.
        bus.send(message.createErrorReply(QDBusError::PropertyReadOnly, "read only"));
        return true;
    }

    // Deferred to the event loop; Callback is read when the timer fires, so a callback replaced by
    // a later Update is the one used.
    void PostMouse(TrayMouse mouse, int x, int y) {
        QTimer::singleShot(0, &Context, [this, mouse, x, y] {
            if (Callback)
                Callback(mouse, x, y);
        });
    }

    // A click is only acted on for a known item; an opened event counts only for the root, id 0.
    void MenuEvent(vcl::TMenuItem* item, int id, const QString& name) {
        if (name == "clicked" && item) {
            // The item may be gone by the time the loop runs: look it up again then.
            QTimer::singleShot(0, &Context, [this, item, id] {
                // The walk is rebuilt when the timer fires: the click goes through only if the id
                // still maps to the same item pointer and that item is enabled.
                const MenuWalk walk(Menu);
                if (walk.At(id) == item && item->Enabled())
                    vcl::Guarded([item] { item->Click(); });
            });
        } else if (name == "opened" && id == 0) {
            // The root menu opening on the panel is reported through the callback as MenuOpened.
            PostMouse(TrayMouse::MenuOpened, 0, 0);
        }
    }

    void Signal(const QString& path, const QString& iface, const QString& name,
                const QVariantList& args = {}) {
        // Signals go out from the given path on the item's own connection.
        QDBusMessage s = QDBusMessage::createSignal(path, iface, name);
        s.setArguments(args);
        Bus.send(s);
    }
};

// Types are registered before anything can be marshalled; with no session bus the item stays
// unexported and Update and RegisterWithWatcher do nothing on the bus.
SniItem::SniItem() : FImpl(std::make_unique<Impl>()) {
    RegisterTypes();
    Impl& d = *FImpl;
    if (!d.Bus.isConnected())
        return;
    static int serial = 0;
    // The counter is shared by all items in the process: process 1234's first item is
    // org.kde.StatusNotifierItem-1234-1, its next one ends in -2.
    d.Service = QString("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++serial);
    // The && chain stops at the first failed step, and Exported is true only when all three
    // succeed.
    d.Exported = d.Bus.registerVirtualObject(kItemPath, &d.ItemObj) &&
                 d.Bus.registerVirtualObject(kMenuPath, &d.MenuObj) &&
                 d.Bus.registerService(d.Service);
}

// Takes the service name off the bus before the two objects at their paths.
SniItem::~SniItem() {
    Impl& d = *FImpl;
    if (!d.Bus.isConnected())
        return;
    d.Bus.unregisterService(d.Service);
    d.Bus.unregisterObject(kItemPath);
    d.Bus.unregisterObject(kMenuPath);
}

bool SniItem::Exported() const {
    return FImpl->Exported;
}

void SniItem::Update(const NotifyIconData& data) {
    Impl& d = *FImpl;
    // Values are converted first so they can be compared with what is stored.
    const SniPixmaps icon = Pixmaps(data.Icon);
    const QString tip = QString::fromStdString(vcl::DisplayText(data.Tip));
    // d.Icon[0] is only reached when both lists have the same size and it is not zero, so the
    // index is always in range.
    const bool iconChanged =
        icon.size() != d.Icon.size() ||
        (!icon.isEmpty() && (icon[0].Argb != d.Icon[0].Argb || icon[0].Width != d.Icon[0].Width));
    const bool tipChanged = tip != d.Tip;
    // Stored even when not exported, since property reads take these values.
    d.Icon = icon;
    d.Tip = tip;
    d.Menu = data.Menu;
    d.Callback = data.Callback;
    if (!d.Exported)
        return;
    if (iconChanged)
        d.Signal(kItemPath, kItemInterface, "NewIcon");
    if (tipChanged)
        d.Signal(kItemPath, kItemInterface, "NewToolTip");
    // Captions may have changed since the panel last asked.
    ++d.Revision;
    // Parent 0 in LayoutUpdated tells the panel the whole menu may have changed.
    d.Signal(kMenuPath, kMenuInterface, "LayoutUpdated", {d.Revision, 0});
}

void SniItem::RegisterWithWatcher() {
    Impl& d = *FImpl;
    // Without exported objects and a service name there is nothing for the watcher to find.
    if (!d.Exported)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, "/StatusNotifierWatcher", kWatcher,
                                                       "RegisterStatusNotifierItem");
    call << d.Service;
    // Never wait for the panel: it may be busy or starting.
    d.Bus.asyncCall(call, 5000);
}

} // namespace tray
