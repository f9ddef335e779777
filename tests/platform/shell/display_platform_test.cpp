/*
 * Checks QtPlatformFor, which takes the Wayland display name and the user's platform setting and
 * returns the platform list to force, or nothing to leave the choice alone.
 */
#include <gtest/gtest.h>

#include "platform/shell/display_platform.h"

namespace {

// A named Wayland display with no setting, or an empty one, gives "xcb;wayland", so X is tried
// first and Wayland is the fallback; any non-empty setting, and a missing or empty display, give
// nothing.
TEST(QtPlatform, WaylandRunsOnXWaylandUnlessTheUserChose) {
    const struct {
        const char* wayland;
        const char* qpa;
        std::optional<std::string> expected;
    } cases[] = {
        {"wayland-0", nullptr, "xcb;wayland"},
        {"wayland-0", "", "xcb;wayland"},
        {"wayland-0", "wayland", std::nullopt}, // the user's choice stands
        {"wayland-0", "offscreen", std::nullopt},
        {nullptr, nullptr, std::nullopt}, // an X session: nothing to change
        {"", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        // Null pointers print as "(unset)" so a failure can tell an unset variable from an empty
        // one.
        SCOPED_TRACE(std::string(c.wayland ? c.wayland : "(unset)") + " / " +
                     (c.qpa ? c.qpa : "(unset)"));
        EXPECT_EQ(shell::QtPlatformFor(c.wayland, c.qpa), c.expected);
    }
}

} // namespace
