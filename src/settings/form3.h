// The add-station dialog: a frameless window, centred, where the user types a station's name and
// its stream URL and appends the station to all five station lists. It is shown modally from the
// settings window and keeps its fields between showings.
#pragma once

#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

class TForm3 : public vcl::TForm {
public:
    explicit TForm3(vcl::TComponent* AOwner);

    vcl::TImage* Image1;
    vcl::TLabel* Label1;
    vcl::TEdit* Edit1; // the station's name
    vcl::TLabel* Label2;
    vcl::TEdit* Edit2;     // its stream URL
    vcl::TBitBtn* BitBtn1; // "Добавить"
    vcl::TBitBtn* BitBtn2; // "Закрыть"

    void FormShow(vcl::TObject* Sender);
    void BitBtn1Click(vcl::TObject* Sender);
    void BitBtn2Click(vcl::TObject* Sender);

private:
    void CreateControls();
};

extern TForm3* Form3;
