// The directory's answer to a station search: a JSON array of station objects.
#pragma once

#include <string_view>
#include <vector>

#include "platform/directory/directory_station.h"

namespace orvanta::directory {

struct TParsedStations {
    std::vector<TDirectoryStation> Stations;
    int Hidden = 0;     // entries left out: broken, or a URL the engine would refuse
    bool Valid = false; // false: the body is not a JSON array at all
};

// Stations in the answer's order. The URL taken is "url_resolved", else "url"; names are
// trimmed and kept on one line.
TParsedStations ParseDirectoryStations(std::string_view body);

// A station's name as shown and stored: on one line, without surrounding blanks.
std::string OneLineName(std::string_view name);

} // namespace orvanta::directory
