// What appears when the main window is shown: the companions as their flags say, the stored
// station selected in all three lists, autoplay; and hiding and restoring the window set.
#include <gtest/gtest.h>

#include "player_fixture.h"
#include "stream_server.h"

namespace orvanta::test {
namespace {

// The result is read by position: main window, f1, f2, Form8, Form2, Form3. Every six-value vector
// below follows this order, and the last two are expected false throughout.
std::vector<bool> Shown() {
    return {Form1->Visible(), f1->Visible(),    f2->Visible(),
            Form8->Visible(), Form2->Visible(), Form3->Visible()};
}

class VisibilityTest : public PlayerTest {
protected:
    // Both paths serve the same tone, so which station played is told only by the request count on
    // each path.
    void SetUp() override {
        PlayerTest::SetUp();
        const Route tone = FixtureStation("tone_1k_stereo.mp3");
        server.Add("/s0.mp3", tone);
        server.Add("/s1.mp3", tone);
    }
    void TwoStations() {
        // Row 0 maps to /s0.mp3 and row 1 to /s1.mp3, so a request count on a path shows which row
        // was played.
        WriteStations({{"Zero", server.Url("/s0.mp3")}, {"One", server.Url("/s1.mp3")}});
    }
    // The frame's minimise box, as the window system reports it.
    static void MinimiseBox() {
        // OR-ing in WindowMinimized keeps the window's other state flags while adding the
        // minimised one.
        Form1->Widget()->setWindowState(Form1->Widget()->windowState() | Qt::WindowMinimized);
        // The form answers the minimise box once the window system's event has been handled.
        vcl::Application->ProcessMessages();
    }

    StreamServer server;
};

// An absent setup.ini shows no companions. Section and key names match in any letter case, as
// [VISIBLE] with A=1 shows. Only the exact value 1 shows a companion: in the last case 2, 01 and
// yes show none.
TEST_F(VisibilityTest, CompanionsAppearOnlyForFlagsThatReadOne) {
    const struct {
        const char* ini;
        bool left, right, strip;
    } cases[] = {
        {"", false, false, false},
        {"[visible]\r\na=1\r\nb=0\r\nc=1\r\n", true, false, true},
        {"[visible]\r\na=0\r\nb=1\r\nc=0\r\n", false, true, false},
        {"[VISIBLE]\r\nA=1\r\nB=1\r\nC=1\r\n", true, true, true},
        // True for the settings window's check boxes, but not "1" for the main window.
        {"[visible]\r\na=2\r\nb=01\r\nc=yes\r\n", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        dir.Write("setup.ini", c.ini);
        StartPlayer();
        // Run(200) lets the window set be shown before it is checked.
        Run(200);
        EXPECT_EQ(Shown(), (std::vector<bool>{true, c.left, c.right, c.strip, false, false}));
        EXPECT_TRUE(dialogs.Shown.empty());
        ClosePlayer();
    }
}

// Only a and c are 1, yet the restore through N1 shows all four, so restore ignores the start-up
// flags. Minimising hides all six, and after N2 and Terminate all six are hidden again.
TEST_F(VisibilityTest, MinimiseHidesAllFourAndRestoreShowsAllFour) {
    dir.Write("setup.ini", "[visible]\r\na=1\r\nb=0\r\nc=1\r\n");
    StartPlayer();
    std::vector<bool> minimised, restored;
    Run(3000, [&] {
        MinimiseBox();
        minimised = Shown();
        Form1->N1->Click();
        restored = Shown();
        Form1->N2->Click();
        application->Terminate();
    });
    EXPECT_EQ(minimised, (std::vector<bool>{false, false, false, false, false, false}));
    EXPECT_EQ(restored, (std::vector<bool>{true, true, true, true, false, false}));
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false, false, false}));
    // Hidden, not minimised: a restore brings the window back as it was.
    Form1->N1->Click();
    EXPECT_FALSE(Form1->Widget()->windowState() & Qt::WindowMinimized);
}

TEST_F(VisibilityTest, WithoutANotificationAreaMinimiseTakesTheCompanionsAlong) {
    // With no notification area, minimising leaves only the main window visible, and the
    // companions are hidden with it.
    tray->AreaPresent = false;
    dir.Write("setup.ini", "[visible]\r\na=1\r\nb=0\r\nc=1\r\n");
    StartPlayer();
    std::vector<bool> minimised, restored;
    Run(3000, [&] {
        MinimiseBox();
        minimised = Shown();
        // Brought back from the task bar: the companions that went with it come back.
        Form1->Widget()->setWindowState(Qt::WindowNoState);
        vcl::Application->ProcessMessages();
        restored = Shown();
        application->Terminate();
    });
    // Nothing would bring a hidden set back, so the main window stays reachable, minimised.
    EXPECT_EQ(minimised, (std::vector<bool>{true, false, false, false, false, false}));
    // Only those shown at start-up (f1 and Form8) come back, not f2, unlike the restore through
    // N1, which shows all four.
    EXPECT_EQ(restored, (std::vector<bool>{true, true, false, true, false, false}));
    // After the restore the form reports wsNormal, so it followed the window system's state
    // change.
    EXPECT_EQ(Form1->WindowState(), vcl::wsNormal);
}

TEST_F(VisibilityTest, TrayRightClickOpensTheWindowSetMenuAndClicksDoNothing) {
    StartPlayer();
    // The window-set menu is the tray icon's popup menu. The left-button events below must leave
    // every window as it was.
    EXPECT_EQ(Form1->TrayIcon1->PopupMenu(), Form1->PopupMenu1);
    EXPECT_TRUE(Form1->TrayIcon1->Active());
    const std::vector<bool> before = Shown();
    tray->Mouse(tray::TrayMouse::LeftButtonUp);
    tray->Mouse(tray::TrayMouse::LeftButtonDblClk);
    tray->Mouse(tray::TrayMouse::LeftButtonUp);
    EXPECT_EQ(Shown(), before);
}

// With no stored value row 0 is selected, and 3 selects row 3. The value 7, past the last of five
// rows, and -1 both leave all three lists unselected.
TEST_F(VisibilityTest, StoredStationIsSelectedInAllThreeLists) {
    WriteStations({{"A", "u0"}, {"B", "u1"}, {"C", "u2"}, {"D", "u3"}, {"E", "u4"}});
    const struct {
        const char* ini;
        int expected;
    } cases[] = {
        {"", 0},
        {"[radio]\r\na=3\r\n", 3},
        {"[radio]\r\na=7\r\n", -1},
        {"[radio]\r\na=-1\r\n", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        dir.Write("setup.ini", c.ini);
        StartPlayer();
        Run(100);
        EXPECT_EQ(Selections(), std::vector<int>(3, c.expected));
        // Without a [Play] section no stream is opened, so CurrentStream stays 0.
        EXPECT_EQ(Form1->CurrentStream, 0u); // no autoplay
        ClosePlayer();
    }
}

// The section name matches in any case, and only a=1 plays. Playing is checked three ways: one new
// request on /s1.mp3 for the stored row 1, a nonzero CurrentStream and Timer4 enabled.
TEST_F(VisibilityTest, AutoplaySwitchesTheStoredStationOnWhenShown) {
    const struct {
        const char* ini;
        bool plays;
    } cases[] = {
        {"[radio]\r\na=1\r\n[PLAY]\r\na=1\r\n", true},
        {"[radio]\r\na=1\r\n[play]\r\na=1\r\n", true},
        {"[radio]\r\na=1\r\n[Play]\r\na=2\r\n", false},
        {"[radio]\r\na=1\r\n[Play]\r\na=0\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        TwoStations();
        // The server lives through all the cases, so its counts add up; each case compares against
        // the count read just before it starts.
        const int before = server.Requests("/s1.mp3");
        dir.Write("setup.ini", c.ini);
        StartPlayer();
        Run(100);
        EXPECT_EQ(server.Requests("/s1.mp3"), before + (c.plays ? 1 : 0));
        EXPECT_EQ(Form1->CurrentStream != 0, c.plays);
        EXPECT_EQ(Form1->Timer4->Enabled(), c.plays);
        EXPECT_TRUE(dialogs.Shown.empty());
        ClosePlayer();
    }
}

TEST_F(VisibilityTest, AutoplayWithAnEmptyListReportsWhileTheWindowStillShows) {
    dir.Write("setup.ini", "[Play]\r\na=1\r\n");
    StartPlayer();
    Run(100);
    // With no stations, the stored row cannot be selected, and the switch-on reports this with the
    // -1 that an empty list has as its selection.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"List index out of bounds (-1)"});
    EXPECT_TRUE(Form1->Visible());
}

// The failed switch-on is reported; the restore still brings back the whole window set.
TEST_F(VisibilityTest, RestoreWithAFailingAutoplayStillShowsAllFour) {
    dir.Write("setup.ini", "[Play]\r\na=1\r\n");
    StartPlayer();
    std::vector<bool> restored;
    Run(3000, [&] {
        MinimiseBox();
        Choose(Form1->N1);
        restored = Shown();
        application->Terminate();
    });
    // One box comes from the start-up autoplay and one from the restore, which switches on again.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"List index out of bounds (-1)",
                                                    "List index out of bounds (-1)"}));
    EXPECT_EQ(restored, (std::vector<bool>{true, true, true, true, false, false}));
}

// The stored row 0 plays at start-up and again on restore, which gives two requests on /s0.mp3.
// The user's choice of row 1 selects it but plays nothing and does not replace the stored row, so
// /s1.mp3 is never requested.
TEST_F(VisibilityTest, RestoreSelectsTheStoredStationAgainAndPlaysIt) {
    TwoStations();
    dir.Write("setup.ini", "[radio]\r\na=0\r\n[Play]\r\na=1\r\n");
    StartPlayer();
    std::vector<int> afterUser, afterRestore;
    Run(3000, [&] {
        UserSelects(1);
        afterUser = Selections();
        MinimiseBox();
        Form1->N1->Click();
        afterRestore = Selections();
        application->Terminate();
    });
    EXPECT_EQ(afterUser, std::vector<int>(3, 1));
    EXPECT_EQ(afterRestore, std::vector<int>(3, 0));
    EXPECT_EQ(server.Requests("/s0.mp3"), 2);
    EXPECT_EQ(server.Requests("/s1.mp3"), 0);
    EXPECT_TRUE(dialogs.Shown.empty());
}

} // namespace
} // namespace orvanta::test
