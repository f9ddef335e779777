// The 20 ms window tick: volume, caption, clock, docking of the companions, volume bar.
#include "app/form1.h"

#include "platform/vcl/core/clock.h"
#include "platform/vcl/core/text.h"
#include "visual/companions.h"

using namespace vcl;

namespace {
// Moving a window costs a round trip to the window system; only move when the place changed.
void MoveTo(TForm& form, int left, int top) {
    if (form.Left() != left || form.Top() != top)
        form.SetBounds(left, top, form.Width(), form.Height());
}
} // namespace

void TForm1::Timer1Timer(TObject* /*Sender*/) {
    const std::string now = TimeToStr(Now());
    BASS_SetVolume(static_cast<float>(Knob1->Position() / 100.0));

    // The caption carries the whole list: every name followed by CR LF. Each name is decoded
    // on its own (UTF-8 when valid, else Windows-1251), so one legacy name does not garble the
    // others in the title bar.
    // Decoded again only when the list changed, not on every tick.
    const TStrings& names = ListBox1->Items();
    if (names.Revision() != FCaptionNamesRevision) {
        FCaptionNamesRevision = names.Revision();
        FCaptionNames.clear();
        for (const std::string& name : names) {
            FCaptionNames += DisplayText(name);
            FCaptionNames += "\r\n";
        }
    }
    const std::string caption = now + "  " + FCaptionNames;
    if (caption != Caption())
        SetCaption(caption);
    const std::string clock = TimeToStr(Now());
    if (clock != Label4->Caption())
        Label4->SetCaption(clock);

    // The companions are created after this window; the timer may tick before they exist.
    // They touch the main window's outer frame: left, right (its full width, so the dock is
    // flush whatever frame the window manager draws) and below, sharing its top.
    if (f1 && f2 && Form8) {
        // Follow a title-bar drag while it lasts, not only once the button is released.
        UpdateBoundsFromScreen();
        MoveTo(*f1, Left() - f1->Width(), Top());
        MoveTo(*f2, Left() + Width(), Top());
        MoveTo(*Form8, f1->Left(), Top() + Height());
    }

    ProgressBar1->SetPosition(Knob1->Position());
}
