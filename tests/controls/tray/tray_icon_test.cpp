// The tray icon component's contract, through a recording notification area.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/tray/tray_icon.h"
#include "platform/vcl/application.h"
#include "support/fake_tray.h"

namespace orvanta::test {
namespace {

using tray::TrayMouse;
using Ops = std::vector<std::string>;

// Each test gets its own application object and a fresh fake state; the fake platform reads and
// writes that shared state, so the test sees every call the icon made through it.
class TrayIconTest : public ::testing::Test {
protected:
    // Construction itself records a "hide-app" call (see the first test), so tests that count
    // calls clear Calls right after this.
    std::unique_ptr<TTrayIcon> Make() {
        return std::make_unique<TTrayIcon>(nullptr, std::make_unique<FakeTrayPlatform>(state));
    }
    // A square picture of one colour with side*side pixels: Picture(c) is 2x2, four pixels, and
    // Picture(c, 4) is sixteen.
    static vcl::TIcon Picture(std::uint32_t colour, int side = 2) {
        vcl::TIcon icon;
        icon.SetPixels(side, side, std::vector<std::uint32_t>(side * side, colour));
        return icon;
    }
    vcl::TApplication application;
    // Held by the fixture and copied into each FakeTrayPlatform, so it outlives every icon made in
    // a test body and still holds the calls made while an icon is destroyed.
    std::shared_ptr<FakeTrayState> state = std::make_shared<FakeTrayState>();
};

TEST_F(TrayIconTest, ActiveAddsOnceAndRemoves) {
    auto icon = Make();
    EXPECT_EQ(state->Ops(), Ops{"hide-app"}); // the task-bar entry goes at construction
    state->Calls.clear();
    // A repeated SetActive with the same value reaches the platform no more, so each pair adds
    // only one entry.
    icon->SetActive(true);
    icon->SetActive(true);
    EXPECT_EQ(state->Ops(), Ops{"add"});
    icon->SetActive(false);
    icon->SetActive(false);
    EXPECT_EQ(state->Ops(), (Ops{"add", "delete"}));
    // ShowDesigning has no effect at run time.
    icon->SetShowDesigning(true);
    EXPECT_FALSE(icon->ShowDesigning());
    EXPECT_EQ(state->Ops(), (Ops{"add", "delete"}));
}

TEST_F(TrayIconTest, ToolTipKeepsItsFirst62Characters) {
    auto icon = Make();
    std::string cyrillic70, cyrillic62;
    for (int i = 0; i < 70; ++i)
        cyrillic70 += i < 62 ? "Ж" : "я";
    for (int i = 0; i < 62; ++i)
        cyrillic62 += "Ж";
    const std::string cp1251(70, '\xC6'); // "Ж" in Windows-1251: one byte a character
    // Each case is the tip set and the ToolTip() expected: longer than 62 is cut, exactly 62 is
    // kept, single-byte Windows-1251 text is cut at 62 bytes, and empty stays empty.
    const struct {
        std::string in, out;
    } cases[] = {
        {std::string(70, 'a'), std::string(62, 'a')},
        {std::string(62, 'b'), std::string(62, 'b')},
        {cyrillic70, cyrillic62},
        {cp1251, cp1251.substr(0, 62)},
        {"", ""},
    };
    for (const auto& c : cases) {
        icon->SetToolTip(c.in);
        EXPECT_EQ(icon->ToolTip(), c.out);
    }
}

TEST_F(TrayIconTest, TipWhileInactiveMakesNoCallAndIsCarriedByTheNextAdd) {
    auto icon = Make();
    state->Calls.clear();
    icon->SetToolTip("Радио");
    icon->SetIcon(Picture(0xFF112233));
    // While inactive, both setters only store their values; nothing reaches the platform.
    EXPECT_TRUE(state->Calls.empty());
    icon->SetActive(true);
    ASSERT_EQ(state->Ops(), Ops{"add"});
    // The single add carries the stored tip and picture together.
    EXPECT_EQ(state->Calls[0].Tip, "Радио");
    EXPECT_EQ(state->Calls[0].FirstPixel, 0xFF112233u);
    // A tip present at the add needs no refresh message.
    EXPECT_TRUE(state->Posted.empty());
    icon->SetToolTip("Другое");
    EXPECT_EQ(state->Ops(), (Ops{"add", "modify"}));
    EXPECT_EQ(state->Calls.back().Tip, "Другое");
}

TEST_F(TrayIconTest, AddWithoutTipRefreshesWithThePictureSetAfterIt) {
    auto icon = Make();
    state->Calls.clear();
    icon->SetActive(true); // as an owner still loading does: active before the picture
    // The add went out with an empty picture, width 0, and, having no tip, posted one refresh
    // message.
    EXPECT_EQ(state->Calls.back().IconWidth, 0);
    ASSERT_EQ(state->Posted.size(), 1u);
    state->Calls.clear();
    vcl::TIcon picture = Picture(0xFFABCDEF, 4);
    icon->SetIcon(picture);
    // SetIcon gives the first modify and the posted refresh the second; the refresh sends the
    // picture set after the add, 4 wide, not the empty one it was posted with.
    state->RunPosted();
    EXPECT_EQ(state->Ops(), (Ops{"modify", "modify"}));
    EXPECT_EQ(state->Calls.back().IconWidth, 4);
    EXPECT_EQ(state->Calls.back().FirstPixel, 0xFFABCDEFu);
}

TEST_F(TrayIconTest, OwnIconAssignedBackMakesNoModifyAndIconIsCopied) {
    auto icon = Make();
    icon->SetActive(true);
    state->Calls.clear();
    // Its own Icon() assigned back counts as unchanged, so no modify is made.
    icon->SetIcon(icon->Icon());
    EXPECT_TRUE(state->Calls.empty());
    vcl::TIcon picture = Picture(0xFF00FF00);
    icon->SetIcon(picture);
    picture.Clear(); // the component keeps its own copy
    EXPECT_EQ(state->Ops(), Ops{"modify"});
    // Width 2 comes from Picture's default side, kept after the caller cleared its own picture.
    EXPECT_EQ(icon->Icon().Width(), 2);
}

TEST_F(TrayIconTest, ShowAppCallsTheDesktopEvenWhenUnchanged) {
    auto icon = Make();
    state->Calls.clear();
    icon->SetShowApp(false);
    icon->SetShowApp(true);
    icon->SetShowApp(true);
    // Unlike SetActive, every SetShowApp reaches the platform, the repeated true included.
    EXPECT_EQ(state->Ops(), (Ops{"hide-app", "show-app", "show-app"}));
    EXPECT_TRUE(icon->ShowApp());
}

TEST_F(TrayIconTest, MouseMessagesRaiseTheEventsInTheAreasOrder) {
    auto icon = Make();
    icon->SetActive(true);
    std::vector<std::string> events;
    icon->OnClick = [&](vcl::TObject* s) {
        EXPECT_EQ(s, icon.get());
        events.push_back("click");
    };
    icon->OnDblClick = [&](vcl::TObject*) { events.push_back("dbl"); };
    icon->OnRightClick = [&](vcl::TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x,
                             int y) {
        EXPECT_EQ(s, icon.get());
        EXPECT_EQ(b, vcl::mbRight);
        // A tray right click reports the right button with no shift keys.
        EXPECT_EQ(sh, 0u);
        events.push_back("right " + std::to_string(x) + "," + std::to_string(y));
    };
    // A double click arrives as up, double click, up.
    state->Mouse(TrayMouse::LeftButtonUp);
    state->Mouse(TrayMouse::LeftButtonDblClk);
    state->Mouse(TrayMouse::LeftButtonUp);
    // Any other mouse message raises no event.
    state->Mouse(TrayMouse::Other);
    // No menu: only the event, with the pointer's place.
    state->Mouse(TrayMouse::RightButtonUp, 1250, 780);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "dbl", "click", "right 1250,780"}));
}

TEST_F(TrayIconTest, RightClickShowsTheMenuFirstThenReports) {
    struct RecordingMenu : vcl::TPopupMenu {
        using vcl::TPopupMenu::TPopupMenu;
        std::vector<std::string>* Log = nullptr;
        void Popup(int x, int y) override {
            Log->push_back("popup " + std::to_string(x) + "," + std::to_string(y));
        }
    };
    std::vector<std::string> log;
    RecordingMenu menu(nullptr);
    menu.Log = &log;
    auto icon = Make();
    icon->SetActive(true);
    // Neither menu nor event: nothing happens.
    state->Mouse(TrayMouse::RightButtonUp, 5, 6);
    EXPECT_TRUE(log.empty());
    icon->SetPopupMenu(&menu);
    // With a menu but no handler, only the menu pops up at the pointer; once a handler is set, the
    // popup comes first and the event follows at the same place.
    state->Mouse(TrayMouse::RightButtonUp, 10, 20);
    icon->OnRightClick = [&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int x, int y) {
        log.push_back("event " + std::to_string(x) + "," + std::to_string(y));
    };
    state->Mouse(TrayMouse::RightButtonUp, 30, 40);
    EXPECT_EQ(log, (std::vector<std::string>{"popup 10,20", "popup 30,40", "event 30,40"}));
}

TEST_F(TrayIconTest, DestroyRemovesAnActiveIconOnly) {
    {
        auto icon = Make();
        icon->SetActive(true);
        // Cleared inside the scope so the list holds only what the destructor did.
        state->Calls.clear();
    }
    EXPECT_EQ(state->Ops(), Ops{"delete"});
    state->Calls.clear();
    {
        auto icon = Make();
        // Never made active, so destruction sends nothing.
        state->Calls.clear();
    }
    EXPECT_TRUE(state->Calls.empty());
}

TEST_F(TrayIconTest, AMessageArrivingAfterDestructionDoesNothing) {
    std::function<void(TrayMouse, int, int)> callback;
    {
        auto icon = Make();
        icon->OnClick = [](vcl::TObject*) { FAIL() << "event after destruction"; };
        icon->SetActive(true);
        // The platform's callback is kept past the icon's life; calling it and running posted
        // messages afterwards must raise nothing.
        callback = state->Last.Callback;
    }
    callback(TrayMouse::LeftButtonUp, 0, 0);
    state->RunPosted();
}

TEST_F(TrayIconTest, SecondCopyHandsOverAndEnds) {
    auto first = Make();
    int handedOver = 0;
    first->OnIDMessage = [&](vcl::TObject*) { ++handedOver; };
    // The first copy with this name finds no other at Loaded, so no hand-over happens.
    first->SetIDMessage("Orvanta");
    first->Loaded();
    EXPECT_EQ(handedOver, 0);

    auto second = Make();
    second->SetIDMessage("Orvanta");
    state->Calls.clear();
    // A second copy with the same name broadcasts once, the first copy's OnIDMessage runs, and
    // Loaded ends the second by throwing ProcessEnded.
    EXPECT_THROW(second->Loaded(), ProcessEnded);
    EXPECT_EQ(state->Ops(), Ops{"broadcast"});
    EXPECT_EQ(handedOver, 1);

    // Another name, or none at all, is not stopped; ShowApp is applied again.
    for (const char* id : {"Other", ""}) {
        auto third = Make();
        third->SetIDMessage(id);
        state->Calls.clear();
        EXPECT_NO_THROW(third->Loaded());
        EXPECT_EQ(state->Ops(), Ops{"hide-app"});
    }
    // Once the first copy is gone, the next start runs.
    first.reset();
    auto later = Make();
    later->SetIDMessage("Orvanta");
    EXPECT_NO_THROW(later->Loaded());
}

TEST_F(TrayIconTest, AvailableNeedsAnActiveIconAndAnArea) {
    auto icon = Make();
    EXPECT_FALSE(icon->Available());
    icon->SetActive(true);
    EXPECT_TRUE(icon->Available());
    // The area going away makes the icon unavailable even though it stays active.
    state->AreaPresent = false;
    EXPECT_FALSE(icon->Available());
}

} // namespace
} // namespace orvanta::test
