// The tray icon on a real StatusNotifierItem host: a watcher and host process on a private
// session bus reads the item and its exported menu and clicks them as a panel does.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls/tray/tray_icon.h"
#include "tray_host_fixture.h"

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class SniHostTest : public TrayHostTest {
protected:
    static void SetUpTestSuite() {
        // One bus for the whole program: the toolkit connects to the session bus once. It is
        // never stopped here; it ends with the test process.
        static SessionBus* bus = new SessionBus;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->Address().c_str(), 1);
    }

    std::unique_ptr<ChildProcess> StartHost() {
        ChildProcess::Options o;
        o.PipeStdin = true;
        o.PipeStdout = true;
        auto host = std::make_unique<ChildProcess>(std::vector<std::string>{SNI_HOST}, o);
        EXPECT_TRUE(host->WaitForLine("ready", 10s));
        return host;
    }

    // Reads the host's lines while the event loop runs, so this process can answer the host.
    std::optional<std::string> Await(ChildProcess& host, const std::string& prefix) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            application.ProcessMessages();
            while (auto line = host.ReadLine(10ms))
                if (line->rfind(prefix, 0) == 0)
                    return line;
        }
        return std::nullopt;
    }

    std::unique_ptr<TTrayIcon> MakeIcon() {
        auto icon = std::make_unique<TTrayIcon>(nullptr);
        icon->SetActive(true);
        vcl::TIcon picture;
        picture.SetPixels(2, 2, {0xFF102030, 0xFF102030, 0x80FFFFFF, 0x00000000});
        icon->SetIcon(picture);
        icon->SetToolTip("Радио — эфир");
        icon->SetPopupMenu(&menu);
        return icon;
    }

    struct RecordingMenu : vcl::TPopupMenu {
        using vcl::TPopupMenu::TPopupMenu;
        std::vector<std::string> Shown;
        void Popup(int x, int y) override {
            Shown.push_back(std::to_string(x) + "," + std::to_string(y));
        }
    } menu{nullptr};
    vcl::TMenuItem restore{nullptr}, line{nullptr}, exit{nullptr};

    void SetUp() override {
        restore.SetCaption("Развернуть");
        line.SetCaption("-");
        exit.SetCaption("Выход");
        exit.SetEnabled(false);
        for (vcl::TMenuItem* item : {&restore, &line, &exit})
            menu.Items().Add(item);
    }
};

TEST_F(SniHostTest, PanelShowsTheIconTipAndMenuAndItsClicksArrive) {
    auto host = StartHost();
    auto icon = MakeIcon();
    ASSERT_TRUE(Await(*host, "item "));
    EXPECT_TRUE(icon->Available());

    host->Write("get ToolTip\n");
    EXPECT_EQ(Await(*host, "prop ToolTip"), "prop ToolTip Радио — эфир");
    host->Write("get IconPixmap\n");
    EXPECT_EQ(Await(*host, "prop IconPixmap"), "prop IconPixmap 2x2:16");

    // The menu as the panel draws it: a clean separator, the labels in UTF-8.
    host->Write("layout\n");
    std::vector<std::string> layout;
    while (auto l = Await(*host, "")) {
        if (*l == "end")
            break;
        layout.push_back(*l);
    }
    EXPECT_EQ(layout, (std::vector<std::string>{"menu 1 standard Развернуть", "menu 2 separator ",
                                                "menu 3 standard Выход"}));

    int restored = 0, exited = 0, clicks = 0;
    restore.OnClick = [&](vcl::TObject*) { ++restored; };
    exit.OnClick = [&](vcl::TObject*) { ++exited; };
    icon->OnClick = [&](vcl::TObject*) { ++clicks; };
    host->Write("click 1\nclick 3\n");
    ASSERT_TRUE(Await(*host, "clicked 3"));
    EXPECT_TRUE(PumpUntil([&] { return restored == 1; }));
    EXPECT_EQ(exited, 0); // a disabled item does not run

    host->Write("activate 7 8\n");
    ASSERT_TRUE(Await(*host, "called Activate"));
    EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }));
    // A panel that leaves the menu to the item asks for it at the place it wants.
    host->Write("context 640 770\n");
    ASSERT_TRUE(Await(*host, "called ContextMenu"));
    EXPECT_TRUE(PumpUntil([&] { return !menu.Shown.empty(); }));
    EXPECT_EQ(menu.Shown, std::vector<std::string>{"640,770"});

    // A new tip reaches the panel.
    icon->SetToolTip("Другая станция");
    host->Write("get ToolTip\n");
    EXPECT_EQ(Await(*host, "prop ToolTip"), "prop ToolTip Другая станция");

    // Destroyed, the icon leaves the panel.
    icon.reset();
    EXPECT_TRUE(Await(*host, "gone "));
}

TEST_F(SniHostTest, APanelStartingLaterOrRestartingGetsTheIcon) {
    auto icon = MakeIcon();
    application.ProcessMessages();
    auto host = StartHost();
    ASSERT_TRUE(Await(*host, "item "));
    EXPECT_TRUE(icon->Available());
    for (int restart = 0; restart < 2; ++restart) {
        host.reset();
        host = StartHost();
        ASSERT_TRUE(Await(*host, "item ")) << "restart " << restart;
        host->Write("get ToolTip\n");
        EXPECT_EQ(Await(*host, "prop ToolTip"), "prop ToolTip Радио — эфир");
    }
    // Made inactive, it leaves; made active again, it comes back.
    icon->SetActive(false);
    EXPECT_TRUE(Await(*host, "gone "));
    icon->SetActive(true);
    EXPECT_TRUE(Await(*host, "item "));
}

} // namespace
} // namespace orvanta::test
