// The settings window with the real window set: its layout, what it takes from the main window
// and setup.ini at creation, the transparency tick, the station list edits and their save, the
// save at close with start at log-on, and its modal showing.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include "platform/vcl/core/exceptions.h"
#include "settings_fixture.h"

namespace orvanta::test {
namespace {

using vcl::TControl;

// Returns section names in the order they appear. For "[autorun]\r\na=1\r\n[alpha]" it finds '['
// at 0 and ']' at 8, takes "autorun", resumes the search from 8 and takes "alpha". Any '[' counts
// as a section start, so it only suits files whose values hold none.
std::vector<std::string> SectionOrder(const std::string& ini) {
    std::vector<std::string> sections;
    std::size_t at = 0;
    while ((at = ini.find('[', at)) != std::string::npos) {
        const std::size_t end = ini.find(']', at);
        sections.push_back(ini.substr(at + 1, end - at - 1));
        at = end;
    }
    return sections;
}

// The order is CheckBox1 to CheckBox6, the same order the cases tables and SetBoxes use. Box five
// is "АвтоPlay" in the first group, and box six is "Центр" in the second.
std::vector<bool> Boxes() {
    return {Form2->CheckBox1->Checked(), Form2->CheckBox2->Checked(), Form2->CheckBox3->Checked(),
            Form2->CheckBox4->Checked(), Form2->CheckBox5->Checked(), Form2->CheckBox6->Checked()};
}

// Sets the first v.size() boxes in Boxes' order; a shorter vector leaves the later boxes as they
// were.
void SetBoxes(const std::vector<bool>& v) {
    vcl::TCheckBox* boxes[] = {Form2->CheckBox1, Form2->CheckBox2, Form2->CheckBox3,
                               Form2->CheckBox4, Form2->CheckBox5, Form2->CheckBox6};
    for (std::size_t i = 0; i < v.size(); ++i)
        boxes[i]->SetChecked(v[i]);
}

// Closes the settings window through its close box, which saves.
void CloseBox() {
    // The window is shown first, so the close goes the same way as a close box on a visible
    // window.
    Form2->Show();
    Form2->Widget()->close();
}

using SettingsWindowTest = SettingsTest;

// The settings window is created with the window set at start, so no showing is needed to read its
// design.
TEST_F(SettingsWindowTest, WindowIsBuiltAsDesigned) {
    StartPlayer();
    EXPECT_EQ(Form2->Caption(), "Настройки");
    EXPECT_EQ(Form2->ClientWidth(), 459);
    EXPECT_EQ(Form2->ClientHeight(), 306);
    EXPECT_EQ(Form2->BorderStyle(), vcl::bsDialog);
    EXPECT_EQ(Form2->BorderIcons(), vcl::biSystemMenu);
    EXPECT_EQ(Form2->Position(), vcl::poScreenCenter);
    EXPECT_TRUE(Form2->AlphaBlend());
    EXPECT_EQ(Form2->Font().Name(), "Arial");
    EXPECT_EQ(Form2->Font().Color(), vcl::clRed);
    EXPECT_TRUE(Form2->Timer1->Enabled());
    EXPECT_EQ(Form2->Timer1->Interval(), 500u);
    EXPECT_EQ(Form2->Image1->Align(), vcl::alClient);

    // In the table, pixels is the font's pixel height. Check boxes use the system text colour,
    // while labels, bars and groups carry the window's red.
    const vcl::TColor red = vcl::clRed, black = vcl::clBlack, text = vcl::clWindowText;
    const struct {
        TControl* control;
        vcl::TWinControl* parent;
        int left, top, width, height; // width -1: fitted to the text
        const char* caption;
        int pixels;
        vcl::TColor colour;
    } table[] = {
        {Form2->ListBox1, Form2, 18, 18, 157, 73, "", 13, black},
        {Form2->ListBox2, Form2, 174, 18, 265, 73, "", 13, black},
        {Form2->ProgressBar1, Form2, 18, 94, 421, 11, "", 13, red},
        {Form2->BitBtn4, Form2, 18, 110, 75, 25, "Добавить", 11, black},
        {Form2->BitBtn1, Form2, 102, 110, 75, 25, "Сохранить", 11, black},
        {Form2->BitBtn2, Form2, 186, 110, 75, 25, "Удалить", 11, black},
        {Form2->BitBtn3, Form2, 270, 110, 79, 25, "Обновление", 11, black},
        {Form2->BitBtn5, Form2, 358, 110, 81, 25, "Каталог", 11, black},
        {Form2->GroupBox1, Form2, 18, 156, 199, 127, "Дополнительно", 13, red},
        {Form2->CheckBox1, Form2->GroupBox1, 12, 24, -1, 17, "Автозагрузка", 13, text},
        {Form2->CheckBox5, Form2->GroupBox1, 12, 42, -1, 17, "АвтоPlay", 13, text},
        {Form2->Label3, Form2->GroupBox1, 12, 64, -1, -1, "Прозрачность", 16, red},
        {Form2->ScrollBar1, Form2->GroupBox1, 12, 88, 175, 13, "", 13, red},
        {Form2->Label2, Form2->GroupBox1, 12, 100, -1, -1, "-", 19, red},
        {Form2->Label1, Form2->GroupBox1, 174, 106, -1, -1, "+", 19, red},
        {Form2->GroupBox2, Form2, 222, 156, 217, 103, "Визуализация", 13, red},
        {Form2->CheckBox2, Form2->GroupBox2, 12, 24, -1, 17, "Слево", 13, text},
        {Form2->CheckBox3, Form2->GroupBox2, 12, 42, -1, 17, "Справо", 13, text},
        {Form2->CheckBox4, Form2->GroupBox2, 12, 60, -1, 17, "Снизу", 13, text},
        {Form2->CheckBox6, Form2->GroupBox2, 12, 78, -1, 17, "Центр", 13, text},
    };
    // A slack of 2 lets a control reach up to two pixels past the bottom of its parent's client
    // area; the right edge gets no slack.
    for (const auto& c : table) {
        SCOPED_TRACE(c.control->Name());
        ExpectPlaced(c.control, c.parent, c.left, c.top, c.width, c.height, /*slack=*/2);
        EXPECT_EQ(c.control->Caption(), c.caption);
        EXPECT_EQ(c.control->Font().Name(), "Arial");
        EXPECT_EQ(c.control->Font().PixelHeight(), c.pixels);
        EXPECT_TRUE(c.control->Font().Style() & vcl::fsBold);
        EXPECT_EQ(c.control->Font().Color(), c.colour);
    }
    EXPECT_EQ(Form2->ListBox1->Color(), vcl::clInfoBk);
    EXPECT_EQ(Form2->ListBox2->Color(), vcl::clInfoBk);
    EXPECT_EQ(Form2->ScrollBar1->Min(), 0);
    EXPECT_EQ(Form2->ScrollBar1->Max(), 150);
    EXPECT_EQ(Form2->ScrollBar1->PageSize(), 0);
    // The place right of "Обновление" holds the catalog's button only.
    for (int i = 0; i < Form2->ControlCount(); ++i) {
        const TControl* c = Form2->Controls(i);
        if (c == Form2->Image1 || c == Form2->BitBtn5)
            continue;
        // This is a rectangle overlap against BitBtn5's box at 358,110, 75 by 25. BitBtn3 spans
        // 270 to 349, which is not past 358, so it passes. Image1 is skipped because alClient
        // makes it cover the whole window.
        const bool covers = c->Left() < 358 + 75 && c->Left() + c->Width() > 358 &&
                            c->Top() < 110 + 25 && c->Top() + c->Height() > 110;
        EXPECT_FALSE(covers) << c->Name();
    }
}

TEST_F(SettingsWindowTest, CreationCopiesTheMainWindowsListsAndTransparency) {
    ThreeStations();
    // The transparency value is read from setup.ini at creation, so 40 must show up as the scroll
    // bar's position.
    dir.Write("setup.ini", "[alpha]\r\na=40\r\n");
    StartPlayer();
    EXPECT_EQ(Form2->StartDir, dir.Path().string());
    EXPECT_EQ(Form2->ScrollBar1->Position(), 40);
    EXPECT_EQ(FiveLists(), FiveLists({{"Zero", server.Url("/s0.mp3")},
                                      {"One", server.Url("/s1.mp3")},
                                      {"Two", server.Url("/s2.mp3")}}));
    // Only the lists' contents are copied; no row starts selected.
    EXPECT_EQ(Form2->ListBox1->ItemIndex(), -1);
}

// The check boxes are read once, at creation, as booleans: "2" ticks one, capitals match.
TEST_F(SettingsWindowTest, CheckBoxesAreLoadedOnceAtCreation) {
    // Key to box mapping: autorun.a to box 1, visible.a/b/c/d to boxes 2, 3, 4 and 6, play.a to
    // box 5. "2", "0x1" and "-1" tick a box, while "yes" and "0" do not. "[PLAY]" is matched
    // case-blind.
    const struct {
        const char* ini;
        std::vector<bool> boxes; // CheckBox1..6
    } cases[] = {
        {"", {false, false, false, false, false, false}},
        {"[autorun]\r\na=1\r\n[visible]\r\na=2\r\nb=0\r\nc=0x1\r\nd=1\r\n[PLAY]\r\na=1\r\n",
         {true, true, false, true, true, true}},
        {"[visible]\r\na=yes\r\nb=-1\r\n[play]\r\na=0\r\n",
         {false, false, true, false, false, false}},
    };
    // Each case starts a fresh player and closes it, so the next case's creation reads its own
    // setup.ini.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        dir.Write("setup.ini", c.ini);
        StartPlayer();
        EXPECT_EQ(Boxes(), c.boxes);
        // A change made by hand while the program runs does not reach them.
        dir.Write("setup.ini", "[autorun]\r\na=1\r\n[visible]\r\na=1\r\nb=1\r\nc=1\r\nd=1\r\n"
                               "[Play]\r\na=1\r\n");
        // This shows the window through the main window's button and closes it at once with an
        // empty body. The boxes compared afterwards prove that showing does not reread the file.
        Modal(
            Form2, [] { Form1->BitBtn3->Click(); }, [] {});
        EXPECT_EQ(Boxes(), c.boxes);
        ClosePlayer();
    }
}

// Each tick gives all five windows the opacity of the scroll bar's position and the main window
// the position itself, shown or hidden, also while a modal window is open.
TEST_F(SettingsWindowTest, TransparencyReachesAllFiveWindowsWithinOneTick) {
    StartPlayer();
    // The opacities of the settings window, the main window, Form8, f1 and f2, in that order.
    auto opacities = [] {
        return std::vector<int>{Form2->AlphaBlendValue(), Form1->AlphaBlendValue(),
                                Form8->AlphaBlendValue(), f1->AlphaBlendValue(),
                                f2->AlphaBlendValue()};
    };
    // Opacity is 105 plus the position: 0 gives 105, 75 gives 180, 150 gives 255. The 600 ms wait
    // covers one 500 ms tick of Timer1 with room to spare.
    for (const auto& [position, opacity] : {std::pair{0, 105}, {150, 255}, {75, 180}}) {
        SCOPED_TRACE(position);
        Form2->ScrollBar1->SetPosition(position);
        EXPECT_TRUE(PumpUntil([&] { return opacities() == std::vector<int>(5, opacity); }, 600));
        EXPECT_EQ(Form1->ScrollBar1->Position(), position);
        // The ticks do their work while the settings window stays hidden.
        EXPECT_FALSE(Form2->Visible());
    }
    // The same while the add dialog is up modally over the shown settings window.
    bool reached = false;
    // The nested modals start inside Run. The settings window is shown by the main window's
    // button, and the add dialog by "Добавить". Position 10 must give 115 on all five windows
    // while both are up; Terminate ends the loop once both have closed.
    Run(3000, [&] {
        Modal(
            Form2, [] { Form1->BitBtn3->Click(); },
            [&] {
                Modal(
                    Form3, [] { Press(Form2->BitBtn4); },
                    [&] {
                        Form2->ScrollBar1->SetPosition(10);
                        reached =
                            PumpUntil([&] { return opacities() == std::vector<int>(5, 115); }, 600);
                    });
            });
        vcl::Application->Terminate();
    });
    EXPECT_TRUE(reached);
    // No message box may come from the ticks or the nested showing.
    EXPECT_TRUE(dialogs.Shown.empty());
}

// Picking a row in either list of the settings window selects the same row in the other.
TEST_F(SettingsWindowTest, NameAndUrlAreSelectedTogether) {
    ThreeStations();
    StartPlayer();
    UserSelects(Form2->ListBox1, 2);
    EXPECT_EQ(Form2->ListBox2->ItemIndex(), 2);
    UserSelects(Form2->ListBox2, 0);
    EXPECT_EQ(Form2->ListBox1->ItemIndex(), 0);
    // The main window's selection is its own.
    EXPECT_EQ(Form1->ListBox1->ItemIndex(), -1);
}

// The main window sits on "Two" at row 2. Deleting "One" at row 1 moves "Two" to row 1, and the
// main window's three lists follow it there.
TEST_F(SettingsWindowTest, DeleteRemovesTheStationFromAllFiveListsAndTheNextPlaysItsOwnUrl) {
    ThreeStations();
    StartPlayer();
    Form1->SelectStation(2);
    UserSelects(Form2->ListBox1, 1);
    Press(Form2->BitBtn2);
    EXPECT_EQ(FiveLists(),
              FiveLists({{"Zero", server.Url("/s0.mp3")}, {"Two", server.Url("/s2.mp3")}}));
    EXPECT_EQ(Form2->ListBox1->ItemIndex(), -1);
    EXPECT_EQ(Form2->ListBox2->ItemIndex(), -1);
    // The user's selection in the settings window is cleared by the delete, as the two -1 checks
    // above show.
    EXPECT_EQ(Selections(), std::vector<int>(3, 1)); // the main window's station followed
    // Nothing is written until "Сохранить".
    EXPECT_EQ(dir.Read("names.txt"), "Zero\r\nOne\r\nTwo\r\n");

    // This is PlayerTest's overload for the main window. Playing row 1 must request "/s2.mp3" once
    // and "/s1.mp3" never, so the URL list shifted together with the names.
    UserSelects(1);
    Press(Form1->BitBtn1);
    EXPECT_EQ(server.Requests("/s2.mp3"), 1);
    EXPECT_EQ(server.Requests("/s1.mp3"), 0);
    EXPECT_NE(Form1->CurrentStream, 0u);

    // Nothing selected: nothing happens.
    Press(Form2->BitBtn2);
    // The delete above cleared the selection, so this press finds no row and both counts stay at
    // 2.
    EXPECT_EQ(Form2->ListBox1->Count(), 2);
    EXPECT_EQ(Form1->ListBox3->Count(), 2);
    EXPECT_TRUE(dialogs.Shown.empty());
}

// The files are untouched by the delete, so a restart loads all three stations again into both
// windows.
TEST_F(SettingsWindowTest, DeleteWithoutSaveIsUndoneByTheNextStart) {
    ThreeStations();
    StartPlayer();
    UserSelects(Form2->ListBox1, 0);
    Press(Form2->BitBtn2);
    ClosePlayer();
    EXPECT_EQ(dir.Read("names.txt"), "Zero\r\nOne\r\nTwo\r\n");
    StartPlayer();
    EXPECT_EQ(Form1->ListBox1->Count(), 3);
    EXPECT_EQ(Form2->ListBox1->Count(), 3);
}

TEST_F(SettingsWindowTest, SaveWritesBothListFilesAndConfirms) {
    ThreeStations();
    // LF endings with no final line end are accepted. The save below writes each line with CR LF,
    // the last included.
    dir.Write("names.txt", "Zero\nOne\nTwo"); // any line ends; written back with CR LF
    StartPlayer();
    UserSelects(Form2->ListBox1, 1);
    Press(Form2->BitBtn2);
    Press(Form2->BitBtn1);
    EXPECT_EQ(dir.Read("names.txt"), "Zero\r\nTwo\r\n");
    EXPECT_EQ(dir.Read("sait.txt"),
              server.Url("/s0.mp3") + "\r\n" + server.Url("/s2.mp3") + "\r\n");
    // Exactly one box appears: an OK-only confirmation with no icon flag, owned by the settings
    // window.
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Сохранено");
    EXPECT_EQ(dialogs.Shown[0].Caption, "Информация");
    EXPECT_EQ(dialogs.Shown[0].Buttons(), vcl::MB_OK);
    EXPECT_EQ(dialogs.Shown[0].Icon(), 0u);
    EXPECT_EQ(dialogs.Shown[0].Owner, Form2->Handle());
    // Deleting everything saves an empty pair.
    for (int i = 0; i < 2; ++i) {
        UserSelects(Form2->ListBox1, 0);
        Press(Form2->BitBtn2);
    }
    Press(Form2->BitBtn1);
    // Saving an empty list leaves both files present with zero bytes rather than removing them.
    EXPECT_EQ(fs::file_size(dir.Path() / "names.txt"), 0u);
    EXPECT_EQ(fs::file_size(dir.Path() / "sait.txt"), 0u);
}

// A list file that cannot be replaced is reported with its full path; neither file changes, so
// names never pair with the URLs of another save.
TEST_F(SettingsWindowTest, SaveThatCannotWriteReportsAndKeepsBothFiles) {
    // Each case refuses one target after start and delete, so loading is unaffected and only the
    // save meets the refusal. The failing field names the file the message must cite.
    const struct {
        const char* label;
        std::function<void(TempCurrentDir&)> refuse;
        const char* failing;
    } cases[] = {
        {"read-only folder", [](TempCurrentDir& d) { ::chmod(d.Path().c_str(), 0555); },
         "names.txt"},
        {"read-only names.txt",
         [](TempCurrentDir& d) { ::chmod(d.Full("names.txt").c_str(), 0444); }, "names.txt"},
        {"read-only sait.txt", [](TempCurrentDir& d) { ::chmod(d.Full("sait.txt").c_str(), 0444); },
         "sait.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh folder per case; the expected message cites own.Full paths, so the save writes
        // here.
        TempCurrentDir own;
        ::chmod(own.Path().c_str(), 0777);
        own.Write("names.txt", "A\r\nB\r\n");
        own.Write("sait.txt", "a\r\nb\r\n");
        // Writable by the unprivileged user the save runs as, until refused.
        ::chmod(own.Full("names.txt").c_str(), 0666);
        ::chmod(own.Full("sait.txt").c_str(), 0666);
        dialogs.Shown.clear();
        StartPlayer();
        UserSelects(Form2->ListBox1, 0);
        Press(Form2->BitBtn2);
        // The refusal is applied after start and delete, so the lists loaded normally.
        c.refuse(own);
        {
            // The press runs under this object's scope, so the save is made as the unprivileged
            // user. The modes set by refuse apply only to that user.
            AsUnprivilegedUser user;
            Press(Form2->BitBtn1);
        }
        ::chmod(own.Path().c_str(), 0777);
        ASSERT_EQ(dialogs.Shown.size(), 1u);
        const std::string expected = "Cannot create file \"" + own.Full(c.failing) + "\".";
        // rfind with position 0 succeeds only at the start, so the text must begin with the
        // expected sentence; more may follow.
        EXPECT_EQ(dialogs.Shown[0].Text.rfind(expected, 0), 0u) << dialogs.Shown[0].Text;
        EXPECT_EQ(dialogs.Shown[0].Caption, "Orvanta");
        EXPECT_EQ(dialogs.Shown[0].Icon(), vcl::MB_ICONERROR);
        EXPECT_EQ(own.Read("names.txt"), "A\r\nB\r\n");
        EXPECT_EQ(own.Read("sait.txt"), "a\r\nb\r\n");
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(own.Path()))
            entries.push_back(e.path().filename().string());
        std::sort(entries.begin(), entries.end());
        // Exactly the two list files remain: the failed save leaves no other file in the folder.
        EXPECT_EQ(entries, (std::vector<std::string>{"names.txt", "sait.txt"}));
        ClosePlayer();
    }
}

TEST_F(SettingsWindowTest, CloseSavesTheChoicesInOrderAndRegistersTheStart) {
    StartPlayer();
    // Given the mapping in CheckBoxesAreLoadedOnceAtCreation, these values must be written as
    // autorun a=1, visible a=1 b=0 c=1 d=0, play a=1.
    SetBoxes({true, true, false, true, true, false});
    Form2->ScrollBar1->SetPosition(40);
    CloseBox();
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(dialogs.Shown.empty());
    const std::string ini = dir.Read("setup.ini");
    // The sections are written in the order autorun, alpha, visible, play, each key with CR LF.
    EXPECT_EQ(SectionOrder(ini), (std::vector<std::string>{"autorun", "alpha", "visible", "play"}));
    EXPECT_EQ(ini,
              "[autorun]\r\na=1\r\n[alpha]\r\na=40\r\n[visible]\r\na=1\r\nb=0\r\nc=1\r\nd=0\r\n"
              "[play]\r\na=1\r\n");

    // The entry lands under the XDG_CONFIG_HOME the fixture set, so the real desktop's autostart
    // folder is never touched.
    ASSERT_TRUE(fs::exists(AutostartEntry()));
    const std::string entry = dir.Read(AutostartEntry().string());
    // Exec names the running executable and Path the start folder, so a start at log-on finds the
    // list files.
    EXPECT_NE(entry.find("\nExec=" + vcl::Application->ExeName() + "\n"), std::string::npos);
    EXPECT_NE(entry.find("\nPath=" + dir.Path().string() + "\n"), std::string::npos);

    // The next start shows the boxes as saved, and the same close leaves the entry in place.
    ClosePlayer();
    // A closing with box one still ticked must leave the existing entry in place rather than
    // remove it.
    StartPlayer();
    EXPECT_EQ(Boxes(), (std::vector<bool>{true, true, false, true, true, false}));
    CloseBox();
    EXPECT_TRUE(fs::exists(AutostartEntry()));
}

TEST_F(SettingsWindowTest, StartAtLogOnFollowsTheCheckBox) {
    // The folder holding the program's entry; each case rebuilds it.
    const fs::path folder = AutostartEntry().parent_path();
    const struct {
        const char* label;
        std::function<void()> arrange;
        bool ticked;
        bool entryAfter;
    } cases[] = {
        {"ticked", [] {}, true, true},
        {"unticked with an entry",
         [&] {
             fs::create_directories(folder);
             std::ofstream(AutostartEntry()) << "[Desktop Entry]\n";
         },
         false, false},
        {"unticked without an entry", [] {}, false, false},
        // Not writable: the choices after it are saved all the same, and nothing is reported.
        {"ticked, folder not writable",
         [&] {
             fs::create_directories(folder);
             ::chmod(folder.c_str(), 0555);
         },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ec;
        // Full rights first, so removal succeeds even after the read-only case.
        fs::permissions(folder, fs::perms::all, ec);
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
        // Another program's entry must survive every case; the close touches only its own.
        std::ofstream(folder / "other.desktop") << "[Desktop Entry]\n";
        // All stored values start at 0, so reading 1 afterwards proves the close wrote them.
        dir.Write("setup.ini", "[visible]\r\na=0\r\n[play]\r\na=0\r\n");
        // The close runs as an unprivileged user, for whom only the refused folder is closed.
        ::chmod(dir.Path().c_str(), 0777);
        ::chmod(dir.Full("setup.ini").c_str(), 0666);
        ::chmod(folder.c_str(), 0777);
        // Arranged after the modes above, so the read-only case keeps its 0555.
        c.arrange();
        StartPlayer();
        // Only box one varies; the rest are ticked so every other key must read "1".
        SetBoxes({c.ticked, true, true, true, true, true});
        Form2->ScrollBar1->SetPosition(20);
        {
            AsUnprivilegedUser user;
            CloseBox();
        }
        EXPECT_TRUE(dialogs.Shown.empty());
        EXPECT_EQ(fs::exists(AutostartEntry()), c.entryAfter);
        EXPECT_TRUE(fs::exists(folder / "other.desktop"));
        // "-" as the default marks a key that was never written.
        vcl::TIniFile ini(dir.Full("setup.ini"));
        EXPECT_EQ(ini.ReadString("autorun", "a", "-"), c.ticked ? "1" : "0");
        EXPECT_EQ(ini.ReadString("alpha", "a", "-"), "20");
        for (const char* key : {"a", "b", "c", "d"})
            EXPECT_EQ(ini.ReadString("visible", key, "-"), "1") << key;
        EXPECT_EQ(ini.ReadString("play", "a", "-"), "1");
        ClosePlayer();
    }
}

// A save at close that cannot write is silent; the window keeps what the user set.
TEST_F(SettingsWindowTest, FailedSaveAtCloseIsSilentAndKeepsTheChoices) {
    ::chmod(dir.Path().c_str(), 0777);
    // The file is made read-only only after start, so creation still reads it.
    dir.Write("setup.ini", "[visible]\r\na=0\r\n");
    StartPlayer();
    ::chmod(dir.Full("setup.ini").c_str(), 0444);
    const std::vector<bool> choice{false, true, true, false, true, true};
    SetBoxes(choice);
    {
        AsUnprivilegedUser user;
        CloseBox();
    }
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_FALSE(Form2->Visible());
    // The read-only file is left exactly as it was, and no box appears.
    EXPECT_EQ(dir.Read("setup.ini"), "[visible]\r\na=0\r\n");
    // Showing again does not reload the file, so the boxes keep the choice the failed save could
    // not store.
    Modal(
        Form2, [] { Form1->BitBtn3->Click(); }, [] {});
    EXPECT_EQ(Boxes(), choice);
}

// "Настройки" and the tray's item show the window modally; the main window's timers go on.
TEST_F(SettingsWindowTest, ButtonAndTrayShowTheWindowModallyWhileTheMainTimersTick) {
    // Two ways to show the window: the main window's "Настройки" button and tray item N5.
    const std::function<void()> triggers[] = {[] { Press(Form1->BitBtn3); },
                                              [] { Choose(Form1->N5); }};
    for (const auto& trigger : triggers) {
        StartPlayer();
        bool modal = false, ticked = false;
        Run(3000, [&] {
            // Inside the modal loop the clock is set and the main window's Label4 must show it
            // within 500 ms, so the main timers run while the window is modal.
            Modal(Form2, trigger, [&] {
                modal = Form2->Visible() && Form2->Widget()->isModal();
                clock.Set(vcl::LocalTime(7, 30, 15));
                ticked = PumpUntil([] { return Form1->Label4->Caption() == "7:30:15"; }, 500);
            });
            vcl::Application->Terminate();
        });
        EXPECT_TRUE(modal);
        EXPECT_TRUE(ticked) << Form1->Label4->Caption();
        // Modal closes the window once the body is done, so it must be hidden after Run.
        EXPECT_FALSE(Form2->Visible());
        EXPECT_TRUE(dialogs.Shown.empty());
        ClosePlayer();
    }
}

// The tray's item chosen while the window is already up brings it forward; no error.
TEST_F(SettingsWindowTest, TrayItemWhileTheWindowIsUpReportsNothing) {
    // N5 is chosen while the window is already modal; it must stay modal and show no box.
    StartPlayer();
    bool stillModal = false;
    Run(3000, [&] {
        Modal(
            Form2, [] { Press(Form1->BitBtn3); },
            [&] {
                Choose(Form1->N5);
                stillModal = Form2->Visible() && Form2->Widget()->isModal();
            });
        vcl::Application->Terminate();
    });
    EXPECT_TRUE(stillModal);
    // The streamed text is built only when the check fails, so BoxTexts().front() runs only when a
    // box exists.
    EXPECT_TRUE(dialogs.Shown.empty()) << BoxTexts().front();
}

} // namespace
} // namespace orvanta::test
