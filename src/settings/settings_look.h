// The look the settings window and the catalog dialog share, so the two read as one place.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

// A fixed dialog in the middle of the screen whose own font, shown by group captions and the
// controls that take it, is Arial bold 13 px in red.
void SettingsDialogLook(vcl::TForm& form);

// Black bold Arial 11 px on a button with its caption.
void SettingsButtonLook(vcl::TBitBtn& button, const char* caption);

// A list on the tooltip colour in black bold Arial 13 px.
void SettingsListLook(vcl::TControl& list);
