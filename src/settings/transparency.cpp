// The transparency tick: every 500 ms, shown or hidden, the scroll bar's position becomes the
// opacity of this window, the main window and its three companions.
#include "settings/form2.h"

#include "settings/main_window_link.h"

using namespace vcl;

void TForm2::Timer1Timer(TObject* /*Sender*/) {
    const int p = ScrollBar1->Position();
    SetAlphaBlendValue(OpacityForPosition(p));
    if (TMainWindowLink* player = MainWindowLink())
        player->ApplyTransparency(p);
}
