// Starting the program at log-on: an XDG autostart entry, `<name>.desktop` in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart by default), which the desktop session reads
// when the user logs on. Two operations: register an executable under a name, remove that name.
#pragma once

#include <string>

namespace shell {

struct AutostartEntry {
    std::string Name;        // names the entry's file: "Radio" is Radio.desktop
    std::string DisplayName; // what the desktop's session settings show
    std::string Executable;  // full path of the program to start
    std::string WorkingDir;  // where it starts, so that it finds its files there
};

// The folder the desktop reads autostart entries from.
std::string AutostartDir();
// The entry file for `name` in that folder.
std::string AutostartFile(const std::string& name);

// One argument of an Exec line: quoted when it holds a reserved character, with the characters
// that stay special inside quotes escaped, and "%" doubled (a field code otherwise).
std::string QuoteExecArgument(const std::string& argument);
// A value as the entry format stores strings: backslash, line ends and tabs escaped.
std::string EscapeEntryValue(const std::string& value);
// The whole entry.
std::string DesktopEntryText(const AutostartEntry& entry);

// Writes the entry (replacing it whole), creating the folder when it is missing. Throws
// vcl::ERegistryException "Failed to set data for '<Name>'" when that cannot be done.
void RegisterAutostart(const AutostartEntry& entry);
// Removes the entry of that name and nothing else; a missing entry is no error. False when an
// entry is there and could not be removed.
bool RemoveAutostart(const std::string& name);

} // namespace shell
