// The add-station dialog with the real window set: its layout and keyboard use, what an add does
// to the five lists, the texts kept as typed (line breaks aside), and the added station playing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "settings_fixture.h"

namespace orvanta::test {
namespace {

class AddStationTest : public SettingsTest {
protected:
    // Types into the dialog's fields and presses "Добавить", as the user does.
    static void Add(const std::string& name, const std::string& url) {
        Form3->Edit1->SetText(name);
        Form3->Edit2->SetText(url);
        Press(Form3->BitBtn1);
    }
};

TEST_F(AddStationTest, DialogIsBuiltAsDesigned) {
    StartPlayer();
    EXPECT_EQ(Form3->BorderStyle(), vcl::bsNone);
    EXPECT_EQ(Form3->ClientWidth(), 237);
    EXPECT_EQ(Form3->ClientHeight(), 158);
    EXPECT_EQ(Form3->Position(), vcl::poScreenCenter);
    EXPECT_EQ(Form3->Font().Name(), "MS Sans Serif");
    EXPECT_EQ(Form3->Font().PixelHeight(), 11);
    EXPECT_EQ(Form3->Image1->Align(), vcl::alClient);
    const struct {
        vcl::TControl* control;
        int left, top, width, height; // -1: fitted to the text
        const char* caption;
        const char* font;
        int pixels;
        bool bold;
    } table[] = {
        {Form3->Label1, 18, 18, -1, -1, "Имя радио", "Arial", 13, true},
        {Form3->Edit1, 18, 36, 199, 24, "", "Arial", 13, true},
        {Form3->Label2, 18, 60, -1, -1, "Ссылка", "Arial", 13, true},
        {Form3->Edit2, 18, 78, 199, 24, "", "Arial", 13, true},
        {Form3->BitBtn1, 24, 114, 75, 25, "Добавить", "MS Sans Serif", 11, false},
        {Form3->BitBtn2, 138, 114, 75, 25, "Закрыть", "MS Sans Serif", 11, false},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.control->Name());
        ExpectPlaced(c.control, Form3, c.left, c.top, c.width, c.height);
        EXPECT_EQ(c.control->Caption(), c.caption);
        EXPECT_EQ(c.control->Font().Name(), c.font);
        EXPECT_EQ(c.control->Font().PixelHeight(), c.pixels);
        EXPECT_EQ((c.control->Font().Style() & vcl::fsBold) != 0, c.bold);
    }
    EXPECT_EQ(Form3->Edit1->MaxLength(), 0);
    EXPECT_EQ(Form3->Edit2->MaxLength(), 0);
    EXPECT_FALSE(Form3->BitBtn1->Default());
    EXPECT_FALSE(Form3->BitBtn2->Default());
}

TEST_F(AddStationTest, AnEmptyFieldAddsNothing) {
    ThreeStations();
    StartPlayer();
    const auto before = FiveLists();
    const struct {
        const char* name;
        const char* url;
    } cases[] = {{"", "http://127.0.0.1:9/x"},
                 {"Name", ""},
                 {"", ""},
                 {"\r\n", "http://x/"},
                 {"Name", "\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.url);
        Add(c.name, c.url);
        EXPECT_EQ(FiveLists(), before);
        EXPECT_TRUE(dialogs.Shown.empty());
    }
}

TEST_F(AddStationTest, AddAppendsToAllFiveListsAndConfirmsEveryTime) {
    ThreeStations();
    StartPlayer();
    Form1->SelectStation(1);
    // A single space is a name; the texts are kept as typed; twice is twice.
    Add(" ", " http://127.0.0.1:9/Spaced Out ");
    Add(" ", " http://127.0.0.1:9/Spaced Out ");
    EXPECT_EQ(FiveLists(), FiveLists({{"Zero", server.Url("/s0.mp3")},
                                      {"One", server.Url("/s1.mp3")},
                                      {"Two", server.Url("/s2.mp3")},
                                      {" ", " http://127.0.0.1:9/Spaced Out "},
                                      {" ", " http://127.0.0.1:9/Spaced Out "}}));
    EXPECT_EQ(Selections(), std::vector<int>(3, 1));
    ASSERT_EQ(dialogs.Shown.size(), 2u);
    for (const vcl::MessageBoxRequest& box : dialogs.Shown) {
        EXPECT_EQ(box.Text, "Добавлено!");
        EXPECT_EQ(box.Caption, "Information");
        EXPECT_EQ(box.Buttons(), vcl::MB_OKCANCEL);
        EXPECT_EQ(box.Icon(), vcl::MB_ICONINFORMATION);
    }
    // Cancel only closes the message as well.
    dialogs.Answer = vcl::IDCANCEL;
    Add("Cancelled", "http://x/");
    EXPECT_EQ(Form1->ListBox1->Count(), 6);
    // The fields keep their text.
    EXPECT_EQ(Form3->Edit1->Text(), "Cancelled");
    EXPECT_EQ(Form3->Edit2->Text(), "http://x/");
}

// A line break or NUL would split the entry in the list files and pair every later name with
// another station's URL.
TEST_F(AddStationTest, LineBreaksAndNulAreLeftOutAndTheSavedPairStaysAligned) {
    StartPlayer();
    Add(std::string("Ra\r\ndio\0X", 10), "http://127.0.0.1:9/a\n");
    Add("Second", "http://127.0.0.1:9/b");
    EXPECT_EQ(FiveLists(),
              FiveLists({{"RadioX", "http://127.0.0.1:9/a"}, {"Second", "http://127.0.0.1:9/b"}}));
    Press(Form2->BitBtn1);
    ClosePlayer();
    StartPlayer();
    EXPECT_EQ(FiveLists(),
              FiveLists({{"RadioX", "http://127.0.0.1:9/a"}, {"Second", "http://127.0.0.1:9/b"}}));
}

TEST_F(AddStationTest, AddedStationPlaysItsTypedUrlAndIsGoneAfterARestartWithoutSave) {
    ThreeStations();
    StartPlayer();
    Add("Typed", server.Url("/typed.mp3"));
    ASSERT_EQ(Form1->ListBox1->Count(), 4);
    UserSelects(3);
    Press(Form1->BitBtn1);
    EXPECT_EQ(server.Requests("/typed.mp3"), 1);
    EXPECT_NE(Form1->CurrentStream, 0u);
    ClosePlayer();
    StartPlayer();
    EXPECT_EQ(Form1->ListBox1->Count(), 3);
}

// Without a frame the dialog is used by keyboard alone: it takes the focus in its first field,
// Tab walks the fields and buttons, Space presses a button; Enter and Escape do nothing.
TEST_F(AddStationTest, KeyboardReachesEveryFieldWhileEnterAndEscapeDoNothing) {
    StartPlayer();
    std::vector<QWidget*> walk;
    bool openAfterKeys = false;
    std::size_t countAfterKeys = 99;
    auto key = [](int code, const QString& text = {}) {
        QWidget* target = Form3->Widget()->focusWidget();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    };
    Run(3000, [&] {
        Modal(
            Form3, [] { Form3->ShowModal(); },
            [&] {
                walk.push_back(Form3->Widget()->focusWidget());
                for (int i = 0; i < 4; ++i) {
                    key(Qt::Key_Tab);
                    walk.push_back(Form3->Widget()->focusWidget());
                }
                Form3->Edit1->SetText("Name");
                Form3->Edit2->SetText("http://x/");
                for (int i = 0; i < 3; ++i) { // Edit1 .. Edit2 .. BitBtn1 .. BitBtn2
                    key(Qt::Key_Return);
                    key(Qt::Key_Enter);
                    key(Qt::Key_Escape);
                    key(Qt::Key_Tab);
                }
                openAfterKeys = Form3->Visible();
                countAfterKeys = Form1->ListBox1->Items().Count();
                key(Qt::Key_Space, " "); // on "Закрыть"
            });
        vcl::Application->Terminate();
    });
    EXPECT_EQ(walk, (std::vector<QWidget*>{Form3->Edit1->Widget(), Form3->Edit2->Widget(),
                                           Form3->BitBtn1->Widget(), Form3->BitBtn2->Widget(),
                                           Form3->Edit1->Widget()}));
    EXPECT_TRUE(openAfterKeys);
    EXPECT_EQ(countAfterKeys, 0u);
    EXPECT_FALSE(Form3->Visible());
    EXPECT_TRUE(dialogs.Shown.empty());
}

} // namespace
} // namespace orvanta::test
