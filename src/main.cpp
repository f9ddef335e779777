// Orvanta: start-up. The six windows are created hidden, main window first, and the event loop
// shows the main window.
#include "app/startup.h"
#include "platform/shell/display_platform.h"
#include "platform/vcl/application.h"

int main() {
    // Before the toolkit starts: under Wayland the docked windows need XWayland.
    shell::ChooseQtPlatform();
    vcl::TApplication application;
    CreatePlayerWindows(application);
    application.Run();
    return 0;
}
