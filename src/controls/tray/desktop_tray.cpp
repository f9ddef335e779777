// The desktop's side of the tray icon. Two kinds of notification area exist on Linux: panels
// that watch for StatusNotifierItems on the session bus, and the older XEmbed system tray. The
// icon goes to the first when a watcher is on the bus and to the second otherwise, and moves
// when a panel starts, stops or restarts.
#include "controls/tray/tray_platform.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "controls/tray/sni_item.h"
#include "platform/shell/single_instance.h"
#include "platform/vcl/core/text.h"
#include "platform/vcl/icon.h"
#include "platform/vcl/peers.h"

namespace tray {

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

QIcon ToQIcon(const vcl::TIcon* icon) {
    if (!icon || icon->Empty())
        return {};
    QImage image(icon->Width(), icon->Height(), QImage::Format_ARGB32);
    for (int y = 0; y < icon->Height(); ++y)
        std::copy_n(icon->Pixels().data() + static_cast<std::size_t>(y) * icon->Width(),
                    icon->Width(), reinterpret_cast<QRgb*>(image.scanLine(y)));
    return QIcon(QPixmap::fromImage(image));
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// Asks the window manager to keep a mapped window out of the task bar (or to list it again).
void SkipTaskbar(QWidget* window, bool skip) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = Atom(c, "_NET_WM_STATE");
    event.data.data32[0] = skip ? 1 : 0; // add : remove
    event.data.data32[1] = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    event.data.data32[3] = 1; // from an application
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

class DesktopTrayPlatform : public TrayPlatform {
public:
    DesktopTrayPlatform() {
        vcl::detail::EnsureQtApplication();
        FBus = QDBusConnection::sessionBus().isConnected();
        if (FBus) {
            FWatch.setConnection(QDBusConnection::sessionBus());
            FWatch.addWatchedService(kWatcher);
            FWatch.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
            QObject::connect(&FWatch, &QDBusServiceWatcher::serviceOwnerChanged, &FContext,
                             [this](const QString&, const QString&, const QString& owner) {
                                 // A panel started, stopped or restarted.
                                 FWatcherUp = !owner.isEmpty();
                                 Place(true);
                             });
            FWatcherUp = QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcher);
        }
    }

    ~DesktopTrayPlatform() override {
        FSni.reset();
        FXEmbed.reset();
    }

    bool Add(const NotifyIconData& data) override {
        FData = data;
        FAdded = true;
        Place(false);
        return true;
    }
    bool Modify(const NotifyIconData& data) override {
        FData = data;
        if (FAdded)
            Place(false);
        return FAdded;
    }
    bool Delete(const NotifyIconData&) override {
        FAdded = false;
        FSni.reset();
        FXEmbed.reset();
        return true;
    }
    bool AreaPresent() const override {
        if (FWatcherUp)
            return true;
        // Only asked with no watcher on the bus: the toolkit settles for the XEmbed tray for
        // good the first time it looks, and it must not look while a watcher is there.
        return QSystemTrayIcon::isSystemTrayAvailable();
    }

    void ShowApp(bool show) override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !(w->windowFlags() & Qt::Tool) && !(w->windowFlags() & Qt::Popup))
                SkipTaskbar(w, !show);
    }

    void Post(std::function<void()> message) override {
        QTimer::singleShot(0, &FContext, std::move(message));
    }

    bool ClaimName(const std::string& id, std::function<void()> onMessage) override {
        FInstance = shell::SingleInstance::Claim(id, std::move(onMessage));
        return FInstance != nullptr;
    }
    void Broadcast(const std::string& id) override { shell::SingleInstance::Signal(id); }
    void ReleaseName() override { FInstance.reset(); }
    [[noreturn]] void EndProcess() override {
        std::fflush(nullptr);
        std::_Exit(0);
    }

private:
    // Puts the icon where the desktop has its notification area now; `moved` after a change of
    // panel, so a watcher that restarted learns of the item again.
    void Place(bool moved) {
        if (!FAdded)
            return;
        if (FWatcherUp) {
            FXEmbed.reset();
            const bool fresh = !FSni;
            if (fresh)
                FSni = std::make_unique<SniItem>();
            FSni->Update(FData);
            if (fresh || moved)
                FSni->RegisterWithWatcher();
            return;
        }
        FSni.reset();
        if (!FXEmbed) {
            FXEmbed = std::make_unique<QSystemTrayIcon>();
            QObject::connect(
                FXEmbed.get(), &QSystemTrayIcon::activated, &FContext,
                [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
        }
        FXEmbed->setIcon(ToQIcon(FData.Icon));
        FXEmbed->setToolTip(QString::fromStdString(vcl::DisplayText(FData.Tip)));
        // The system tray shows pictures only; the icon appears once it has one.
        FXEmbed->setVisible(FData.Icon && !FData.Icon->Empty());
    }

    void Activated(QSystemTrayIcon::ActivationReason reason) {
        if (!FData.Callback)
            return;
        const QPoint at = QCursor::pos();
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            FData.Callback(TrayMouse::LeftButtonUp, at.x(), at.y());
            break;
        case QSystemTrayIcon::DoubleClick:
            // The toolkit has reported the first click already; the second one's release
            // follows the double click, as the notification area's own order goes.
            FData.Callback(TrayMouse::LeftButtonDblClk, at.x(), at.y());
            FData.Callback(TrayMouse::LeftButtonUp, at.x(), at.y());
            break;
        case QSystemTrayIcon::Context:
            FData.Callback(TrayMouse::RightButtonUp, at.x(), at.y());
            break;
        default:
            FData.Callback(TrayMouse::Other, at.x(), at.y());
            break;
        }
    }

    QObject FContext;
    QDBusServiceWatcher FWatch;
    bool FBus = false;
    bool FWatcherUp = false;
    bool FAdded = false;
    NotifyIconData FData;
    std::unique_ptr<SniItem> FSni;
    std::unique_ptr<QSystemTrayIcon> FXEmbed;
    std::unique_ptr<shell::SingleInstance> FInstance;
};

} // namespace

std::unique_ptr<TrayPlatform> CreateDesktopTrayPlatform() {
    return std::make_unique<DesktopTrayPlatform>();
}

} // namespace tray
