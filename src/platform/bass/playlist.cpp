/*
 * Turns the text of a .pls or .m3u playlist into entries, and judges whether a URL or a text is a
 * playlist. Lines splits the text once, dropping a UTF-8 byte order mark and trimming each line.
 * ParseTitledPlaylist uses the .pls reader when any line is [playlist] in any case, and the .m3u
 * reader otherwise. ParsePlaylistEntries keeps only the URLs of that result.
 */
#include "platform/bass/playlist.h"

#include "platform/bass/trim.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>

namespace orvanta::bass {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A CRLF pair yields an empty line between its two characters; both readers skip empty lines, so
// this costs nothing, and a trailing newline adds no line.
std::vector<std::string_view> Lines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        lines.push_back(TrimSpace(text.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The number after a .pls key's name ("file12" -> 12), when the key is that name and a number.
std::optional<int> PlsIndex(std::string_view key, std::string_view name) {
    // The key is already lower case, so the name must be too. from_chars takes a leading minus, so
    // "file-1" gives -1; "file" alone and "filex2" give nothing.
    if (!key.starts_with(name))
        return std::nullopt;
    int index = 0;
    const char* first = key.data() + name.size();
    const char* last = key.data() + key.size();
    const auto [ptr, ec] = std::from_chars(first, last, index);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return index;
}

std::vector<PlaylistEntry> ParsePls(const std::vector<std::string_view>& lines) {
    // Maps keyed by index put entries in numeric order whatever order the lines come in (File2
    // before File10); emplace keeps the first value for a repeated index.
    std::map<int, std::string> files;
    std::map<int, std::string> titles;
    for (std::string_view line : lines) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string key = Lower(TrimSpace(line.substr(0, eq)));
        const std::string_view value = TrimSpace(line.substr(eq + 1));
        // Because empty values are skipped, an empty File3= makes no entry, and a later non-empty
        // File3= can still fill that index.
        if (value.empty())
            continue;
        if (const auto index = PlsIndex(key, "file"))
            files.emplace(*index, std::string(value));
        else if (const auto titled = PlsIndex(key, "title"))
            titles.emplace(*titled, std::string(value));
    }
    std::vector<PlaylistEntry> entries;
    // Only indexes with a FileN make entries; a TitleN without a matching FileN is dropped. Moving
    // url out is fine since files is not read again.
    for (auto& [index, url] : files) {
        const auto title = titles.find(index);
        entries.push_back({std::move(url), title == titles.end() ? std::string() : title->second});
    }
    return entries;
}

// The title of "#EXTINF:<duration> [attributes],<title>": what follows the first comma outside
// the attributes' quoted values.
std::string ExtinfTitle(std::string_view line) {
    // The caller matched the eight-character tag case-insensitively. For example, #EXTINF:-1
    // tvg-name="A, B",Jazz FM gives "Jazz FM", because the comma inside quotes is skipped; with no
    // unquoted comma the title is empty.
    line.remove_prefix(std::string_view("#EXTINF:").size());
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ',' && !quoted)
            return std::string(TrimSpace(line.substr(i + 1)));
    }
    return {};
}

std::vector<PlaylistEntry> ParseM3u(const std::vector<std::string_view>& lines) {
    std::vector<PlaylistEntry> entries;
    std::string title; // of the next entry
    for (std::string_view line : lines) {
        if (line.empty())
            continue;
        if (line.starts_with('#')) {
            // Any other comment line, #EXTM3U included, leaves the pending title in place for the
            // next URL line.
            if (Lower(line.substr(0, 8)) == "#extinf:")
                title = ExtinfTitle(line);
            continue;
        }
        // The title is moved into the entry and then cleared, so a URL with no #EXTINF before it
        // gets an empty title.
        entries.push_back({std::string(line), std::move(title)});
        title.clear();
    }
    return entries;
}

} // namespace

bool LooksLikePlaylistUrl(std::string_view url) {
    const std::size_t scheme = url.find("://");
    // The path search starts after the scheme's ://, or at the start when there is none; with no
    // slash after the host there is no path, so the URL is not a playlist.
    const std::size_t pathStart = url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    if (pathStart == std::string_view::npos)
        return false;
    std::string_view path = url.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    const std::string lower = Lower(path);
    return lower.ends_with(".pls") || lower.ends_with(".m3u") || lower.ends_with(".m3u8");
}

bool IsHlsPlaylist(std::string_view text) {
    // The match is case-sensitive and may be anywhere in the text.
    return text.find("#EXT-X-") != std::string_view::npos;
}

std::vector<PlaylistEntry> ParseTitledPlaylist(std::string_view text) {
    const std::vector<std::string_view> lines = Lines(text);
    const bool pls = std::any_of(lines.begin(), lines.end(),
                                 [](std::string_view line) { return Lower(line) == "[playlist]"; });
    return pls ? ParsePls(lines) : ParseM3u(lines);
}

std::vector<std::string> ParsePlaylistEntries(std::string_view text) {
    std::vector<std::string> urls;
    for (PlaylistEntry& entry : ParseTitledPlaylist(text))
        urls.push_back(std::move(entry.url));
    return urls;
}

} // namespace orvanta::bass
