// The tray icon in a real XEmbed system tray (trayer on a private X server): it is embedded,
// clicks on it arrive as events with the pointer's place, and a tray that starts later or
// restarts gets the icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controls/tray/tray_icon.h"
#include "tray_host_fixture.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class XEmbedHostTest : public TrayHostTest {
protected:
    static XSession& Desktop() {
        // The toolkit connects to one X server for the life of the process; the server ends
        // with the test process.
        static XSession* session = [] {
            auto* s = new XSession(false, 800, 600);
            ::setenv("DISPLAY", s->Display().c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            // No session bus: the system tray is the only notification area.
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            return s;
        }();
        return *session;
    }
    static void SetUpTestSuite() { Desktop(); }
    void TearDown() override { Desktop().StopTray(); }
    // The icon's own window, once the tray has taken it in: its place on the screen.
    std::optional<ScreenRect> Embedded() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (std::string(w->metaObject()->className()).find("SystemTray") == std::string::npos)
                continue;
            const std::string id = std::to_string(w->winId());
            const std::string tree = Capture(Desktop().Display(), "xwininfo -children -id " + id);
            const std::string root = Capture(Desktop().Display(), "xwininfo -root");
            // Embedded means a parent other than the root window, and mapped.
            const auto parent = tree.find("Parent window id: ");
            const auto rootId = root.find("Window id: ");
            if (parent == std::string::npos || rootId == std::string::npos)
                continue;
            std::istringstream p(tree.substr(parent + 18)), r(root.substr(rootId + 11));
            std::string parentId, rootWindow;
            p >> parentId;
            r >> rootWindow;
            if (parentId != rootWindow && Viewable(Desktop().Display(), w->winId()))
                return FrameOf(Desktop().Display(), w->winId());
        }
        return std::nullopt;
    }

    struct RecordingMenu : vcl::TPopupMenu {
        using vcl::TPopupMenu::TPopupMenu;
        std::vector<std::pair<int, int>> Shown;
        void Popup(int x, int y) override { Shown.emplace_back(x, y); }
    } menu{nullptr};

    std::unique_ptr<TTrayIcon> MakeIcon() {
        auto icon = std::make_unique<TTrayIcon>(nullptr);
        icon->SetActive(true);
        vcl::TIcon picture;
        picture.SetPixels(16, 16, std::vector<std::uint32_t>(256, 0xFFE04010));
        icon->SetIcon(picture);
        icon->SetPopupMenu(&menu);
        return icon;
    }
};

TEST_F(XEmbedHostTest, IconIsEmbeddedAndReportsClicksWithThePointer) {
    Desktop().StartTray();
    auto icon = MakeIcon();
    std::optional<ScreenRect> at;
    ASSERT_TRUE(PumpUntil([&] { return (at = Embedded()).has_value(); }));
    EXPECT_TRUE(icon->Available());

    std::vector<std::string> events;
    icon->OnClick = [&](vcl::TObject*) { events.push_back("click"); };
    icon->OnDblClick = [&](vcl::TObject*) { events.push_back("dbl"); };
    std::vector<std::pair<int, int>> rightClicks;
    icon->OnRightClick = [&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int x, int y) {
        rightClicks.emplace_back(x, y);
    };
    const int x = at->Left + at->Width / 2, y = at->Top + at->Height / 2;
    const std::string display = Desktop().Display();
    Capture(display,
            "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    EXPECT_TRUE(PumpUntil([&] { return events.size() == 1; }));
    // Well past the double-click time: a double click of its own, reported as the first
    // click, then the double click and the second release.
    std::this_thread::sleep_for(1s);
    events.clear();
    Capture(display, "xdotool click --repeat 2 --delay 60 1");
    EXPECT_TRUE(PumpUntil([&] { return events.size() >= 3; }));
    // Nothing more follows.
    Eventually(
        [&] {
            application.ProcessMessages();
            return events.size() > 3;
        },
        400ms);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "dbl", "click"}));
    // The right button opens the menu at the pointer, then reports.
    Capture(display, "xdotool click 3");
    EXPECT_TRUE(PumpUntil([&] { return rightClicks.size() == 1; }));
    ASSERT_EQ(menu.Shown.size(), 1u);
    EXPECT_EQ(menu.Shown[0], std::make_pair(x, y));
    EXPECT_EQ(rightClicks[0], std::make_pair(x, y));

    // Removed, the icon leaves the tray.
    icon->SetActive(false);
    EXPECT_TRUE(PumpUntil([&] { return !Embedded(); }));
}

TEST_F(XEmbedHostTest, ATrayStartingLaterOrRestartingGetsTheIcon) {
    auto icon = MakeIcon();
    application.ProcessMessages();
    EXPECT_FALSE(icon->Available()); // no notification area yet
    Desktop().StartTray();
    EXPECT_TRUE(PumpUntil([&] { return Embedded().has_value(); }));
    EXPECT_TRUE(icon->Available());
    Desktop().StartTray(); // stops the running tray and starts a new one
    EXPECT_TRUE(PumpUntil([&] { return Embedded().has_value(); }));
}

} // namespace
} // namespace orvanta::test
