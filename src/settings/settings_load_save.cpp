// The settings window's part of setup.ini: its check boxes and transparency are loaded once at
// creation and saved at every close, together with the start-at-log-on entry.
#include "settings/form2.h"

#include "platform/shell/autostart.h"
#include "platform/vcl/application.h"
#include "platform/vcl/core/files.h"
#include "settings/main_window_link.h"

using namespace vcl;

void TForm2::FormCreate(TObject* /*Sender*/) {
    StartDir = GetCurrentDir();
    SettingsIni = std::make_unique<TIniFile>(JoinPath(StartDir, "setup.ini"));
    if (TMainWindowLink* player = MainWindowLink()) {
        ScrollBar1->SetPosition(player->TransparencyPosition());
        ListBox1->Items().Assign(player->StationNames());
        ListBox2->Items().Assign(player->StationUrls());
    }
    CheckBox2->SetChecked(SettingsIni->ReadBool("visible", "a", false));
    CheckBox3->SetChecked(SettingsIni->ReadBool("visible", "b", false));
    CheckBox4->SetChecked(SettingsIni->ReadBool("visible", "c", false));
    CheckBox5->SetChecked(SettingsIni->ReadBool("Play", "a", false));
    CheckBox6->SetChecked(SettingsIni->ReadBool("visible", "d", false));
    CheckBox1->SetChecked(SettingsIni->ReadBool("autorun", "a", false));
}

void TForm2::UpdateAutostart() {
    if (CheckBox1->Checked())
        shell::RegisterAutostart(
            {AutostartName, Application->Title(), Application->ExeName(), StartDir});
    else
        shell::RemoveAutostart(AutostartName);
}

void TForm2::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
    // The save is silent: a step that fails ends it, the window closes all the same and keeps
    // what the user set for the next showing.
    try {
        TIniFile ini(JoinPath(StartDir, "setup.ini"));
        ini.WriteBool("autorun", "a", CheckBox1->Checked());
        ini.WriteInteger("alpha", "a", ScrollBar1->Position());
        try {
            UpdateAutostart();
        } catch (const std::exception&) {
            // An entry the desktop cannot take must not cost the companion and autoplay
            // choices below; the check box stays ticked, so the next close tries again.
        }
        ini.WriteBool("visible", "a", CheckBox2->Checked());
        ini.WriteBool("visible", "b", CheckBox3->Checked());
        ini.WriteBool("visible", "c", CheckBox4->Checked());
        ini.WriteBool("play", "a", CheckBox5->Checked());
        ini.WriteBool("visible", "d", CheckBox6->Checked());
    } catch (...) {
    }
}
