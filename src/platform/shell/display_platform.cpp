#include "platform/shell/display_platform.h"

#include <cstdlib>

namespace shell {

std::optional<std::string> QtPlatformFor(const char* waylandDisplay, const char* qpaPlatform) {
    if (qpaPlatform && *qpaPlatform)
        return std::nullopt; // the user's choice stands
    if (!waylandDisplay || !*waylandDisplay)
        return std::nullopt;
    // Wayland stays as the fallback for a session without XWayland.
    return std::string("xcb;wayland");
}

void ChooseQtPlatform() {
    if (auto platform =
            QtPlatformFor(std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM")))
        ::setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
}

} // namespace shell
