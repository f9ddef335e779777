// Playlist entries with their titles: the .pls TitleN of each FileN, the #EXTINF text of an .m3u.
#include <gtest/gtest.h>

#include "platform/bass/playlist.h"

namespace orvanta::bass {
namespace {

// Each case pairs raw playlist text with the entries expected from it, in order. For the first
// case, Title2 comes before File1 yet still lands on File2, File3 has no Title3 and gets an empty
// title, and Title4 has no File4, so it adds nothing: three entries in all.
TEST(PlaylistTitlesTest, EachEntryKeepsItsOwnTitle) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<PlaylistEntry> entries;
    };
    const Case cases[] = {
        {"pls titles follow their index, not their line",
         "[playlist]\nTitle2=Второе\nFile1=http://a/1\nFile2=http://b/2\nTitle1=First\n"
         "File3=http://c/3\nTitle4=orphan\n",
         {{"http://a/1", "First"}, {"http://b/2", "Второе"}, {"http://c/3", ""}}},
        {"m3u titles belong to the next entry only",
         "#EXTM3U\n#EXTINF:-1,Радио Один\n#EXTVLCOPT:network-caching=1000\nhttp://a/1\n"
         "http://b/2\n#EXTINF:123,Last\r\nhttp://c/3\r\n",
         {{"http://a/1", "Радио Один"}, {"http://b/2", ""}, {"http://c/3", "Last"}}},
        {"the title is what follows the first comma outside quoted attributes",
         "#EXTINF:-1 tvg-name=\"a,b\" group-title=\"x\",Rock, Pop & More\nhttp://a/1\n",
         {{"http://a/1", "Rock, Pop & More"}}},
        {"an #EXTINF without a comma gives no title",
         "#EXTINF:-1\nhttp://a/1\n#extinf:-1, lower case \nhttp://b/2\n",
         {{"http://a/1", ""}, {"http://b/2", "lower case"}}},
        {"a title left without an entry goes nowhere", "#EXTINF:-1,Lost\n", {}},
    };
    // Both parsers read every case, so a URL kept by one and dropped by the other fails here.
    for (const Case& c : cases) {
        // Labels any failure below with the case's name.
        SCOPED_TRACE(c.name);
        const std::vector<PlaylistEntry> entries = ParseTitledPlaylist(c.text);
        EXPECT_EQ(entries, c.entries);
        // The engine's own reading is the same entries, without the titles.
        std::vector<std::string> urls;
        // The URL list is derived from the expected entries, so both readers must keep the same
        // order.
        for (const PlaylistEntry& e : c.entries)
            urls.push_back(e.url);
        EXPECT_EQ(ParsePlaylistEntries(c.text), urls);
    }
}

} // namespace
} // namespace orvanta::bass
