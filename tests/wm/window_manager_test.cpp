// The player as a user meets it on a real desktop: the program itself on a private X server
// with the openbox window manager (and trayer for a notification area), read back with
// xwininfo/xprop and driven with xdotool.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop_session.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height;
}

// The four windows of the set, each as its frame on the screen.
struct WindowSet {
    ScreenRect Main, Left, Right, Strip;
    bool operator==(const WindowSet&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WindowSet& s) {
    return out << "main " << s.Main << ", left " << s.Left << ", right " << s.Right << ", strip "
               << s.Strip;
}

class WindowManagerTest : public ::testing::Test {
protected:
    static XSession& Desktop() {
        // One X server and window manager per test program; they end with it.
        static XSession* session = new XSession(true);
        return *session;
    }

    void SetUp() override {
        for (fs::path* d : {&start, &runtime}) {
            std::string pattern = (fs::temp_directory_path() / "orvanta_wm_XXXXXX").string();
            ASSERT_TRUE(::mkdtemp(pattern.data()));
            *d = pattern;
        }
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        display = Desktop().Display();
    }
    void TearDown() override {
        programs.clear();
        Desktop().StopTray();
        fs::remove_all(start);
        fs::remove_all(runtime);
    }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(start / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(start / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ChildProcess& Start() {
        ChildProcess::Options o;
        o.Dir = start.string();
        o.Env["DISPLAY"] = display;
        o.Env["QT_QPA_PLATFORM"] = "xcb";
        o.Env["SDL_AUDIODRIVER"] = "dummy";
        o.Env["XDG_RUNTIME_DIR"] = runtime.string();
        o.Env["DBUS_SESSION_BUS_ADDRESS"] = ""; // no StatusNotifierItem panel here
        programs.push_back(
            std::make_unique<ChildProcess>(std::vector<std::string>{ORVANTA_BINARY}, o));
        return *programs.back();
    }
    // Starts the program and waits until its main window is up with the window manager's frame.
    ChildProcess& StartShown() {
        ChildProcess& p = Start();
        EXPECT_TRUE(Eventually(
            [&] {
                main = MainWindow(p);
                return main && Viewable(display, *main) &&
                       Capture(display,
                               "xprop -id " + std::to_string(*main) + " _NET_FRAME_EXTENTS")
                               .find(" = ") != std::string::npos;
            },
            15s));
        return p;
    }
    // The player's window: the one with the 362 x 241 client area.
    std::optional<unsigned long> MainWindow(ChildProcess& p) {
        for (unsigned long w : WindowsOf(display, p.Pid())) {
            const std::string info = Capture(display, "xwininfo -id " + std::to_string(w));
            if (info.find("Width: 362\n") != std::string::npos &&
                info.find("Height: 241\n") != std::string::npos)
                return w;
        }
        return std::nullopt;
    }
    // The program's windows sorted by their client size.
    std::optional<WindowSet> Set(ChildProcess& p) {
        WindowSet set;
        int found = 0;
        for (unsigned long w : WindowsOf(display, p.Pid())) {
            if (!Viewable(display, w))
                continue;
            const auto r = FrameOf(display, w);
            if (!r)
                continue;
            if (main && w == *main) {
                set.Main = *r;
                ++found;
            } else if (r->Width == 125 && r->Height == 269) {
                set.Left = *r, ++found;
            } else if (r->Width == 126 && r->Height == 269) {
                set.Right = *r, ++found;
            } else if (r->Width == 620 && r->Height == 51) {
                set.Strip = *r, ++found;
            }
        }
        if (found != 4) {
            if (std::getenv("WM_DEBUG"))
                for (unsigned long w : WindowsOf(display, p.Pid()))
                    if (auto r = FrameOf(display, w))
                        std::fprintf(stderr, "win %lu %d,%d %dx%d viewable %d main %d\n", w,
                                     r->Left, r->Top, r->Width, r->Height, Viewable(display, w),
                                     main && *main == w);
            return std::nullopt;
        }
        return set;
    }
    // The companions flush around the main window's frame: left, right and below, sharing its
    // top.
    static bool Docked(const WindowSet& s) {
        const ScreenRect& m = s.Main;
        return s.Left.Left == m.Left - 125 && s.Left.Top == m.Top &&
               s.Right.Left == m.Left + m.Width && s.Right.Top == m.Top &&
               s.Strip.Left == m.Left - 125 && s.Strip.Top == m.Top + m.Height;
    }
    std::optional<WindowSet> DockedSet(ChildProcess& p) {
        std::optional<WindowSet> set;
        if (!Eventually([&] { return (set = Set(p)) && Docked(*set); }, 10s)) {
            if (set)
                ADD_FAILURE() << "not docked: " << *set;
            return std::nullopt;
        }
        return set;
    }
    bool NoneViewable(ChildProcess& p) {
        for (unsigned long w : WindowsOf(display, p.Pid())) {
            const auto r = FrameOf(display, w);
            // The tray icon itself stays; everything else goes.
            if (Viewable(display, w) && r && r->Width > 32)
                return false;
        }
        return true;
    }
    std::optional<int> Close(ChildProcess& p) { return p.Stop(SIGTERM, 10s); }
    std::string IniValue(const std::string& section) {
        const std::string ini = Read("setup.ini");
        const auto at = ini.find("[" + section + "]");
        if (at == std::string::npos)
            return {};
        const auto eq = ini.find("a=", at);
        return ini.substr(eq + 2, ini.find_first_of("\r\n", eq) - eq - 2);
    }
    void Xdo(const std::string& args) { Capture(display, "xdotool " + args); }

    // The tray menu's "Развернуть": right click on the icon, then the first item. Returns
    // whether the menu came up. A click that lands while the previous menu still holds the
    // pointer is lost, as it is for a user, who clicks again.
    bool RestoreFromTray(ChildProcess& p) {
        std::optional<ScreenRect> icon;
        if (!Eventually(
                [&] {
                    for (unsigned long w : WindowsOf(display, p.Pid()))
                        if (auto r = FrameOf(display, w);
                            r && r->Width <= 32 && r->Width > 4 && Viewable(display, w))
                            return (icon = r).has_value();
                    return false;
                },
                10s))
            return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            Xdo("mousemove " + std::to_string(icon->Left + icon->Width / 2) + " " +
                std::to_string(icon->Top + icon->Height / 2) + " click 3");
            std::optional<ScreenRect> menu;
            if (!Eventually(
                    [&] {
                        for (unsigned long w : WindowsOf(display, p.Pid()))
                            if (auto r = FrameOf(display, w);
                                r && r->Width > 60 && r->Height > 100 && r->Width != 125 &&
                                r->Width != 126 && r->Width != 620 && Viewable(display, w) &&
                                (!main || w != *main))
                                return (menu = r).has_value();
                        return false;
                    },
                    3s))
                continue;
            // The first item, a few pixels into it.
            std::this_thread::sleep_for(100ms);
            Xdo("mousemove " + std::to_string(menu->Left + 30) + " " +
                std::to_string(menu->Top + 10) + " click 1");
            return true;
        }
        return false;
    }

    fs::path start, runtime;
    std::string display;
    std::optional<unsigned long> main;
    std::vector<std::unique_ptr<ChildProcess>> programs;
};

TEST_F(WindowManagerTest, OpensAtTheStoredPlaceDockedFlushAndCloseSavesWhereTheFrameIs) {
    Write("setup.ini", "[left]\r\na=300\r\n[top]\r\na=200\r\n[visible]\r\na=1\r\nb=1\r\nc=1\r\n");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ChildProcess& p = StartShown();
        const auto set = DockedSet(p);
        ASSERT_TRUE(set);
        EXPECT_TRUE(Docked(*set)) << *set;
        EXPECT_EQ(set->Main.Left, 300);
        EXPECT_EQ(set->Main.Top, 200);
        // The window manager's frame is around the 362 x 241 client area.
        EXPECT_GT(set->Main.Width, 362);
        EXPECT_GT(set->Main.Height, 241);
        EXPECT_EQ(Close(p), 0);
        EXPECT_EQ(IniValue("left"), "300");
        EXPECT_EQ(IniValue("top"), "200");
    }
}

TEST_F(WindowManagerTest, CompanionsFollowATitleBarDragAndTheFrameSnapsToTheWorkAreaEdge) {
    Write("setup.ini", "[left]\r\na=300\r\n[top]\r\na=200\r\n[visible]\r\na=1\r\nb=1\r\nc=1\r\n");
    ChildProcess& p = StartShown();
    ASSERT_TRUE(DockedSet(p));
    // Grab the title bar and move without letting go.
    Xdo("mousemove 360 208 mousedown 1");
    for (int step = 1; step <= 5; ++step) {
        Xdo("mousemove_relative 20 8");
        std::this_thread::sleep_for(50ms);
    }
    std::optional<WindowSet> during;
    // The companions are there while the button is still down.
    ASSERT_TRUE(Eventually([&] { return (during = Set(p)) && during->Main.Left > 350; }, 10s));
    EXPECT_TRUE(DockedSet(p));
    // Towards the top left corner, then exactly to within a few pixels of it, and let go.
    for (int step = 1; step <= 8; ++step) {
        Xdo("mousemove_relative -- -45 -25");
        std::this_thread::sleep_for(30ms);
    }
    std::this_thread::sleep_for(100ms);
    const auto near = Set(p);
    ASSERT_TRUE(near);
    Xdo("mousemove_relative -- " + std::to_string(10 - near->Main.Left) + " " +
        std::to_string(6 - near->Main.Top));
    std::this_thread::sleep_for(100ms);
    const auto last = Set(p);
    ASSERT_TRUE(last);
    EXPECT_LE(std::abs(last->Main.Left), 15) << *last;
    EXPECT_LE(std::abs(last->Main.Top), 15) << *last;
    Xdo("mouseup 1");
    // The companions follow the window manager's snap on the window tick after it is seen.
    std::optional<WindowSet> after;
    EXPECT_TRUE(Eventually(
        [&] {
            return (after = Set(p)) && after->Main.Left == 0 && after->Main.Top == 0 &&
                   after->Right.Left == after->Main.Width && after->Strip.Top == after->Main.Height;
        },
        10s));
    if (after) {
        EXPECT_EQ(after->Main.Left, 0) << *after;
        EXPECT_EQ(after->Main.Top, 0) << *after;
        EXPECT_EQ(after->Right.Left, after->Main.Width);
        EXPECT_EQ(after->Strip.Top, after->Main.Height);
    }
    EXPECT_EQ(Close(p), 0);
    EXPECT_EQ(IniValue("left"), "0");
    EXPECT_EQ(IniValue("top"), "0");
}

TEST_F(WindowManagerTest, MinimiseIntoTheTrayLeavesNothingAndTheMenuRestoresAtTheSamePixels) {
    Desktop().StartTray();
    Write("setup.ini", "[left]\r\na=300\r\n[top]\r\na=200\r\n[visible]\r\na=1\r\nb=0\r\nc=1\r\n");
    ChildProcess& p = StartShown();
    std::optional<WindowSet> before;
    // The right window is not shown at start; the first restore shows all four.
    ASSERT_TRUE(Eventually([&] { return Viewable(display, *main); }, 10s));
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        Xdo("windowminimize " + std::to_string(*main));
        ASSERT_TRUE(Eventually([&] { return NoneViewable(p); }, 10s));
        if (cycle == 0) {
            // Nothing of the set is drawn any more where it was.
            EXPECT_EQ(BrightestIn(display, {175, 200, 620, 313}), 0);
        }
        ASSERT_TRUE(RestoreFromTray(p));
        std::optional<WindowSet> now;
        ASSERT_TRUE(Eventually([&] { return (now = Set(p)) && Docked(*now); }, 10s));
        if (!before)
            before = now;
        EXPECT_EQ(*now, *before);
    }
    EXPECT_EQ(before->Main.Left, 300);
    EXPECT_EQ(before->Main.Top, 200);
}

TEST_F(WindowManagerTest, WithoutATrayMinimiseTakesTheCompanionsAlongAndBringsThemBack) {
    Write("setup.ini", "[left]\r\na=300\r\n[top]\r\na=200\r\n[visible]\r\na=1\r\nb=1\r\nc=1\r\n");
    ChildProcess& p = StartShown();
    const auto before = DockedSet(p);
    ASSERT_TRUE(before);
    Xdo("windowminimize " + std::to_string(*main));
    EXPECT_TRUE(Eventually([&] { return NoneViewable(p); }, 10s));
    // Minimised, not hidden: the window manager holds it iconic, to be brought back.
    EXPECT_NE(Capture(display, "xprop -id " + std::to_string(*main) + " WM_STATE").find("Iconic"),
              std::string::npos);
    Xdo("windowactivate " + std::to_string(*main));
    std::optional<WindowSet> after;
    EXPECT_TRUE(Eventually([&] { return (after = Set(p)) && *after == *before; }, 10s));
}

TEST_F(WindowManagerTest, ASecondCopyBringsTheFirstBackAndEndsWithSuccess) {
    Desktop().StartTray();
    Write("setup.ini", "[left]\r\na=300\r\n[top]\r\na=200\r\n[visible]\r\na=1\r\nb=1\r\nc=1\r\n");
    ChildProcess& first = StartShown();
    const auto before = DockedSet(first);
    ASSERT_TRUE(before);
    Xdo("windowminimize " + std::to_string(*main));
    ASSERT_TRUE(Eventually([&] { return NoneViewable(first); }, 10s));
    const std::string ini = Read("setup.ini");

    ChildProcess& second = Start();
    EXPECT_EQ(second.Wait(15s), 0);
    std::optional<WindowSet> after;
    EXPECT_TRUE(Eventually([&] { return (after = Set(first)) && *after == *before; }, 10s));
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(Read("setup.ini"), ini); // the second copy wrote nothing

    // A copy killed outright leaves no lock behind that could stop the next start.
    first.Stop(SIGKILL, 5s);
    ChildProcess& third = StartShown();
    EXPECT_TRUE(DockedSet(third));
    EXPECT_TRUE(third.Running());
}

TEST_F(WindowManagerTest, TitleShowsUtf8AndLegacyNamesOfOneListReadably) {
    Write("names.txt", "Радио Один\r\n"
                       "\xD0\xE0\xE4\xE8\xEE \xC4\xE2\xE0\r\n"); // Windows-1251 "Радио Два"
    Write("sait.txt", "http://127.0.0.1:9/a\r\nhttp://127.0.0.1:9/b\r\n");
    ChildProcess& p = StartShown();
    std::string title;
    EXPECT_TRUE(Eventually(
        [&] {
            title = Capture(display, "xprop -id " + std::to_string(*main) + " _NET_WM_NAME");
            return title.find("Радио Один") != std::string::npos;
        },
        10s))
        << title;
    EXPECT_NE(title.find("Радио Два"), std::string::npos) << title;
    EXPECT_EQ(Close(p), 0);
}

} // namespace
} // namespace orvanta::test
