// The main window's controls, placed as designed, and the wiring of their events.
#include "app/form1.h"

#include "app/desktop_links.h"
#include "app/wake_up_guard.h"
#include "platform/vcl/form_builder.h"

using namespace vcl;

// Null until CreatePlayerWindows creates the main window, which it does first because the settings
// window copies this window's lists when it is created.
TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
    SetName("Form1");
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu | biMinimize);
    SetClientSize(362, 241);
    Font().SetName("MS Sans Serif");
    Font().SetHeight(-11);
    // The controls must exist before the handlers below can run, because FormCreate reads
    // setup.ini straight into ScrollBar1, Knob1 and ListBox1.
    CreateControls();

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    // These two are created after CreateControls because TDesktopLinks follows the buttons, the
    // list and the volume knob when it is constructed, so those controls must already be there.
    DesktopLinks1 = new TDesktopLinks(this);
    WakeUpGuard1 = new TWakeUpGuard(this);
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    Image1 = Make<TImage>(this, "Image1", 0, 0, 362, 241);
    Image1->SetAlign(alClient);
    Image1->SetProportional(true);
    // An empty path leaves the background blank instead of loading a file.
    if (const std::string picture = AssetPath("background.jpg"); !picture.empty())
        Image1->Picture().LoadFromFile(picture);

    Label4 = Make<TLabel>(this, "Label4", 14, 12, 77, 19);
    BoldArial(*Label4, 16);
    Label4->SetTransparent(true);

    CheckBox1 = Make<TCheckBox>(this, "CheckBox1", 108, 12, 109, 17);
    BoldArial(*CheckBox1, 16);
    CheckBox1->SetCaption("Будильник");

    Label1 = Make<TLabel>(this, "Label1", 222, 12, 77, 19);
    BoldArial(*Label1, 16);
    Label1->SetTransparent(true);
    Label1->SetCaption("Осталось");

    DateTimePicker1 = Make<TDateTimePicker>(this, "DateTimePicker1", 108, 30, 109, 27);
    BoldArial(*DateTimePicker1, 16);
    DateTimePicker1->SetKind(dtkTime);

    // Range 0 to 127, starting at 10; Knob2Change keeps its tool tip in step with the position.
    Knob2 = Make<TKnob>(this, "Knob2", 222, 36, 40, 40);
    Knob2->SetMin(0);
    Knob2->SetMax(127);
    Knob2->SetPosition(10);
    Knob2->SetShowHint(true);

    BitBtn3 = Make<TBitBtn>(this, "BitBtn3", 18, 36, 75, 25);
    Arial(*BitBtn3, 11);
    BitBtn3->SetCaption("Настройки");
    BitBtn1 = Make<TBitBtn>(this, "BitBtn1", 18, 66, 75, 25);
    Arial(*BitBtn1, 11);
    BitBtn1->SetCaption("Вкл");
    BitBtn2 = Make<TBitBtn>(this, "BitBtn2", 18, 96, 75, 25);
    Arial(*BitBtn2, 11);
    BitBtn2->SetCaption("Выкл");

    PaintBox1 = Make<TPaintBox>(this, "PaintBox1", 102, 78, 235, 37);
    PaintBox1->SetVisible(false);

    ProgressBar1 = Make<TProgressBar>(this, "ProgressBar1", 343, 114, 8, 115);
    ProgressBar1->SetOrientation(pbVertical);
    ProgressBar1->SetMin(0);
    ProgressBar1->SetMax(100);

    // The volume knob. FormCreate reads its position from the "zvuk" key and FormClose writes it
    // back.
    Knob1 = Make<TKnob>(this, "Knob1", 234, 120, 100, 100);
    Knob1->SetMin(0);
    Knob1->SetMax(100);
    Knob1->SetPosition(10);

    for (TKnob* knob : {Knob1, Knob2}) {
        knob->SetIndicatorType(itLine);
        knob->SetLineLength(3.0f);
        knob->SetLineWidth(2.0f);
        knob->SetRotateImage(true);
        knob->SetShowFocusedState(true);
        knob->SetColor(clBtnFace);
    }

    // The visible names. ListBox2 and ListBox3 hold the same stations in the same order, so one
    // index selects a row in all three.
    ListBox1 = Make<TListBox>(this, "ListBox1", 18, 126, 187, 97);
    ListBox1->SetColor(clInfoBk);
    ListBox1->SetItemHeight(13);

    Label2 = Make<TLabel>(this, "Label2", 228, 210, 17, 13);
    Label2->SetTransparent(true);
    Label2->SetCaption("Min");
    Label3 = Make<TLabel>(this, "Label3", 318, 210, 20, 13);
    Label3->SetTransparent(true);
    Label3->SetCaption("Max");

    // Hidden holders.
    ScrollBar1 = Make<TScrollBar>(this, "ScrollBar1", 0, 0, 121, 16);
    // Position 150 within the range 0 to 150. OpacityFor turns this into the opacity 150 + 105 =
    // 255, which is fully opaque; position 0 gives 105. FormCreate replaces the position with the
    // stored "alpha" value, which defaults to 150.
    ScrollBar1->SetParams(150, 0, 150);
    ScrollBar1->SetPageSize(0);
    ScrollBar1->SetVisible(false);
    ListBox2 = Make<TListBox>(this, "ListBox2", 0, 0, 10, 10);
    ListBox2->SetVisible(false);
    ListBox3 = Make<TListBox>(this, "ListBox3", 0, 0, 10, 10);
    ListBox3->SetVisible(false);

    Timer1 = MakeTimer(this, "Timer1", 20, true);
    Timer2 = MakeTimer(this, "Timer2", 10, true);
    Timer3 = MakeTimer(this, "Timer3", 10, true);
    // Timer4 starts disabled; BitBtn1Click enables it once a stream is playing.
    Timer4 = MakeTimer(this, "Timer4", 10, false);

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName("PopupMenu1");
    // N1 brings back the main window and each companion; N2 hides them all.
    N1 = MakeItem(PopupMenu1, "N1", "Развернуть");
    N2 = MakeItem(PopupMenu1, "N2", "Спрятать");
    AddSeparator(PopupMenu1);
    Play1 = MakeItem(PopupMenu1, "Play1", "Play");
    Stop1 = MakeItem(PopupMenu1, "Stop1", "Stop");
    AddSeparator(PopupMenu1);
    N5 = MakeItem(PopupMenu1, "N5", "Настройки");
    AddSeparator(PopupMenu1);
    N7 = MakeItem(PopupMenu1, "N7", "Оф. Сайт");
    AddSeparator(PopupMenu1);
    N13 = MakeItem(PopupMenu1, "N13", "Выход");

    // Clicks on the icon do nothing; its right-button release opens the window-set menu.
    TrayIcon1 = new TTrayIcon(this);
    TrayIcon1->SetName("TrayIcon1");
    TrayIcon1->SetActive(true);
    // Without the icon asset the tray keeps whatever icon it has by default.
    if (const std::string icon = AssetPath("icon.png"); !icon.empty()) {
        TIcon picture;
        picture.LoadFromFile(icon);
        TrayIcon1->SetIcon(picture);
    }
    TrayIcon1->SetShowApp(false);
    TrayIcon1->SetPopupMenu(PopupMenu1);
    // A second copy on the same start directory would write the same files: it hands over to
    // this one, which brings its windows back, and ends.
    TrayIcon1->SetIDMessage("Orvanta");
    // The copy that is told to hand over runs the same handler as the "Развернуть" item, so the
    // whole window set shows again.
    TrayIcon1->OnIDMessage = [this](TObject* s) { N1Click(s); };
    TrayIcon1->Loaded();

    Knob2->OnChange = [this](TObject* s) { Knob2Change(s); };
    // Called once directly so that the tool tip matches the starting position of 10 before any
    // change event fires.
    Knob2Change(Knob2);
    // BitBtn1Click looks up the URL by ListBox2's index and raises EListError when nothing valid
    // is selected. Play1Click avoids that by selecting row 0 first.
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
    // Copies the visible selection into the hidden lists; without this step the On button would
    // play a different station.
    ListBox1->OnClick = [this](TObject* s) { ListBox1Click(s); };
    // Starts playback through the On button, so the stream is freed, recreated and played in
    // exactly the same way as a button press.
    ListBox1->OnDblClick = [this](TObject* s) { ListBox1DblClick(s); };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
    Timer3->OnTimer = [this](TObject* s) { Timer3Timer(s); };
    Timer4->OnTimer = [this](TObject* s) { Timer4Timer(s); };
    N1->OnClick = [this](TObject* s) { N1Click(s); };
    N2->OnClick = [this](TObject* s) { N2Click(s); };
    Play1->OnClick = [this](TObject* s) { Play1Click(s); };
    Stop1->OnClick = [this](TObject* s) { Stop1Click(s); };
    N5->OnClick = [this](TObject* s) { N5Click(s); };
    N7->OnClick = [this](TObject* s) { N7Click(s); };
    N13->OnClick = [this](TObject* s) { N13Click(s); };
}
