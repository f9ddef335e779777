// The main window as the settings window and the add dialog see it: its hidden lists, its
// transparency position, and the opacity of the whole window set.
#include "app/form1.h"

#include "visual/companions.h"

using namespace vcl;

const TStrings& TForm1::StationNames() const {
    return ListBox2->Items();
}

const TStrings& TForm1::StationUrls() const {
    return ListBox3->Items();
}

int TForm1::TransparencyPosition() const {
    return ScrollBar1->Position();
}

void TForm1::ApplyTransparency(int position) {
    const unsigned char opacity = OpacityFor(position);
    SetAlphaBlendValue(opacity);
    ScrollBar1->SetPosition(position);
    // The companions may not exist yet while the windows are still being created.
    if (Form8)
        Form8->SetAlphaBlendValue(opacity);
    if (f1)
        f1->SetAlphaBlendValue(opacity);
    if (f2)
        f2->SetAlphaBlendValue(opacity);
}
