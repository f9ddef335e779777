// Station addresses, playlists and ICY tags: the text the engine takes from outside.
#include <gtest/gtest.h>

#include "platform/bass/demuxer_choice.h"
#include "platform/bass/icy_tags.h"
#include "platform/bass/playlist.h"
#include "platform/bass/url_policy.h"

namespace orvanta::bass {
namespace {

// Each case is a raw address and the exact string NormalizeStreamUrl must return, or nullptr where
// it must return no value. Accepted addresses have the scheme lower-cased and the rest kept as
// written, surrounding whitespace trimmed, and inner spaces percent-encoded. Refused are every
// scheme but http and https (including concat:, subfile:, pipe: and data:), an empty host, and
// control characters inside the address.
TEST(UrlPolicyTest, OnlyHttpAndHttpsWithAHostAreAccepted) {
    struct Case {
        const char* url;
        const char* expected; // nullptr: refused
    };
    const Case cases[] = {
        {"http://radio.example/stream", "http://radio.example/stream"},
        // FFmpeg knows only the lower-case scheme; the rest keeps its case.
        {"HTTPS://radio.example:8443/a.mp3", "https://radio.example:8443/a.mp3"},
        {"HtTp://Radio.Example/Live", "http://Radio.Example/Live"},
        {"  http://radio.example/live\r\n", "http://radio.example/live"}, // list-file line ends
        {"http://radio.example/my station", "http://radio.example/my%20station"},
        {"file:///etc/passwd", nullptr},
        {"concat:http://a/x|http://a/y", nullptr},
        {"subfile:,,start,0,end,0,,:http://a/x", nullptr},
        {"pipe:0", nullptr},
        {"data:audio/mpeg;base64,AAAA", nullptr},
        {"ftp://radio.example/a.mp3", nullptr},
        {"tcp://127.0.0.1:8000", nullptr},
        {"http:///etc/passwd", nullptr},
        {"http://", nullptr},
        {"", nullptr},
        {"http://radio.example/a\r\nX-Injected: 1", nullptr},
        {"http://radio.example/a\tb", nullptr},
    };
    for (const Case& c : cases) {
        // ASSERT_TRUE ends the whole test at the first address that is wrongly refused, so later
        // cases go unchecked until it passes; the streamed address names the failing case.
        const auto got = NormalizeStreamUrl(c.url);
        if (c.expected) {
            ASSERT_TRUE(got.has_value()) << c.url;
            EXPECT_EQ(*got, c.expected);
        } else {
            EXPECT_FALSE(got.has_value()) << c.url;
        }
    }
}

// The server's media type is matched case-insensitively, with surrounding spaces and any
// parameters after ';' ignored. It must match a known type exactly, so "audio/mpeg-x" gets no
// demuxer. A nullptr result leaves the format to byte probing, and playlist types get nullptr here
// too.
TEST(DemuxerChoiceTest, ServersContentTypeNamesTheDemuxer) {
    struct Case {
        const char* type;
        const char* demuxer; // nullptr: probe the bytes
    };
    const Case cases[] = {
        {"audio/mpeg", "mp3"},
        {"Audio/MPEG; charset=UTF-8", "mp3"},
        {" audio/aacp ", "aac"},
        {"audio/aac", "aac"},
        {"application/ogg", "ogg"},
        {"audio/ogg", "ogg"},
        {"audio/x-flac", "flac"},
        {"audio/mpegurl", nullptr}, // playlists are not read here
        {"application/vnd.apple.mpegurl", nullptr},
        {"application/octet-stream", nullptr},
        {"text/html", nullptr},
        {"audio/mpeg-x", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const char* got = DemuxerForContentType(c.type);
        // EXPECT_STREQ compares the text, since the returned pointer need not be the literal's. An
        // expected nullptr has to be checked as a pointer, because EXPECT_STREQ cannot stand in
        // for that.
        if (c.demuxer)
            EXPECT_STREQ(got, c.demuxer) << c.type;
        else
            EXPECT_EQ(got, nullptr) << c.type;
    }
}

TEST(UrlPolicyTest, PlaylistEntriesResolveAgainstThePlaylist) {
    struct Case {
        const char* base;
        const char* ref;
        const char* expected;
    };
    const Case cases[] = {
        {"http://a.example/dir/list.pls?x=1", "http://b.example/s", "http://b.example/s"},
        {"http://a.example/dir/list.pls?x=1", "stream.mp3", "http://a.example/dir/stream.mp3"},
        {"http://a.example/dir/list.pls", "/root.mp3", "http://a.example/root.mp3"},
        {"https://a.example/dir/list.m3u", "//c.example/s", "https://c.example/s"},
        {"http://a.example", "s.mp3", "http://a.example/s.mp3"},
        {"http://a.example/l.m3u", "s.mp3?u=http://x", "http://a.example/s.mp3?u=http://x"},
        {"http://a.example/l.m3u", "file:///etc/passwd", "file:///etc/passwd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveUrl(c.base, c.ref), c.expected) << c.base << " + " << c.ref;
}

TEST(PlaylistTest, RecognisesPlaylistUrlsByPath) {
    EXPECT_TRUE(LooksLikePlaylistUrl("http://a/listen.pls"));
    EXPECT_TRUE(LooksLikePlaylistUrl("http://a/x/LISTEN.M3U?sid=1"));
    EXPECT_TRUE(LooksLikePlaylistUrl("https://a/live.m3u8#t"));
    EXPECT_FALSE(LooksLikePlaylistUrl("http://a/stream.mp3"));
    EXPECT_FALSE(LooksLikePlaylistUrl("http://a/get?file=x.pls"));
    EXPECT_FALSE(LooksLikePlaylistUrl("http://a.pls"));
}

// PLS entries come out ordered by the number in FileN, not by line order, and other keys are
// ignored. Keys are matched case-insensitively, and spaces around '=' and the value are trimmed.
// M3U lines keep their order, with '#' lines and blank lines skipped and the rest trimmed.
// Relative entries stay unresolved, and empty text or zero entries give an empty list.
TEST(PlaylistTest, EntriesInPlaylistOrder) {
    struct Case {
        const char* text;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"[playlist]\r\nNumberOfEntries=2\r\nFile2=http://b/2\r\nTitle1=One\r\n"
         "File1=http://a/1\r\nLength1=-1\r\nVersion=2\r\n",
         {"http://a/1", "http://b/2"}},
        {"\xEF\xBB\xBF[Playlist]\nfile1 = http://a/1 \n", {"http://a/1"}},
        {"#EXTM3U\n#EXTINF:-1,Radio\nhttp://a/1\n\n  relative.mp3  \n",
         {"http://a/1", "relative.mp3"}},
        {"", {}},
        {"[playlist]\nNumberOfEntries=0\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParsePlaylistEntries(c.text), c.entries) << c.text;
    // A header with #EXT-X-TARGETDURATION marks the text as HLS, while #EXTM3U with only #EXTINF
    // lines does not.
    EXPECT_TRUE(IsHlsPlaylist("#EXTM3U\n#EXT-X-TARGETDURATION:2\nseg0.ts\n"));
    EXPECT_FALSE(IsHlsPlaylist("#EXTM3U\n#EXTINF:-1,Radio\nhttp://a/1\n"));
}

TEST(IcyTagsTest, NameAndTitle) {
    // The header name matches whatever its case ("icy-NAME"), and the value is trimmed. Headers
    // without a name give no value rather than an empty string.
    EXPECT_EQ(IcyNameFromHeaders("Icy-Br: 128\nicy-NAME:  Radio One \nicy-genre: x\n"),
              "Radio One");
    EXPECT_FALSE(IcyNameFromHeaders("icy-br: 128\n").has_value());
    EXPECT_EQ(StreamTitleFromMetadata("StreamTitle='Artist - Song';StreamUrl='';"),
              "Artist - Song");
    // Quotes inside the title are kept, so the title does not end at the first quote after the
    // opening one. An empty title yields an empty string, while a block without StreamTitle yields
    // no value.
    EXPECT_EQ(StreamTitleFromMetadata("StreamTitle='Rock 'n' Roll';"), "Rock 'n' Roll");
    EXPECT_EQ(StreamTitleFromMetadata("StreamTitle='';"), "");
    EXPECT_FALSE(StreamTitleFromMetadata("StreamUrl='x';").has_value());
}

} // namespace
} // namespace orvanta::bass
