// A station as the directory and playlist files offer it, before the user adds it to the list.
#pragma once

#include <string>

namespace orvanta::directory {

struct TDirectoryStation {
    std::string Name; // UTF-8 from the directory; a playlist file's bytes as they stand
    std::string Url;  // as offered, accepted by the engine's URL policy
    std::string Country;
    std::string CountryCode;
    std::string Codec;
    int Bitrate = 0;  // kbit/s, 0 when unknown
    std::string Tags; // comma-separated, as the directory keeps them
    bool operator==(const TDirectoryStation&) const = default;
};

// What to search for; empty fields are left out of the request.
struct TDirectoryQuery {
    std::string Name;
    std::string CountryCode;
    std::string Tag;
};

} // namespace orvanta::directory
