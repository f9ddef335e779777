// How the program names itself to the desktop session, and whether the user is working in it.
#pragma once

#include <string>

namespace desktop {

// Names the program after its desktop entry `id` (reverse-DNS, without ".desktop"): the
// compositor's application id and the windows' class, so docks and task bars find the entry and
// its icon. Call before the first window shows.
void SetDesktopIdentity(const std::string& id);

// True while one of the program's windows has the keyboard focus.
bool ApplicationActive();

} // namespace desktop
