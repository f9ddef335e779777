/*
 * Helpers for building window controls: they set a control's font to Arial, create timers and
 * popup-menu items under a given owner, and find and load bundled pictures. They keep no shared
 * state; the asset lookups depend on the global Application being set.
 */
#include "platform/vcl/form_builder.h"

#include "platform/vcl/application.h"
#include "platform/vcl/extctrls.h"

#include <filesystem>

namespace vcl {

void BoldArial(TControl& control, int pixels) {
    control.Font().SetName("Arial");
    control.Font().SetHeight(-pixels);
    control.Font().SetStyle(fsBold);
}

void Arial(TControl& control, int pixels) {
    control.Font().SetName("Arial");
    control.Font().SetHeight(-pixels);
    control.Font().SetStyle(0);
}

TTimer* MakeTimer(TComponent* owner, const char* name, unsigned interval, bool enabled) {
    TTimer* timer = new TTimer(owner);
    timer->SetName(name);
    timer->SetInterval(interval);
    timer->SetEnabled(enabled);
    return timer;
}

TMenuItem* MakeItem(TPopupMenu* menu, const char* name, const char* caption) {
    TMenuItem* item = new TMenuItem(menu);
    item->SetName(name);
    item->SetCaption(caption);
    menu->Items().Add(item);
    return item;
}

void AddSeparator(TPopupMenu* menu) {
    TMenuItem* item = new TMenuItem(menu);
    item->SetCaption("-");
    menu->Items().Add(item);
}

std::string AssetPath(const char* name) {
    namespace fs = std::filesystem;
    // Without the Application object there is no executable path to search from, so every lookup
    // comes back empty.
    if (!Application)
        return {};
    const fs::path exeDir = fs::path(Application->ExeName()).parent_path();
    // The candidates are tried in order, so a picture in assets beside the executable wins over
    // the installed share copy.
    for (const fs::path& candidate :
         {exeDir / "assets" / name, exeDir / ".." / "share" / "orvanta" / name}) {
        // With the error_code overload, a filesystem error means "not here" instead of throwing.
        std::error_code ec;
        if (fs::exists(candidate, ec))
            return candidate.string();
    }
    return {};
}

// An empty path skips the load and leaves the image's current picture untouched.
void LoadAssetPicture(TImage& image, const char* name) {
    if (const std::string picture = AssetPath(name); !picture.empty())
        image.Picture().LoadFromFile(picture);
}

} // namespace vcl
