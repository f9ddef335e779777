// Standard and common controls: the value rules of scroll bars and progress bars, the list box's
// selection (set by the program, made by the user, following its item), check boxes and labels.
#include "platform/vcl/application.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/core/clock.h"
#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vcl;

namespace {

// Every test gets its own TApplication and a 400 by 300 form; the controls below are all created
// with Form as owner and are never deleted by the tests.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->CreateForm(Form);
        Form->SetClientSize(400, 300);
    }
    // App is a member, so it is constructed before SetUp runs and calls Application->CreateForm.
    TApplication App;
    TForm* Form = nullptr;
};

TEST_F(ControlsTest, ScrollBarClampsPositionToItsRange) {
    auto* bar = new TScrollBar(Form);
    bar->SetParent(Form);
    // The position starts at 150 inside the range 0..150. The first case, 500 clamped to 150,
    // therefore changes nothing, and that is one reason the change count below is 4 and not 5.
    bar->SetParams(150, 0, 150);
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    struct Case {
        int given, expected;
    } cases[] = {{500, 150}, {-3, 0}, {0, 0}, {150, 150}, {77, 77}, {151, 150}};
    // The cases cover values past each end, both ends exactly, and a value inside the range. Each
    // call is checked against the clamped result.
    for (const Case& c : cases) {
        bar->SetPosition(c.given);
        EXPECT_EQ(bar->Position(), c.expected) << c.given;
    }
    EXPECT_EQ(changes, 4); // 150, 0, 150, 77, 150: the repeated 0 changes nothing
    // Shrinking the range pulls the position in.
    bar->SetMax(50);
    // The last case left the position at 150, so lowering Max to 50 moves it onto the new maximum.
    EXPECT_EQ(bar->Position(), 50);
    // A minimum of 10 above a maximum of 5 is rejected with an Exception instead of being clamped.
    EXPECT_THROW(bar->SetParams(0, 10, 5), Exception);
}

TEST_F(ControlsTest, ProgressBarKeepsAnyValueAndShowsTheFillWithinItsLength) {
    auto* bar = new TProgressBar(Form);
    bar->SetParent(Form);
    bar->SetOrientation(pbVertical);
    // The vertical bar is 269 px long. The fill matches Position * 269 / Max rounded down: 50000
    // gives 134 (134.5), and 1 gives 0 (0.00269). Values past Max give the full 269, and values
    // below 0 give 0.
    bar->SetBounds(0, 0, 18, 269);
    bar->SetMax(100000);
    struct Case {
        int position, fill;
    } cases[] = {{0, 0}, {50000, 134}, {100000, 269}, {250000, 269}, {-5, 0}, {1, 0}};
    for (const Case& c : cases) {
        bar->SetPosition(c.position);
        // Position keeps the value exactly as given, even 250000 and -5; only the drawn fill is
        // clamped.
        EXPECT_EQ(bar->Position(), c.position);
        EXPECT_EQ(bar->FilledPixels(), c.fill) << c.position;
    }
    // The fill is drawn from the bottom in the highlight colour.
    bar->SetPosition(50000);
    Form->Show();
    const QImage shot = bar->Widget()->grab().toImage();
    const TColor hl = ColorToRGB(clHighlight);
    const QColor expected(GetRValue(hl), GetGValue(hl), GetBValue(hl));
    // Column 9 is the middle of the 18 px width. Row 268 is the bottom pixel, inside the lower 134
    // px filled at 50000, while row 10 lies in the unfilled top part.
    EXPECT_EQ(shot.pixelColor(9, 268), expected);
    EXPECT_NE(shot.pixelColor(9, 10), expected);
}

// Sends the press and the release straight to the viewport with sendEvent, so the view handles
// them at once without the event loop. visualRect is in viewport coordinates, which is why the
// viewport receives the events.
void ClickRow(QListView* view, int row) {
    const QRect r = view->visualRect(view->model()->index(row, 0));
    const QPoint p = r.center();
    QWidget* vp = view->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, p, vp->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, vp->mapToGlobal(p), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
}

TEST_F(ControlsTest, ListBoxSelectsNothingForAnIndexOutsideTheList) {
    auto* list = new TListBox(Form);
    list->SetParent(Form);
    for (const char* name : {"A", "B", "C", "D", "E"})
        list->Items().Add(name);
    auto* view = static_cast<QListView*>(list->Widget());
    // Each round first selects row 2, so an out-of-range index has a selection to clear. 5 is one
    // past the last of five items, and -2 lies below the -1 that means no selection.
    for (int index : {7, 5, -1, -2}) {
        list->SetItemIndex(2);
        list->SetItemIndex(index);
        EXPECT_EQ(list->ItemIndex(), -1) << index;
        // The view's own selection model is cleared too, not just the number ItemIndex reports.
        EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty()) << index;
    }
    list->SetItemIndex(4);
    EXPECT_EQ(list->ItemIndex(), 4);
    ASSERT_EQ(view->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(view->selectionModel()->selectedIndexes()[0].row(), 4);
    // An empty list takes no selection either.
    auto* empty = new TListBox(Form);
    // This list has no parent and no items, so any index is out of range and reads back as -1.
    empty->SetItemIndex(1);
    EXPECT_EQ(empty->ItemIndex(), -1);
}

TEST_F(ControlsTest, ListBoxFiresOnClickOnlyForTheUsersSelection) {
    auto* list = new TListBox(Form);
    list->SetParent(Form);
    list->SetBounds(10, 10, 187, 97);
    for (const char* name : {"A", "B", "C", "D"})
        list->Items().Add(name);
    std::vector<int> clicks;
    list->OnClick = [&](TObject*) { clicks.push_back(list->ItemIndex()); };
    int doubleClicks = 0;
    list->OnDblClick = [&](TObject*) { ++doubleClicks; };
    Form->Show();
    list->SetItemIndex(1); // the program's own selection is no click
    EXPECT_TRUE(clicks.empty());

    auto* view = static_cast<QListView*>(list->Widget());
    // The handler records ItemIndex, so this also shows that the index is already 2 by the time
    // OnClick fires.
    ClickRow(view, 2);
    EXPECT_EQ(clicks, std::vector<int>{2});

    // The key press goes to the focused view and moves the selection from row 2 to row 3. This
    // keyboard move is the user's selection and fires OnClick again.
    view->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(view, &down);
    EXPECT_EQ(clicks, (std::vector<int>{2, 3}));

    const QPoint p = view->visualRect(view->model()->index(0, 0)).center();
    // A synthetic double click on row 0; only the OnDblClick count is checked, not the selection
    // it makes.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, view->viewport()->mapToGlobal(p),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &dbl);
    EXPECT_EQ(doubleClicks, 1);
}

// Tabbing into a list makes its first row current for the keyboard; that is no selection.
TEST_F(ControlsTest, ListBoxTakingTheKeyboardFocusSelectsNothing) {
    auto* list = new TListBox(Form);
    list->SetParent(Form);
    list->SetBounds(10, 10, 187, 97);
    for (const char* name : {"A", "B"})
        list->Items().Add(name);
    int clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    Form->Show();
    auto* view = static_cast<QListView*>(list->Widget());
    // A focus-in with the tab reason, as Qt sends when the user tabs into the list.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(view, &in);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(clicks, 0);
    // Space selects the current row. Landing on row 0 shows that focusing made row 0 current
    // without selecting it.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(view, &space); // the user selects the current row
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, EditHasNoLengthLimit) {
    auto* edit = new TEdit(Form);
    edit->SetParent(Form);
    // A MaxLength of 0 means no limit, so 40000 pasted characters plus one typed key are all kept.
    EXPECT_EQ(edit->MaxLength(), 0);
    auto* line = static_cast<QLineEdit*>(edit->Widget());
    const std::string pasted(40000, 'x');
    line->insert(QString::fromStdString(pasted)); // as a paste arrives
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y");
    // The typed key lands after the pasted text, so the whole text is the paste followed by "y".
    QApplication::sendEvent(line, &key);
    EXPECT_EQ(edit->Text(), pasted + "y");
    edit->SetText(std::string(50000, 'z'));
    EXPECT_EQ(line->text().size(), 50000);
    edit->SetMaxLength(3);
    // A nonzero MaxLength is passed down to the QLineEdit.
    EXPECT_EQ(line->maxLength(), 3);
}

// A control that first takes its window's coloured font and is then given the window-text
// colour shows text in that colour, not the window's.
TEST_F(ControlsTest, FontColourGoesBackToTheWindowTextColour) {
    Form->Font().SetColor(clRed);
    auto* box = new TCheckBox(Form);
    box->SetParent(Form);
    // The box has no font of its own yet, so it shows the form's red through the WindowText role
    // of its palette.
    EXPECT_EQ(box->Widget()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    box->Font().SetColor(clWindowText);
    // clWindowText resolves to the application's default palette colour for this widget, not to
    // the red inherited from the form.
    EXPECT_EQ(box->Widget()->palette().color(QPalette::WindowText),
              QApplication::palette(box->Widget()).color(QPalette::WindowText));
    EXPECT_NE(box->Widget()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(ControlsTest, ListBoxSelectionFollowsItsItemWhenItemsChange) {
    auto* list = new TListBox(Form);
    for (const char* name : {"A", "B", "C", "D", "E"})
        list->Items().Add(name);
    list->SetItemIndex(2);
    list->Items().Delete(0); // C moves up
    // Items after the delete are B, C, D, E, so C is now at 1.
    EXPECT_EQ(list->ItemIndex(), 1);
    list->Items().Add("F"); // appending keeps it
    EXPECT_EQ(list->ItemIndex(), 1);
    list->Items().Insert(0, "Z");
    // Items are now Z, B, C, D, E, F; the insert before C moves it to 2.
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(list->Items()[list->ItemIndex()], "C");
    list->Items().Delete(4); // after it: no change
    EXPECT_EQ(list->ItemIndex(), 2);
    list->Items().Delete(2); // the selected item itself
    // Deleting the selected item clears the selection instead of moving it to a neighbour.
    EXPECT_EQ(list->ItemIndex(), -1);
    list->SetItemIndex(0);
    list->Items().Clear();
    EXPECT_EQ(list->ItemIndex(), -1);
    // The view shows what the items hold.
    list->Items().SetText("x\r\ny\r\n");
    EXPECT_EQ(static_cast<QListView*>(list->Widget())->model()->rowCount(), 2);
}

// Both rows show the same text, while Items keeps the bytes of row 0 as they were added; the
// conversion applies only to what the view displays.
TEST_F(ControlsTest, ListBoxShowsLegacyBytesReadably) {
    auto* list = new TListBox(Form);
    list->Items().Add("\xD0\xE0\xE4\xE8\xEE"); // "Радио" in Windows-1251
    list->Items().Add("Радио");                // the same in UTF-8
    auto* model = static_cast<QListView*>(list->Widget())->model();
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QString::fromUtf8("Радио"));
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QString::fromUtf8("Радио"));
    EXPECT_EQ(list->Items()[0], "\xD0\xE0\xE4\xE8\xEE"); // the bytes stay as they were
}

TEST_F(ControlsTest, CheckBoxFiresOnClickForEveryChange) {
    auto* box = new TCheckBox(Form);
    box->SetParent(Form);
    std::vector<bool> seen;
    box->OnClick = [&](TObject*) { seen.push_back(box->Checked()); };
    box->SetChecked(true);
    box->SetChecked(true);                           // no change, no click
    // QCheckBox::click toggles the box as a user would and fires OnClick with Checked already
    // false.
    static_cast<QCheckBox*>(box->Widget())->click(); // the user unticks it
    // Unlike the list box, the program's own first SetChecked(true) also fires OnClick; only the
    // repeated call, which changes nothing, is silent.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(box->Checked());
}

TEST_F(ControlsTest, AutoSizedLabelFitsItsText) {
    auto* label = new TLabel(Form);
    label->SetParent(Form);
    label->Font().SetName("Arial");
    label->Font().SetHeight(-16);
    label->Font().SetStyle(fsBold);
    // Setting any of its own font properties leaves ParentFont false, so later changes to the
    // form's font do not reach this label.
    EXPECT_FALSE(label->ParentFont());
    label->SetCaption("Min");
    const int shortWidth = label->Width();
    label->SetCaption("Осталось 12:00:00");
    // With auto size, the longer caption widens the label, and the width follows the text measured
    // in the bold 16 px font.
    EXPECT_GT(label->Width(), shortWidth);
    EXPECT_GE(label->Height(), 16);
    // The VCL width and the Qt widget's width agree after the resize.
    EXPECT_EQ(label->Widget()->width(), label->Width());
    EXPECT_EQ(label->Widget()->font().family(), QString("Arial"));
    // The requested family stays Arial, while the font actually resolved is Liberation Sans, so
    // this check depends on the fonts installed on the machine.
    EXPECT_EQ(QFontInfo(label->Widget()->font()).family(), QString("Liberation Sans"));
}

TEST_F(ControlsTest, ControlsTakeTheirParentsFontUntilGivenTheirOwn) {
    Form->Font().SetHeight(-11);
    auto* label = new TLabel(Form);
    label->SetParent(Form);
    EXPECT_EQ(label->Font().Height(), -11);
    Form->Font().SetHeight(-13);
    // While the label has no font of its own, changes to the form's font keep reaching it.
    EXPECT_EQ(label->Font().Height(), -13);
    label->Font().SetHeight(-16);
    Form->Font().SetHeight(-11);
    // Once the label has its own height, the form going back to -11 no longer reaches it.
    EXPECT_EQ(label->Font().Height(), -16);
}

TEST_F(ControlsTest, TimePickerKeepsTheTimeOfDay) {
    auto* picker = new TDateTimePicker(Form);
    picker->SetParent(Form);
    // A new picker starts at midnight, and the hour is printed without a leading zero.
    EXPECT_EQ(TimeToStr(picker->Time()), "0:00:00");
    picker->SetTime(LocalTime(7, 5, 9));
    // 7 * 3600 + 5 * 60 + 9 = 25509 seconds since midnight.
    EXPECT_EQ(picker->SecondsOfDay(), 7 * 3600 + 5 * 60 + 9);
    EXPECT_EQ(TimeToStr(picker->Time()), "7:05:09");
}

} // namespace
