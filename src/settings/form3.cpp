// The add-station dialog's controls and its two buttons.
#include "settings/form3.h"

#include "platform/vcl/core/dialogs.h"
#include "platform/vcl/form_builder.h"
#include "settings/station_lists.h"

using namespace vcl;

TForm3* Form3 = nullptr;

TForm3::TForm3(TComponent* AOwner) : TForm(AOwner) {
    SetName("Form3");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    SetClientSize(237, 158);
    // The buttons show the window's own font.
    Font().SetName("MS Sans Serif");
    Font().SetHeight(-11);
    CreateControls();
    OnShow = [this](TObject* s) { FormShow(s); };
}

void TForm3::CreateControls() {
    Image1 = Make<TImage>(this, "Image1", 0, 0, 237, 158);
    Image1->SetAlign(alClient);
    Image1->SetProportional(true);
    LoadAssetPicture(*Image1, "add_station.jpg");

    Label1 = Make<TLabel>(this, "Label1", 18, 18, 0, 0);
    Label1->SetTransparent(true);
    BoldArial(*Label1, 13);
    Label1->SetCaption("Имя радио");
    Edit1 = Make<TEdit>(this, "Edit1", 18, 36, 199, 24);
    BoldArial(*Edit1, 13);
    Label2 = Make<TLabel>(this, "Label2", 18, 60, 0, 0);
    Label2->SetTransparent(true);
    BoldArial(*Label2, 13);
    Label2->SetCaption("Ссылка");
    Edit2 = Make<TEdit>(this, "Edit2", 18, 78, 199, 24);
    BoldArial(*Edit2, 13);

    BitBtn1 = Make<TBitBtn>(this, "BitBtn1", 24, 114, 75, 25);
    BitBtn1->SetCaption("Добавить");
    BitBtn2 = Make<TBitBtn>(this, "BitBtn2", 138, 114, 75, 25);
    BitBtn2->SetCaption("Закрыть");

    // Without a frame the window is reached by keyboard only through its own focus order.
    Edit1->SetTabOrder(0);
    Edit2->SetTabOrder(1);
    BitBtn1->SetTabOrder(2);
    BitBtn2->SetTabOrder(3);

    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
}

void TForm3::FormShow(TObject* /*Sender*/) {
    // No title bar to click: the dialog takes the keyboard itself, in its first field.
    BringToFront();
    Edit1->SetFocus();
}

void TForm3::BitBtn1Click(TObject* /*Sender*/) {
    // Line breaks and NULs go (they would split the entry in the list files); the rest stays
    // exactly as typed.
    if (AppendStationToLists(Edit1->Text(), Edit2->Text()))
        MessageBox(Handle(), "Добавлено!", "Information", MB_OKCANCEL | MB_ICONINFORMATION);
}

void TForm3::BitBtn2Click(TObject* /*Sender*/) {
    Close();
}
