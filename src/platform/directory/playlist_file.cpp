/*
 * Reads station playlists and writes one. PlaylistFormatOf picks the format by extension, else by
 * the first 512 bytes of the text. ParseStationPlaylist then runs the XSPF reader here, or the
 * engine's parser for .pls and .m3u. It keeps only entries whose URL the engine's policy accepts,
 * counting the rest in Hidden, and gives each kept entry a one-line name. ExtendedM3u goes the
 * other way, writing names and URLs as #EXTINF pairs.
 */
#include "platform/directory/playlist_file.h"

#include "platform/bass/playlist.h"
#include "platform/bass/url_policy.h"
#include "platform/directory/directory_json.h"
#include "platform/vcl/core/text.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>

namespace orvanta::directory {

namespace {

// Takes the text after the last dot in the part after the last '/': "Lists/Radio.M3U8" gives
// "m3u8", and "lists.v2/radio" gives "" because "radio" has no dot.
std::string LowerExtension(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::string_view base =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(base.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Tracks element depth, so only a <location> or <title> directly inside a <track> is read.
// trackDepth stays at the track's depth until that track's end tag resets it to -1.
std::vector<bass::PlaylistEntry> ParseXspf(std::string_view text, bool& malformed) {
    std::vector<bass::PlaylistEntry> entries;
    QXmlStreamReader xml(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    int depth = 0;
    int trackDepth = -1; // depth of the <track> being read, -1 outside one
    bass::PlaylistEntry track;
    // IncludeChildElements joins the text of nested elements instead of failing on them. The
    // reader is left on the element's end tag.
    const auto elementText = [&xml] {
        return xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toStdString();
    };
    // Elements are matched by their local name: files in the wild get the namespace wrong.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.name();
            // A <track> nested inside a track being read does not start a new one.
            if (trackDepth < 0 && name == QLatin1String("track")) {
                trackDepth = depth;
                track = {};
            } else if (depth == trackDepth + 1 && name == QLatin1String("location") &&
                       track.url.empty()) {
                track.url = elementText();
                // readElementText has already consumed this element's end tag, so the EndElement
                // branch never sees it to decrement depth.
                --depth; // its end was read with the text
            } else if (depth == trackDepth + 1 && name == QLatin1String("title")) {
                track.title = elementText();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == trackDepth) {
                trackDepth = -1;
                // A track that ends without a location is dropped.
                if (!track.url.empty())
                    entries.push_back(std::move(track));
            }
            --depth;
        }
    }
    // Tracks read before an XML error are still returned; Malformed tells the caller the file
    // stopped early.
    malformed = xml.hasError();
    return entries;
}

} // namespace

TPlaylistFormat PlaylistFormatOf(std::string_view fileName, std::string_view text) {
    const std::string ext = LowerExtension(fileName);
    if (ext == "pls")
        return TPlaylistFormat::Pls;
    if (ext == "xspf")
        return TPlaylistFormat::Xspf;
    if (ext == "m3u" || ext == "m3u8")
        return TPlaylistFormat::M3u;
    // substr clamps, so a text shorter than 512 bytes is taken whole.
    std::string_view head = text.substr(0, 512);
    // These markers are matched case-sensitively, unlike "[playlist]" below.
    if (head.find("<?xml") != std::string_view::npos ||
        head.find("<playlist") != std::string_view::npos)
        return TPlaylistFormat::Xspf;
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Anything else becomes M3u, including empty text.
    return lower.find("[playlist]") != std::string::npos ? TPlaylistFormat::Pls
                                                         : TPlaylistFormat::M3u;
}

TPlaylistImport ParseStationPlaylist(std::string_view text, TPlaylistFormat format) {
    TPlaylistImport import;
    std::vector<bass::PlaylistEntry> entries;
    if (format == TPlaylistFormat::Xspf)
        entries = ParseXspf(text, import.Malformed);
    else
        // One parser for .pls and .m3u, the engine's: it tells them apart by the text.
        entries = bass::ParseTitledPlaylist(text);
    for (bass::PlaylistEntry& entry : entries) {
        // Entries whose URL the engine refuses are only counted, never returned.
        if (!bass::NormalizeStreamUrl(entry.url)) {
            ++import.Hidden;
            continue;
        }
        TDirectoryStation station;
        station.Url = std::move(entry.url);
        // A title that is empty or only blanks leaves the name empty, so the URL is used as the
        // name instead.
        station.Name = OneLineName(entry.title);
        if (station.Name.empty())
            station.Name = station.Url;
        import.Stations.push_back(std::move(station));
    }
    return import;
}

std::string ExtendedM3u(const std::vector<TNamedUrl>& stations) {
    std::string out = "#EXTM3U\n";
    for (const TNamedUrl& station : stations) {
        const std::string url = vcl::WithoutLineBreaks(station.Url);
        // A URL that is empty or only spaces after line breaks are removed writes nothing for that
        // station, not even its #EXTINF line.
        if (url.find_first_not_of(' ') == std::string::npos)
            continue;
        out += "#EXTINF:-1," + vcl::WithoutLineBreaks(vcl::DisplayText(station.Name)) + "\n";
        out += url + "\n";
    }
    return out;
}

} // namespace orvanta::directory
