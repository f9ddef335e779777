// Playlist files in and out: each format read with its titles, refused entries left out, and an
// exported list read back exactly.
#include <gtest/gtest.h>

#include "platform/directory/playlist_file.h"

namespace orvanta::directory {
namespace {

// Only name and URL, so comparing imports ignores the other station fields; the defaulted ==
// compares both.
struct NameUrl {
    std::string name;
    std::string url;
    bool operator==(const NameUrl&) const = default;
};

std::vector<NameUrl> NamesAndUrls(const TPlaylistImport& import) {
    std::vector<NameUrl> out;
    for (const TDirectoryStation& s : import.Stations)
        out.push_back({s.Name, s.Url});
    return out;
}

TEST(PlaylistFileTest, EachFormatGivesItsStationsWithTheirNames) {
    struct Case {
        const char* file;
        std::string text;
        std::vector<NameUrl> stations;
        int hidden;
    };
    // M3U: an EXTINF title names the next URL, a local path is refused and counted, and a bare URL
    // takes itself as name. M3U8: a BOM and CR LF are accepted, and the title is what follows the
    // attribute list, so the comma inside the quoted tvg-logo is skipped and the one in the title
    // kept. PLS: titles pair with files by number. XSPF: entities are decoded, the location is
    // trimmed, and a title inside extension is not the track's title.
    const Case cases[] = {
        {"radio.m3u",
         "#EXTM3U\n#EXTINF:-1,Радио Рекорд\nhttp://air.example/record_320\n"
         "#EXTINF:-1,Local\n/home/u/music/song.mp3\nhttp://bare.example/stream\n",
         {{"Радио Рекорд", "http://air.example/record_320"},
          {"http://bare.example/stream", "http://bare.example/stream"}},
         1},
        {"list.M3U8",
         "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1 tvg-logo=\"a,b.png\",Jazz, Blues\r\n"
         "https://[2001:db8::1]:8443/jazz?fmt=aac&q=hi\r\n",
         {{"Jazz, Blues", "https://[2001:db8::1]:8443/jazz?fmt=aac&q=hi"}},
         0},
        {"stations.pls",
         "[playlist]\nNumberOfEntries=3\nFile1=http://a.example/1\nTitle1=Первое\n"
         "File2=file:///etc/passwd\nTitle2=Secret\nFile3=http://c.example/my stream\n"
         "Version=2\n",
         {{"Первое", "http://a.example/1"},
          {"http://c.example/my stream", "http://c.example/my stream"}},
         1},
        {"mix.xspf",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><title>Mine</title>"
         "<trackList>"
         "<track><title>Станция &amp; Co</title><location>http://x.example/a?b=1&amp;c=2"
         "</location></track>"
         "<track><location>  https://y.example/live  </location><creator>Y</creator>"
         "<extension application=\"a\"><title>not this</title></extension></track>"
         "<track><title>Disk</title><location>file:///music/a.ogg</location></track>"
         "<track><title>No location</title></track>"
         "</trackList></playlist>",
         {{"Станция & Co", "http://x.example/a?b=1&c=2"},
          {"https://y.example/live", "https://y.example/live"}},
         1},
        // Named oddly: told by what it holds.
        {"export.txt",
         "[Playlist]\nFile1=http://a.example/1\nTitle1=A\n",
         {{"A", "http://a.example/1"}},
         0},
        {"no-extension",
         "<?xml version=\"1.0\"?><playlist><trackList><track><location>"
         "http://a.example/x</location></track></trackList></playlist>",
         {{"http://a.example/x", "http://a.example/x"}},
         0},
        {"empty.m3u", "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The format is chosen from name and text together, which is how export.txt and
        // no-extension are told by what they hold.
        const TPlaylistImport import =
            ParseStationPlaylist(c.text, PlaylistFormatOf(c.file, c.text));
        // No case is Malformed, the empty file included, which simply gives nothing.
        EXPECT_FALSE(import.Malformed);
        EXPECT_EQ(NamesAndUrls(import), c.stations);
        EXPECT_EQ(import.Hidden, c.hidden);
    }
}

// XSPF that stops short, nests wrongly or is not XML at all is flagged Malformed rather than read
// in part.
TEST(PlaylistFileTest, BrokenXspfIsReportedAsSuch) {
    for (const char* text : {"<playlist><trackList><track><location>http://a/x</location>",
                             "<playlist><track></playlist>", "not xml at all"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(ParseStationPlaylist(text, TPlaylistFormat::Xspf).Malformed);
    }
}

TEST(PlaylistFileTest, ExportedListReadsBackExactly) {
    // Names with commas, ampersands and a leading #, URLs with spaces, brackets, query, fragment
    // and non-ASCII text: each must survive the round trip unchanged.
    const std::vector<TNamedUrl> cases = {
        {"Радио Маяк", "http://icecast.example/mayak.mp3"},
        {"Rock, Pop & Jazz", "http://a.example/listen?sid=1&type=mp3"},
        {"Пробелы в адресе", "http://a.example/my station/live stream.mp3"},
        {"IPv6", "http://[::1]:8000/stream"},
        {"IPv6 https", "https://[2001:db8::7]/a;b=c?x=%20y#frag"},
        {"# not a comment", "http://a.example/#hash"},
        {"Ёлка 🎄", "https://xn--e1afmkfd.example/ёлка"},
    };
    // Each entry becomes an EXTINF line with -1 and the name, then the URL line, after one #EXTM3U
    // header.
    const std::string file = ExtendedM3u(cases);
    EXPECT_TRUE(
        file.starts_with("#EXTM3U\n#EXTINF:-1,Радио Маяк\nhttp://icecast.example/mayak.mp3\n"))
        << file;
    // The same text read as .m3u, .m3u8 and with no extension must give the same names and URLs in
    // order.
    for (const char* name : {"back.m3u", "back.m3u8", "back"}) {
        SCOPED_TRACE(name);
        const TPlaylistImport import = ParseStationPlaylist(file, PlaylistFormatOf(name, file));
        ASSERT_EQ(import.Stations.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(import.Stations[i].Name, cases[i].Name);
            EXPECT_EQ(import.Stations[i].Url, cases[i].Url);
        }
    }
}

TEST(PlaylistFileTest, ExportWritesUtf8AndKeepsEveryEntryOnItsLines) {
    // "Радио" as an older list keeps it, in Windows-1251.
    const std::string cp1251 = "\xD0\xE0\xE4\xE8\xEE";
    // Export converts the Windows-1251 name to UTF-8, removes CR and LF from names and URLs, and
    // drops entries whose URL is empty or only spaces.
    const std::string file = ExtendedM3u({{cp1251, "http://a.example/1"},
                                          {"Two\r\nlines", "http://a.example/2\n"},
                                          {"No address", ""},
                                          {"Blank address", "   "}});
    EXPECT_EQ(file, "#EXTM3U\n#EXTINF:-1,Радио\nhttp://a.example/1\n"
                    "#EXTINF:-1,Twolines\nhttp://a.example/2\n");
    // An empty list still gives the header line.
    EXPECT_EQ(ExtendedM3u({}), "#EXTM3U\n");
}

} // namespace
} // namespace orvanta::directory
