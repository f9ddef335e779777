// The icon as a StatusNotifierItem on the session bus, with its menu exported over
// com.canonical.dbusmenu so the panel opens it where it wants. Registers with the watcher and
// again whenever a watcher (re)appears.
#pragma once

#include <memory>

#include "controls/tray/tray_platform.h"

namespace tray {

class SniItem {
public:
    // Exports the item under a name of its own; nothing is shown until a watcher takes it.
    SniItem();
    ~SniItem();
    SniItem(const SniItem&) = delete;
    SniItem& operator=(const SniItem&) = delete;

    // False when the session bus is out of reach.
    bool Exported() const;
    // New icon, tip or menu: the panel is told what changed.
    void Update(const NotifyIconData& data);
    // Asks the watcher to show the item (again).
    void RegisterWithWatcher();

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

} // namespace tray
