// The settings window's controls, placed as designed, and the wiring of their events.
#include "settings/form2.h"

#include "platform/vcl/form_builder.h"
#include "settings/settings_look.h"

using namespace vcl;

// The settings window's global pointer; nothing here assigns it, so it stays null until code
// elsewhere does.
TForm2* Form2 = nullptr;

namespace {
// A check box in `group`, 12 px from its left edge and 150×17 in size, in bold Arial 13 px, with
// its colour set to the window-text colour after BoldArial.
TCheckBox* MakeCheckBox(TForm* form, TGroupBox* group, const char* name, const char* caption,
                        int top) {
    auto* box = Make<TCheckBox>(form, group, name, 12, top, 150, 17);
    BoldArial(*box, 13);
    box->Font().SetColor(clWindowText);
    box->SetCaption(caption);
    return box;
}

// A transparent label over the background picture, created with zero width and height, whose bold
// Arial size is `pixels`.
TLabel* MakeLabel(TForm* form, TWinControl* parent, const char* name, const char* caption, int left,
                  int top, int pixels) {
    auto* label = Make<TLabel>(form, parent, name, left, top, 0, 0);
    label->SetTransparent(true);
    BoldArial(*label, pixels);
    label->SetCaption(caption);
    return label;
}
} // namespace

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {
    SetName("Form2");
    SetCaption("Настройки");
    // The group captions show the window's own font.
    SettingsDialogLook(*this);
    // Alpha blending must be on for an opacity value to change how the window is drawn.
    SetAlphaBlend(true);
    SetClientSize(459, 306);
    CreateControls();

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TForm2::CreateControls() {
    // The picture fills the client area and is scaled with its proportions kept.
    Image1 = Make<TImage>(this, "Image1", 0, 0, 459, 306);
    Image1->SetAlign(alClient);
    Image1->SetProportional(true);
    LoadAssetPicture(*Image1, "settings.jpg");

    // The name list spans x 18..175 and the URL list 174..439; their click handlers copy the
    // selected row from one to the other.
    ListBox1 = Make<TListBox>(this, "ListBox1", 18, 18, 157, 73);
    SettingsListLook(*ListBox1);
    ListBox2 = Make<TListBox>(this, "ListBox2", 174, 18, 265, 73);
    SettingsListLook(*ListBox2);

    ProgressBar1 = Make<TProgressBar>(this, "ProgressBar1", 18, 94, 421, 11);

    // Five buttons run left to right, 9 px apart, and end at x 439 like the lists: 18+75=93, so
    // the next starts at 102, and so on to 358+81=439; their numbers do not follow their order on
    // screen.
    BitBtn4 = Make<TBitBtn>(this, "BitBtn4", 18, 110, 75, 25);
    SettingsButtonLook(*BitBtn4, "Добавить");
    BitBtn1 = Make<TBitBtn>(this, "BitBtn1", 102, 110, 75, 25);
    SettingsButtonLook(*BitBtn1, "Сохранить");
    BitBtn2 = Make<TBitBtn>(this, "BitBtn2", 186, 110, 75, 25);
    SettingsButtonLook(*BitBtn2, "Удалить");
    BitBtn3 = Make<TBitBtn>(this, "BitBtn3", 270, 110, 79, 25);
    SettingsButtonLook(*BitBtn3, "Обновление");
    BitBtn5 = Make<TBitBtn>(this, "BitBtn5", 358, 110, 81, 25);
    SettingsButtonLook(*BitBtn5, "Каталог");

    GroupBox1 = Make<TGroupBox>(this, "GroupBox1", 18, 156, 199, 127);
    GroupBox1->SetCaption("Дополнительно");
    CheckBox1 = MakeCheckBox(this, GroupBox1, "CheckBox1", "Автозагрузка", 24);
    CheckBox5 = MakeCheckBox(this, GroupBox1, "CheckBox5", "АвтоPlay", 42);
    Label3 = MakeLabel(this, GroupBox1, "Label3", "Прозрачность", 12, 64, 16);
    ScrollBar1 = Make<TScrollBar>(this, GroupBox1, "ScrollBar1", 12, 88, 175, 13);
    // Sets position, minimum and maximum: the bar starts at 150, which OpacityForPosition turns
    // into 255, fully opaque; FormCreate replaces it with the main window's position when there is
    // one.
    ScrollBar1->SetParams(150, 0, 150);
    ScrollBar1->SetPageSize(0);
    // The "-" and "+" labels mark the two ends of the scroll bar, which runs from x 12 to 187.
    Label2 = MakeLabel(this, GroupBox1, "Label2", "-", 12, 100, 19);
    Label1 = MakeLabel(this, GroupBox1, "Label1", "+", 174, 106, 19);

    GroupBox2 = Make<TGroupBox>(this, "GroupBox2", 222, 156, 217, 103);
    GroupBox2->SetCaption("Визуализация");
    CheckBox2 = MakeCheckBox(this, GroupBox2, "CheckBox2", "Слево", 24);
    CheckBox3 = MakeCheckBox(this, GroupBox2, "CheckBox3", "Справо", 42);
    CheckBox4 = MakeCheckBox(this, GroupBox2, "CheckBox4", "Снизу", 60);
    CheckBox6 = MakeCheckBox(this, GroupBox2, "CheckBox6", "Центр", 78);

    Timer1 = MakeTimer(this, "Timer1", 500, true);
    IdHTTP1 = new TIdHTTP(this); // owned by the window, as every component
    IdHTTP1->SetName("IdHTTP1");

    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
    BitBtn4->OnClick = [this](TObject* s) { BitBtn4Click(s); };
    BitBtn5->OnClick = [this](TObject* s) { BitBtn5Click(s); };
    ListBox1->OnClick = [this](TObject* s) { ListBox1Click(s); };
    ListBox2->OnClick = [this](TObject* s) { ListBox2Click(s); };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    // Transfer events reach the bar through the ShowWork helpers; DownloadStationLists expects
    // this binding to be in place before it is called.
    IdHTTP1->OnWorkBegin = [this](TObject* s, TWorkMode m, std::int64_t n) {
        IdHTTP1WorkBegin(s, m, n);
    };
    IdHTTP1->OnWork = [this](TObject* s, TWorkMode m, std::int64_t n) { IdHTTP1Work(s, m, n); };
    IdHTTP1->OnWorkEnd = [this](TObject* s, TWorkMode m) { IdHTTP1WorkEnd(s, m); };
}
