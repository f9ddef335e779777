// Building a window's controls as designed: each helper makes a component owned by the window,
// named and placed as the window's layout says. Every window of the program builds itself with
// these, so they all behave alike.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/timer.h"

#include <string>

namespace vcl {

// A control owned by `owner` (destroyed with it) and placed on `parent` at the given bounds, in
// the parent's client coordinates.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
        int height) {
    T* control = new T(owner);
    control->SetName(name);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

// A control placed straight on its window.
template <class T>
T* Make(TForm* form, const char* name, int left, int top, int width, int height) {
    return Make<T>(form, form, name, left, top, width, height);
}

// Arial at a pixel height, bold or regular; the colour stays as it was.
void BoldArial(TControl& control, int pixels);
void Arial(TControl& control, int pixels);

TTimer* MakeTimer(TComponent* owner, const char* name, unsigned interval, bool enabled);

TMenuItem* MakeItem(TPopupMenu* menu, const char* name, const char* caption);
void AddSeparator(TPopupMenu* menu);

// Pictures ship beside the executable (assets/), or in the installed share folder; empty when
// the picture is in neither place.
std::string AssetPath(const char* name);

// Loads a background picture from the assets into `image`, if it ships; a window without its
// picture still works.
void LoadAssetPicture(TImage& image, const char* name);

} // namespace vcl
