// Which window system the program asks the toolkit for.
#pragma once

#include <optional>
#include <string>

namespace shell {

// A Wayland session lets no program place its own windows, and the player's docked windows
// need exact places: under Wayland, unless the user chose a platform (QT_QPA_PLATFORM), the
// program runs on XWayland. Returns the platform to ask for, or nothing to leave the choice
// alone. Arguments are the environment's values (nullptr when unset).
std::optional<std::string> QtPlatformFor(const char* waylandDisplay, const char* qpaPlatform);

// Applies QtPlatformFor to this process's environment; call before the toolkit starts.
void ChooseQtPlatform();

} // namespace shell
