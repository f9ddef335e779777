// Playlist files that stations publish instead of a stream address (.pls, .m3u, .m3u8).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvanta::bass {

// True when the URL's path (query and fragment aside) ends in .pls, .m3u or .m3u8.
bool LooksLikePlaylistUrl(std::string_view url);

// True for an HLS media or master playlist, which FFmpeg plays itself.
bool IsHlsPlaylist(std::string_view text);

// Entries in playlist order, as written (unresolved): FileN= lines of a .pls, the non-comment
// lines of an .m3u.
std::vector<std::string> ParsePlaylistEntries(std::string_view text);

// An entry with the title the playlist gives it (TitleN= of a .pls, the #EXTINF text of an
// .m3u); the title is empty when there is none.
struct PlaylistEntry {
    std::string url;
    std::string title;
    bool operator==(const PlaylistEntry&) const = default;
};

// The same entries as ParsePlaylistEntries, in the same order, with their titles.
std::vector<PlaylistEntry> ParseTitledPlaylist(std::string_view text);

} // namespace orvanta::bass
