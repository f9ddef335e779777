// Playlist files users carry stations in between players: reading .m3u/.m3u8 (with #EXTINF
// titles), .pls (File/Title pairs) and .xspf, and writing an extended .m3u.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/directory/directory_station.h"

namespace orvanta::directory {

enum class TPlaylistFormat { M3u, Pls, Xspf };

// By the file name's extension; a name without a known one goes by what the text looks like.
TPlaylistFormat PlaylistFormatOf(std::string_view fileName, std::string_view text);

struct TPlaylistImport {
    std::vector<TDirectoryStation> Stations; // name and URL only
    int Hidden = 0;         // entries whose URL the engine refuses (local files, other schemes)
    bool Malformed = false; // an .xspf that is not well-formed XML
};

// The stations in file order; an entry without a title is named by its URL.
TPlaylistImport ParseStationPlaylist(std::string_view text, TPlaylistFormat format);

struct TNamedUrl {
    std::string Name;
    std::string Url;
};

// An extended .m3u in UTF-8: "#EXTM3U", then "#EXTINF:-1,<name>" and the URL for each station.
// Names kept in Windows-1251 (older lists) are written in UTF-8; line breaks inside an entry
// are left out so it cannot split; stations without a URL are skipped.
std::string ExtendedM3u(const std::vector<TNamedUrl>& stations);

} // namespace orvanta::directory
