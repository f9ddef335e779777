// What the tray icon component needs of the desktop: the notification area's add, modify and
// delete, the task-bar entry, a message posted to itself, and the single-copy check. Tests put
// a recording fake in its place; the program uses the desktop's own (DesktopTrayPlatform).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vcl {
class TIcon;
class TPopupMenu;
} // namespace vcl

namespace tray {

// What the notification area reports about the icon, with the pointer in screen pixels.
enum class TrayMouse {
    LeftButtonUp,
    LeftButtonDblClk,
    RightButtonUp,
    // A host that opens the exported menu itself (StatusNotifierItem) opened it.
    MenuOpened,
    Other
};

// The icon's record, filled before every add and modify.
struct NotifyIconData {
    // The component's own icon as it is at that moment; empty shows no picture.
    const vcl::TIcon* Icon = nullptr;
    // At most 62 characters.
    std::string Tip;
    // Hosts that draw the menu themselves get it exported; others ask through RightButtonUp.
    vcl::TPopupMenu* Menu = nullptr;
    // The icon's callback (the component's hidden window).
    std::function<void(TrayMouse message, int x, int y)> Callback;
};

class TrayPlatform {
public:
    virtual ~TrayPlatform() = default;

    // The notification area's three operations; false when it refused.
    virtual bool Add(const NotifyIconData& data) = 0;
    virtual bool Modify(const NotifyIconData& data) = 0;
    virtual bool Delete(const NotifyIconData& data) = 0;
    // True while the desktop has a notification area to show the icon in.
    virtual bool AreaPresent() const = 0;

    // Shows (true) or hides (false) the application's task-bar entry.
    virtual void ShowApp(bool show) = 0;
    // Runs `message` once the event loop is back, unless the platform is gone by then.
    virtual void Post(std::function<void()> message) = 0;

    // Claims `id` for this process. Returns false when another running copy holds it.
    // `onMessage` runs each time a later copy broadcasts the id.
    virtual bool ClaimName(const std::string& id, std::function<void()> onMessage) = 0;
    // Tells the copy that holds `id` that another one started.
    virtual void Broadcast(const std::string& id) = 0;
    // Gives the name up (a claim that failed or never happened is harmless).
    virtual void ReleaseName() = 0;
    // Ends this process at once, successfully.
    [[noreturn]] virtual void EndProcess() = 0;
};

// The desktop's notification area: a StatusNotifierItem when a watcher is on the session bus,
// the XEmbed system tray otherwise, following the desktop as its tray comes and goes.
std::unique_ptr<TrayPlatform> CreateDesktopTrayPlatform();

} // namespace tray
