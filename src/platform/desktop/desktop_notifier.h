// Desktop notifications (org.freedesktop.Notifications on the session bus). Each notification
// replaces this notifier's previous one, so a run of them shows as one bubble that changes.
// Nothing waits for the notification server: without one, notifications are simply not shown.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/vcl/controls.h"

class TDesktopNotifier : public vcl::TComponent {
public:
    explicit TDesktopNotifier(vcl::TComponent* AOwner);
    ~TDesktopNotifier() override;

    const std::string& AppName() const { return FAppName; }
    void SetAppName(const std::string& value) { FAppName = value; }
    // Icon name from the icon theme, or a file URL.
    const std::string& AppIcon() const { return FAppIcon; }
    void SetAppIcon(const std::string& value) { FAppIcon = value; }
    // The desktop entry's id, without ".desktop": lets the server show the program's name and
    // honour the user's settings for it.
    const std::string& DesktopEntry() const { return FDesktopEntry; }
    void SetDesktopEntry(const std::string& value) { FDesktopEntry = value; }

    // Shows `summary` with `body` (UTF-8 plain text), without a sound. While the server has not
    // answered the previous request, only the latest text waits and goes next.
    void Notify(const std::string& summary, const std::string& body);
    // The id the server gave the notification on screen; 0 before its first answer.
    unsigned Id() const { return FId; }

private:
    struct Peer;
    struct Text {
        std::string Summary;
        std::string Body;
    };
    void SendNext();
    void Sent(std::optional<unsigned> id);

    std::unique_ptr<Peer> FPeer;
    std::string FAppName;
    std::string FAppIcon;
    std::string FDesktopEntry;
    unsigned FId = 0;
    std::optional<Text> FWaiting;
    bool FBusy = false;
    // Whether the server reads markup in bodies; asked once, before the first notification.
    std::optional<bool> FMarkup;
};
