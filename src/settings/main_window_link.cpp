/*
 * Finds the main window through the application; a main form that lacks the link gives nullptr.
 */
#include "settings/main_window_link.h"

#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"

TMainWindowLink* MainWindowLink() {
    if (!vcl::Application)
        return nullptr;
    return dynamic_cast<TMainWindowLink*>(vcl::Application->MainForm());
}
