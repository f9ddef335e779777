// Reading the directory's search answer: which entries become stations, with which URL and name.
#include <gtest/gtest.h>

#include "platform/directory/directory_json.h"

namespace orvanta::directory {
namespace {

// The name is trimmed of spaces and the newline; a non-empty url_resolved wins over url, and url
// serves when url_resolved is empty; null fields come out as empty text and a zero bitrate stays
// 0.
TEST(DirectoryJsonTest, StationsInOrderWithTheirDetails) {
    const TParsedStations parsed = ParseDirectoryStations(R"([
      {"name": "  Радио Маяк\n", "url": "http://old.example/mayak", "url_resolved":
       "http://icecast.example/mayak.mp3", "country": "The Russian Federation",
       "countrycode": "RU", "codec": "MP3", "bitrate": 128, "tags": "news,talk",
       "votes": 12, "lastcheckok": 1},
      {"name": "Jazz", "url": "https://jazz.example/live?x=1&y=2", "url_resolved": "",
       "codec": "AAC+", "bitrate": 0, "tags": null, "country": null},
      {"name": "", "url_resolved": "http://[::1]:8000/s"}
    ])");
    ASSERT_TRUE(parsed.Valid);
    EXPECT_EQ(parsed.Hidden, 0);
    // Fields in order: name, URL, country, country code, codec, bitrate, tags.
    const std::vector<TDirectoryStation> expected = {
        {"Радио Маяк", "http://icecast.example/mayak.mp3", "The Russian Federation", "RU", "MP3",
         128, "news,talk"},
        {"Jazz", "https://jazz.example/live?x=1&y=2", "", "", "AAC+", 0, ""},
        // A station without a name is shown by its address.
        {"http://[::1]:8000/s", "http://[::1]:8000/s", "", "", "", 0, ""},
    };
    EXPECT_EQ(parsed.Stations, expected);
}

// Seven of eight entries are left out: a non-object, a name of the wrong type, no URL, file: and
// pipe: schemes, a URL holding CR LF, and an entry whose ftp url_resolved is refused even though
// its url is fine, so a refused resolved URL does not fall back to url.
TEST(DirectoryJsonTest, BrokenEntriesAndRefusedUrlsAreLeftOutAndCounted) {
    const TParsedStations parsed = ParseDirectoryStations(R"([
      "not an object",
      {"name": 5, "url": "http://a.example/typed-wrong"},
      {"name": "No URL at all"},
      {"name": "Local file", "url_resolved": "file:///etc/passwd"},
      {"name": "Pipe", "url": "pipe:cat"},
      {"name": "Forged header", "url": "http://a.example/x\r\nHost: evil"},
      {"name": "Good", "url": "http://good.example/ok"},
      {"name": "Resolved refused", "url": "http://fine.example/", "url_resolved": "ftp://x/y"}
    ])");
    ASSERT_TRUE(parsed.Valid);
    ASSERT_EQ(parsed.Stations.size(), 1u);
    EXPECT_EQ(parsed.Stations[0].Name, "Good");
    EXPECT_EQ(parsed.Hidden, 7);
}

// Empty text, HTML, cut JSON, an object, a bare string and a cut array all give Valid false and no
// stations; only an array, even an empty one, is an answer.
TEST(DirectoryJsonTest, AnythingButAJsonArrayIsNoAnswer) {
    for (const char* body :
         {"", "<html>502 Bad Gateway</html>", "[{\"name\": \"cut", "{}", "\"text\"", "[1,2,"}) {
        SCOPED_TRACE(body);
        const TParsedStations parsed = ParseDirectoryStations(body);
        EXPECT_FALSE(parsed.Valid);
        EXPECT_TRUE(parsed.Stations.empty());
    }
    EXPECT_TRUE(ParseDirectoryStations("[]").Valid);
}

} // namespace
} // namespace orvanta::directory
