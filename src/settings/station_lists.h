// Adding a station to the list the way the add dialog does: the settings window's two lists and
// the main window's three, in memory; the files change at "Сохранить".
#pragma once

#include <string>

// Appends the station to the five lists, name and URL at one index. Line breaks and NULs are
// left out of both texts (they would split the entry in the list files); when either text is
// empty then, nothing is added and false is returned.
bool AppendStationToLists(const std::string& name, const std::string& url);

// Whether a station with this address is in the list already: the same address whatever the
// blanks around it, the case of its scheme and host, or spaces written as %20.
bool StationUrlListed(const std::string& url);
