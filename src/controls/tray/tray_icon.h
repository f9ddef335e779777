// An icon in the desktop's notification area with an optional tool tip: mouse actions on it
// become events, a right-button release opens the popup menu at the pointer, the application's
// task-bar entry can be hidden, and a second copy of the program can be stopped at start-up.
// The component knows no program window; the program wires its events.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/tray/tray_platform.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/icon.h"
#include "platform/vcl/menus.h"

class TTrayIcon : public vcl::TComponent {
public:
    // On the desktop's notification area (or what SetPlatformFactory says).
    explicit TTrayIcon(vcl::TComponent* AOwner);
    TTrayIcon(vcl::TComponent* AOwner, std::unique_ptr<tray::TrayPlatform> platform);
    ~TTrayIcon() override;

    // Runs once the owner has set the properties: the single-copy check (with a non-empty
    // IDMessage), then ShowApp applied again. A second copy ends here, with status 0.
    void Loaded();

    bool Active() const { return FActive; }
    // Adds the icon to the notification area (true) or removes it (false).
    void SetActive(bool value);
    // Only has an effect while designing in a form designer.
    bool ShowDesigning() const { return FShowDesigning; }
    void SetShowDesigning(bool value);
    const vcl::TIcon& Icon() const { return FIcon; }
    // Copies the picture and shows it; handing back the component's own icon does nothing.
    void SetIcon(const vcl::TIcon& value);
    // The name shared by the copies of a program; empty disables the single-copy check.
    const std::string& IDMessage() const { return FIDMessage; }
    void SetIDMessage(const std::string& value) { FIDMessage = value; }
    bool ShowApp() const { return FShowApp; }
    // Shows or hides the application's task-bar entry, even when the value did not change.
    void SetShowApp(bool value);
    const std::string& ToolTip() const { return FToolTip; }
    // Longer texts keep their first 62 characters (not bytes).
    void SetToolTip(const std::string& value);
    vcl::TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(vcl::TPopupMenu* value) { FPopupMenu = value; }

    // True when the icon is in a notification area the desktop really has.
    bool Available() const;

    vcl::TNotifyEvent OnClick;
    vcl::TNotifyEvent OnDblClick;
    vcl::TMouseEvent OnRightClick;
    // Another copy of the program started and handed over to this one.
    vcl::TNotifyEvent OnIDMessage;

    // The icon's callback: what the notification area reports (screen coordinates).
    void Notify(tray::TrayMouse message, int x, int y);

    // Where new components get their platform; an empty function restores the desktop's.
    using PlatformFactory = std::function<std::unique_ptr<tray::TrayPlatform>()>;
    static void SetPlatformFactory(PlatformFactory factory);

private:
    bool Designing() const { return (ComponentState() & vcl::csDesigning) != 0; }
    tray::NotifyIconData Record();
    void AddIcon();
    void ModifyIcon();
    void DeleteIcon();
    void RightClick(int x, int y);

    std::unique_ptr<tray::TrayPlatform> FPlatform;
    vcl::TIcon FIcon;
    std::string FToolTip;
    bool FActive = false;
    bool FShowApp = false;
    std::string FIDMessage;
    bool FShowDesigning = false;
    vcl::TPopupMenu* FPopupMenu = nullptr;
    bool FNameClaimed = false;
    // Messages posted to this component must not outlive it.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
