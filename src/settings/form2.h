// The settings window: the station list to edit (delete, add through the add dialog, save), the
// choice of companion windows, autoplay, start at log-on, and the transparency of all windows,
// which its timer keeps in step with its scroll bar for the whole run.
#pragma once

#include <memory>
#include <string>

#include "platform/http/idhttp.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/core/inifile.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/timer.h"

class TForm2 : public vcl::TForm {
public:
    explicit TForm2(vcl::TComponent* AOwner);

    // Controls, in the window's layout order.
    vcl::TImage* Image1;
    vcl::TListBox* ListBox1; // station names
    vcl::TListBox* ListBox2; // their URLs
    vcl::TProgressBar* ProgressBar1;
    vcl::TBitBtn* BitBtn4; // "Добавить"
    vcl::TBitBtn* BitBtn1; // "Сохранить"
    vcl::TBitBtn* BitBtn2; // "Удалить"
    vcl::TBitBtn* BitBtn3; // "Обновление"
    vcl::TBitBtn* BitBtn5; // "Каталог"
    vcl::TGroupBox* GroupBox1;
    vcl::TCheckBox* CheckBox1; // start at log-on
    vcl::TCheckBox* CheckBox5; // autoplay
    vcl::TLabel* Label3;
    vcl::TScrollBar* ScrollBar1; // transparency position
    vcl::TLabel* Label2;
    vcl::TLabel* Label1;
    vcl::TGroupBox* GroupBox2;
    vcl::TCheckBox* CheckBox2; // left level meters
    vcl::TCheckBox* CheckBox3; // right level meters
    vcl::TCheckBox* CheckBox4; // spectrum strip
    vcl::TCheckBox* CheckBox6; // spectrum in the main window
    vcl::TTimer* Timer1;
    TIdHTTP* IdHTTP1;

    // The window's own copy of the start directory and its settings accessor.
    std::string StartDir;
    std::unique_ptr<vcl::TIniFile> SettingsIni;

    void FormCreate(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void BitBtn1Click(vcl::TObject* Sender);
    void BitBtn2Click(vcl::TObject* Sender);
    void BitBtn3Click(vcl::TObject* Sender);
    void BitBtn4Click(vcl::TObject* Sender);
    void BitBtn5Click(vcl::TObject* Sender);
    void ListBox1Click(vcl::TObject* Sender);
    void ListBox2Click(vcl::TObject* Sender);
    void Timer1Timer(vcl::TObject* Sender);
    void IdHTTP1WorkBegin(vcl::TObject* ASender, TWorkMode AWorkMode, std::int64_t AWorkCountMax);
    void IdHTTP1Work(vcl::TObject* ASender, TWorkMode AWorkMode, std::int64_t AWorkCount);
    void IdHTTP1WorkEnd(vcl::TObject* ASender, TWorkMode AWorkMode);

    // The name the start-at-log-on entry is kept under.
    static constexpr const char* AutostartName = "Radio";

private:
    void CreateControls();
    void UpdateAutostart();
};

extern TForm2* Form2;
