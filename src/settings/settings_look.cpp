/*
 * Applies the shared settings look to a form, a button or a list; the button and list helpers set
 * size and weight through BoldArial and then colour the text black.
 */
#include "settings/settings_look.h"

#include "platform/vcl/form_builder.h"

using namespace vcl;

void SettingsDialogLook(TForm& form) {
    form.SetBorderStyle(bsDialog);
    form.SetBorderIcons(biSystemMenu);
    form.SetPosition(poScreenCenter);
    form.Font().SetName("Arial");
    form.Font().SetHeight(-13);
    form.Font().SetStyle(fsBold);
    form.Font().SetColor(clRed);
}

void SettingsButtonLook(TBitBtn& button, const char* caption) {
    BoldArial(button, 11);
    button.Font().SetColor(clBlack);
    button.SetCaption(caption);
}

void SettingsListLook(TControl& list) {
    list.SetColor(clInfoBk);
    BoldArial(list, 13);
    list.Font().SetColor(clBlack);
}
