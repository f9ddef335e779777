/*
 * Runs the tray icon component on a TrayPlatform picked at construction: the factory set through
 * SetPlatformFactory if there is one, the desktop's otherwise. Every add, modify and delete hands
 * the platform a record built fresh from the current icon, tip, menu and a callback. The callback
 * and any posted message hold a weak pointer to a flag that the destructor clears first, so a late
 * call into a dead component does nothing. Changes are sent to the platform only while Active is
 * set, and at design time ShowDesigning decides visibility instead. Loaded must run after the
 * properties are set, because it claims IDMessage and may end the process.
 */
#include "controls/tray/tray_icon.h"

#include "platform/vcl/application.h"
#include "platform/vcl/core/text.h"

using namespace vcl;

namespace {

// Counted by FirstCharacters, so multi-byte UTF-8 characters count once each.
constexpr std::size_t kTipCharacters = 62;

// A function-local static exists on first use, whatever the order of static initialisation; it
// starts out empty.
TTrayIcon::PlatformFactory& Factory() {
    static TTrayIcon::PlatformFactory factory;
    return factory;
}

// An empty factory, the default or one set back to empty, means the desktop's own platform.
std::unique_ptr<tray::TrayPlatform> NewPlatform() {
    if (Factory())
        return Factory()();
    return tray::CreateDesktopTrayPlatform();
}

// The first `count` characters: code points of valid UTF-8, otherwise single-byte characters.
std::string FirstCharacters(const std::string& text, std::size_t count) {
    // Text that is not valid UTF-8 is cut by bytes.
    if (!IsValidUtf8(text))
        return text.substr(0, count);
    std::size_t end = 0, seen = 0;
    // Each pass takes one lead byte plus its continuation bytes, so a character is never split.
    // For "héllo" with count 2 the passes end at 1 and 3, giving "hé".
    while (end < text.size() && seen < count) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        ++seen;
    }
    return text.substr(0, end);
}

} // namespace

void TTrayIcon::SetPlatformFactory(PlatformFactory factory) {
    Factory() = std::move(factory);
}

// The factory is read here only, so SetPlatformFactory affects components created after it and not
// existing ones.
TTrayIcon::TTrayIcon(TComponent* AOwner) : TTrayIcon(AOwner, NewPlatform()) {}

TTrayIcon::TTrayIcon(TComponent* AOwner, std::unique_ptr<tray::TrayPlatform> platform)
    : TComponent(AOwner), FPlatform(std::move(platform)) {
    // Hidden at once, as the component starts out.
    SetShowApp(false);
}

// The flag is cleared first, so platform callbacks arriving during or after destruction are
// dropped. The name is released only if Loaded tried to claim one.
TTrayIcon::~TTrayIcon() {
    *FAlive = false;
    if (FNameClaimed)
        FPlatform->ReleaseName();
    if ((!Designing() && FActive) || (Designing() && FShowDesigning))
        DeleteIcon();
}

// Icon points at the component's own member, so the record is only good while the component lives.
tray::NotifyIconData TTrayIcon::Record() {
    tray::NotifyIconData data;
    data.Icon = &FIcon;
    data.Tip = FToolTip;
    data.Menu = FPopupMenu;
    data.Callback = [this, alive = std::weak_ptr<bool>(FAlive)](tray::TrayMouse m, int x, int y) {
        if (auto a = alive.lock(); a && *a)
            Guarded([&] { Notify(m, x, y); });
    };
    return data;
}

void TTrayIcon::AddIcon() {
    FPlatform->Add(Record());
    if (FToolTip.empty()) {
        // The tip assigned again once the loop runs carries the icon as it is by then (an
        // owner still loading sets the picture after making the icon active).
        FPlatform->Post([this, alive = std::weak_ptr<bool>(FAlive)] {
            // The posted message may run after the component is gone, hence the flag check.
            if (auto a = alive.lock(); a && *a)
                Guarded([this] { SetToolTip(FToolTip); });
        });
    }
}

// Only FActive is checked, so at design time a shown icon gets no updates.
void TTrayIcon::ModifyIcon() {
    if (FActive)
        FPlatform->Modify(Record());
}

void TTrayIcon::DeleteIcon() {
    FPlatform->Delete(Record());
}

// At design time only the flag changes. The destructor and ShowDesigning decide what is on screen
// there.
void TTrayIcon::SetActive(bool value) {
    if (value == FActive)
        return;
    FActive = value;
    if (Designing())
        return;
    if (value)
        AddIcon();
    else
        DeleteIcon();
}

// Outside a designer this setter is ignored entirely.
void TTrayIcon::SetShowDesigning(bool value) {
    if (!Designing() || value == FShowDesigning)
        return;
    FShowDesigning = value;
    if (value)
        AddIcon();
    else
        DeleteIcon();
}

void TTrayIcon::SetIcon(const TIcon& value) {
    // Assigning the icon from itself is skipped.
    if (&value == &FIcon)
        return;
    FIcon.Assign(value);
    ModifyIcon();
}

// Every call reaches ModifyIcon, even with an unchanged text.
void TTrayIcon::SetToolTip(const std::string& value) {
    FToolTip = FirstCharacters(value, kTipCharacters);
    ModifyIcon();
}

void TTrayIcon::SetShowApp(bool value) {
    FShowApp = value;
    if (!Designing())
        FPlatform->ShowApp(value);
}

bool TTrayIcon::Available() const {
    return FActive && FPlatform->AreaPresent();
}

// FNameClaimed is set even when the claim fails; the platform treats releasing a failed claim as
// harmless. A second copy at run time broadcasts the id so the first copy's OnIDMessage fires,
// then ends and never returns. In a designer it carries on.
void TTrayIcon::Loaded() {
    if (!FIDMessage.empty()) {
        FNameClaimed = true;
        const bool first = FPlatform->ClaimName(FIDMessage, [this] {
            if (OnIDMessage)
                OnIDMessage(this);
        });
        if (!first && !Designing()) {
            FPlatform->Broadcast(FIDMessage);
            FPlatform->EndProcess();
        }
    }
    // Reached only by the copy that keeps running.
    SetShowApp(FShowApp);
}

// Other and any unlisted message are ignored.
void TTrayIcon::Notify(tray::TrayMouse message, int x, int y) {
    switch (message) {
    case tray::TrayMouse::LeftButtonUp:
        if (OnClick)
            OnClick(this);
        break;
    case tray::TrayMouse::LeftButtonDblClk:
        if (OnDblClick)
            OnDblClick(this);
        break;
    case tray::TrayMouse::RightButtonUp:
        RightClick(x, y);
        break;
    case tray::TrayMouse::MenuOpened:
        // The host shows the menu itself; the right click is reported all the same.
        if (OnRightClick)
            OnRightClick(this, mbRight, 0, x, y);
        break;
    default:
        break;
    }
}

// OnRightClick fires whether or not a menu is set, after Popup has been called.
void TTrayIcon::RightClick(int x, int y) {
    if (FPopupMenu) {
        // Events already queued (a repaint, a tick) are handled before the menu's own loop.
        if (Application)
            Application->ProcessMessages();
        FPopupMenu->Popup(x, y);
    }
    if (OnRightClick)
        OnRightClick(this, mbRight, 0, x, y);
}
