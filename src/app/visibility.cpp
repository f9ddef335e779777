// Which windows show when the player appears, hiding the window set instead of minimising,
// and the tray menu's commands.
#include "app/form1.h"

#include "platform/shell/home_page.h"
#include "platform/shell/open_url.h"
#include "settings/form2.h"
#include "visual/companions.h"

using namespace vcl;

namespace {
// Set when the program is configured (ORVANTA_HOME_PAGE); without one the README installed with
// the program, or the source tree's for a run from the build tree, is the page that exists.
std::string HomePage() {
    return shell::PageToOpen(ORVANTA_HOME_PAGE, {ORVANTA_INSTALLED_README, ORVANTA_SOURCE_README});
}
} // namespace

void TForm1::FormShow(TObject* /*Sender*/) {
    if (SettingsIni->ReadString("visible", "a", "0") == "1" && f1)
        f1->Show();
    if (SettingsIni->ReadString("visible", "b", "0") == "1" && f2)
        f2->Show();
    if (SettingsIni->ReadString("visible", "c", "0") == "1" && Form8)
        Form8->Show();
    // One read per list, as the three lists are set one after the other.
    ListBox1->SetItemIndex(SettingsIni->ReadInteger("radio", "a", 0));
    ListBox2->SetItemIndex(SettingsIni->ReadInteger("radio", "a", 0));
    ListBox3->SetItemIndex(SettingsIni->ReadInteger("radio", "a", 0));
    if (SettingsIni->ReadString("Play", "a", "0") == "1")
        BitBtn1->Click();
}

void TForm1::HideWindowSet() {
    Hide();
    if (f1)
        f1->Hide();
    if (f2)
        f2->Hide();
    if (Form8)
        Form8->Hide();
}

void TForm1::WMSysCommand(unsigned CmdType) {
    if (CmdType == SC_MINIMIZE) {
        if (TrayIcon1->Available()) {
            HideWindowSet();
            return;
        }
        // Without a notification area nothing would bring a hidden set back: the main window
        // minimises as usual and takes the companions with it until it is restored.
        FCompanionsMinimised = {f1 && f1->Visible(), f2 && f2->Visible(),
                                Form8 && Form8->Visible()};
        for (TForm* companion :
             {static_cast<TForm*>(f1), static_cast<TForm*>(f2), static_cast<TForm*>(Form8)})
            if (companion)
                companion->Hide();
        TForm::WMSysCommand(CmdType);
        return;
    }
    TForm::WMSysCommand(CmdType);
    if ((CmdType & 0xFFF0) == SC_RESTORE) {
        const std::array<TForm*, 3> companions = {f1, f2, Form8};
        for (std::size_t i = 0; i < companions.size(); ++i)
            if (FCompanionsMinimised[i] && companions[i])
                companions[i]->Show();
        FCompanionsMinimised = {};
    }
}

void TForm1::N1Click(TObject* /*Sender*/) {
    // A failing autoplay in the show routine is reported on its own; the user still gets the
    // whole window set back.
    Guarded([this] { Show(); });
    BringToFront();
    if (f1)
        f1->Show();
    if (f2)
        f2->Show();
    if (Form8)
        Form8->Show();
}

void TForm1::N2Click(TObject* /*Sender*/) {
    HideWindowSet();
}

void TForm1::N5Click(TObject* /*Sender*/) {
    BitBtn3->Click();
}

void TForm1::N7Click(TObject* /*Sender*/) {
    shell::OpenUrl(HomePage());
}

void TForm1::N13Click(TObject* /*Sender*/) {
    Close();
}

void TForm1::BitBtn3Click(TObject* /*Sender*/) {
    if (!Form2)
        return;
    // Already up (the tray's item chosen while it is open): bring it forward, no second showing.
    if (Form2->Visible()) {
        Form2->BringToFront();
        return;
    }
    Form2->ShowModal();
}
