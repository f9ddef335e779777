// The kinds of station the engine must play: codecs, channel layouts and rates, playlists, HLS,
// redirects and ICY servers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine_fixture.h"

namespace orvanta::test {
namespace {

// One codec case for the parameterised test: the fixture file, the Content-Type it is served with,
// and the tone frequency expected on each measured output channel.
struct Format {
    const char* name;
    const char* file;
    const char* contentType;
    // Also sets the tolerance, 1% of itself: 4.4 Hz for the 440 Hz AAC file, 12 Hz for the 1200 Hz
    // FLAC.
    double frequency;
};

// Lets gtest show a failing case by its name rather than as raw bytes.
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.name;
}

class FormatTest : public EngineFixture, public ::testing::WithParamInterface<Format> {};

TEST_P(FormatTest, PlaysAtItsFrequencyResampledToTheDevice) {
    const Format& format = GetParam();
    Route route;
    route.file = Fixture(format.file);
    route.contentType = format.contentType;
    // The file is served once and not looped.
    route.loop = false;
    route.bytesPerSecond = 0;
    server.Add("/tone", route);
    const HSTREAM stream = Create("/tone");
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    Play(700);

    const std::vector<float> pcm = Pcm();
    // Finds the first frame louder than 0.2 across the fixture's channel count; a source that
    // never sounds gives the all-ones index.
    const std::size_t start = FirstSoundingFrame(pcm, channels, 0.2f);
    ASSERT_NE(start, static_cast<std::size_t>(-1)) << "no sound from " << format.name;
    // Skip the codec's fade-in, then measure 200 ms of both channels.
    const std::size_t from = start + kRate / 10;
    // Only output channels 0 and 1 are measured, so the mono files and the six-channel Vorbis file
    // must each bring the tone to both of them.
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> tone = ChannelOf(pcm, channels, c, from, kRate / 5);
        // kRate / 5 frames is 200 ms at any rate; a short slice means sound started too late for
        // Play(700) to cover the fade-in skip and the measurement.
        ASSERT_EQ(tone.size(), static_cast<std::size_t>(kRate / 5)) << format.name;
        EXPECT_NEAR(ZeroCrossingFrequency(tone, kRate), format.frequency, format.frequency * 0.01)
            << format.name << " channel " << c;
        // Above 0.2 rules out a tone that is present but barely audible.
        EXPECT_GT(ToneAmplitude(tone, kRate, format.frequency), 0.2) << format.name;
    }
}

// The name lambda turns each Format's name into the test's name, so names must be unique and
// usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Codecs, FormatTest,
    ::testing::Values(Format{"mp3", "tone_1k_stereo.mp3", "audio/mpeg", 1000},
                      Format{"aac_48k_mono", "tone_440_mono.aac", "audio/aac", 440},
                      Format{"vorbis_22k", "tone_660.ogg", "application/ogg", 660},
                      Format{"opus", "tone_880.opus", "audio/ogg", 880},
                      Format{"flac_16k_mono", "tone_1200_mono.flac", "audio/flac", 1200},
                      Format{"vorbis_5_1", "tone_550_5ch1.ogg", "application/ogg", 550}),
    [](const auto& info) { return std::string(info.param.name); });

using SourceTest = EngineFixture;

// Builds a Text route carrying the given body and Content-Type; the status is whatever Route
// defaults to.
Route TextRoute(std::string body, std::string type) {
    Route route;
    route.kind = Route::Kind::Text;
    route.body = std::move(body);
    route.contentType = std::move(type);
    return route;
}

TEST_F(SourceTest, PlaylistsResolveToTheirFirstEntryThatOpens) {
    const std::string live = server.Url("/live.mp3");
    const std::string dead = server.Url("/gone.mp3"); // 404
    struct Case {
        const char* path;
        std::string body;
    };
    const Case cases[] = {
        {"/a.pls", "[playlist]\nNumberOfEntries=2\nFile1=" + dead + "\nFile2=" + live + "\n"},
        {"/b.m3u", "#EXTM3U\n#EXTINF:-1,Dead\n" + dead + "\n#EXTINF:-1,Live\n" + live + "\n"},
        {"/c.m3u8", "#EXTM3U\nlive.mp3\n"}, // relative entry, no HLS tags
        {"/d.pls", "[playlist]\nFile1=file:///etc/passwd\nFile2=/live.mp3\n"},
        {"/e.m3u", "/b.m3u\n"}, // a playlist naming a playlist
    };
    for (const Case& c : cases)
        server.Add(c.path, TextRoute(c.body, "audio/x-mpegurl"));
    int played = 0;
    for (const Case& c : cases) {
        const HSTREAM stream = Create(c.path);
        EXPECT_NE(stream, 0u) << c.path;
        // The count is cumulative: each case must add exactly one request to /live.mp3, so a
        // second fetch of the live entry fails the case that made it.
        EXPECT_EQ(server.Requests("/live.mp3"), ++played) << c.path;
        BASS_StreamFree(stream);
    }
    // Three dead fetches: one from /a.pls, one from /b.m3u and one from /b.m3u again when /e.m3u
    // opens it.
    EXPECT_EQ(server.Requests("/gone.mp3"), 3);

    // A playlist whose only entry fails gives no stream.
    server.Add("/none.pls", TextRoute("[playlist]\nFile1=" + dead + "\n", "audio/x-scpls"));
    EXPECT_EQ(Create("/none.pls"), 0u);
}

// The stalled entry is held only for the 500 ms no-data time, then the next entry is tried; each
// is asked for once.
TEST_F(SourceTest, StalledPlaylistEntryGivesWayToTheNext) {
    bass::Tuning tuning;
    tuning.noDataTimeout = std::chrono::milliseconds(500);
    bass::SetTuning(tuning);
    Route stall;
    stall.kind = Route::Kind::Stall;
    server.Add("/stall.mp3", stall);
    server.Add("/s.pls",
               TextRoute("[playlist]\nFile1=/stall.mp3\nFile2=/live.mp3\n", "audio/x-scpls"));
    EXPECT_NE(Create("/s.pls"), 0u);
    EXPECT_EQ(server.Requests("/stall.mp3"), 1);
    EXPECT_EQ(server.Requests("/live.mp3"), 1);
}

TEST_F(SourceTest, HlsPlaysThroughItsSegments) {
    std::string playlist;
    {
        Route text = TextRoute("", "application/vnd.apple.mpegurl");
        std::ifstream in(Fixture("hls_tone.m3u8"));
        // Reads the whole fixture playlist into the route body unchanged.
        text.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        server.Add("/hls/tone.m3u8", text);
    }
    for (const char* segment : {"hls_tone0.ts", "hls_tone1.ts", "hls_tone2.ts"}) {
        Route route;
        route.file = Fixture(segment);
        route.contentType = "video/mp2t";
        route.loop = false;
        route.bytesPerSecond = 0;
        // Segments are served under /hls/, beside the playlist that names them.
        server.Add(std::string("/hls/") + segment, route);
    }
    const HSTREAM stream = Create("/hls/tone.m3u8");
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    Play(800);
    const std::vector<float> tone = Tail(300);
    EXPECT_NEAR(ZeroCrossingFrequency(tone, kRate), 1000.0, 10.0);
    EXPECT_GT(ToneAmplitude(tone, kRate, 1000.0), 0.4);
    // At least the first segment must be fetched for the tone to come through.
    EXPECT_GE(server.Requests("/hls/hls_tone0.ts"), 1);
}

TEST_F(SourceTest, LiveBurstCutAtEveryOffsetOfAFramePlays) {
    // An Icecast burst starts wherever the mount's queue was cut. 128 kbps at 44.1 kHz makes
    // frames of 417 or 418 bytes; some cut points look like an image or a video stream to a
    // probe of the first bytes, so the server's Content-Type must decide.
    Route route = LiveTone();
    // Offsets 0 to 417 cover every starting byte of the longest, 418-byte, frame; re-adding the
    // same path replaces its route each time.
    for (std::size_t offset = 0; offset < 418; ++offset) {
        route.startAt = offset;
        server.Add("/cut.mp3", route);
        const HSTREAM stream = Create("/cut.mp3");
        EXPECT_NE(stream, 0u) << "burst cut at " << offset;
        BASS_StreamFree(stream);
    }
}

// A missing or non-audio Content-Type is probed on the first connection. A declared audio type is
// tried first, so AAC served as audio/mpeg needs a second, probed, connection.
TEST_F(SourceTest, StationsWithoutAFittingContentTypeAreProbed) {
    struct Case {
        const char* contentType; // "": no Content-Type at all
        const char* file;
        double frequency;
        int connections; // a wrong type costs one more, probed, connection
    };
    const Case cases[] = {
        {"", "tone_1k_stereo.mp3", 1000, 1},
        {"application/octet-stream", "tone_660.ogg", 660, 1},
        {"text/html", "tone_880.opus", 880, 1},
        {"audio/mpeg", "tone_440_mono.aac", 440, 2},
    };
    for (const Case& c : cases) {
        Route route;
        route.file = Fixture(c.file);
        route.contentType = c.contentType;
        // One path per file, so request counts of the cases do not mix.
        const std::string path = std::string("/typed_") + c.file;
        server.Add(path, route);
        const HSTREAM stream = Create(path);
        ASSERT_NE(stream, 0u) << c.contentType << " " << c.file;
        EXPECT_EQ(server.Requests(path), c.connections) << c.contentType << " " << c.file;
        ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
        Play(600);
        // A 2% tolerance: 20 Hz for the 1000 Hz MP3, 8.8 Hz for the 440 Hz AAC.
        EXPECT_NEAR(ZeroCrossingFrequency(Tail(200), kRate), c.frequency, c.frequency * 0.02)
            << c.contentType << " " << c.file;
        BASS_StreamFree(stream);
    }
}

// Self-naming playlists must fail without an unbounded chain of fetches.
TEST_F(SourceTest, PlaylistsNamingThemselvesCostABoundedNumberOfRequests) {
    // Each HLS playlist names itself: as its only segment, or as its only variant.
    server.Add("/self.m3u8", TextRoute("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nself.m3u8\n",
                                       "application/vnd.apple.mpegurl"));
    server.Add("/master.m3u8",
               TextRoute("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nmaster.m3u8\n",
                         "application/vnd.apple.mpegurl"));
    // A .pls naming itself and twenty playlists that each name themselves.
    std::string list = "[playlist]\nFile1=/self.pls\n";
    // Adds /p0.pls to /p19.pls as File2 to File21 of /self.pls; each names only itself.
    for (int i = 0; i < 20; ++i) {
        const std::string name = "/p" + std::to_string(i) + ".pls";
        list += "File" + std::to_string(i + 2) + "=" + name + "\n";
        server.Add(name, TextRoute("[playlist]\nFile1=" + name + "\n", "audio/x-scpls"));
    }
    server.Add("/self.pls", TextRoute(list, "audio/x-scpls"));

    // Half a second above the create limit allows for the connections and the teardown.
    const auto limit = bass::CurrentTuning().createLimit + std::chrono::milliseconds(500);
    for (const char* path : {"/self.m3u8", "/master.m3u8"}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Create(path), 0u) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, limit) << path;
        // Eight at once, then two a second, for at most the create limit.
        EXPECT_LE(server.Requests(path), 20) << path;
    }
    EXPECT_EQ(Create("/self.pls"), 0u);
    int fetched = server.Requests("/self.pls");
    for (int i = 0; i < 20; ++i)
        fetched += server.Requests("/p" + std::to_string(i) + ".pls");
    // /self.pls names itself first, yet it is fetched only once.
    EXPECT_EQ(server.Requests("/self.pls"), 1);
    // Across the 21 playlists, at most eight fetches in all, so most nested entries are never
    // opened.
    EXPECT_LE(fetched, 8);
}

// A 302 to /live.mp3 must lead to exactly one request there.
TEST_F(SourceTest, RedirectsAreFollowed) {
    Route redirect;
    redirect.kind = Route::Kind::Status;
    redirect.status = 302;
    redirect.location = server.Url("/live.mp3");
    server.Add("/moved", redirect);
    const HSTREAM stream = Create("/moved");
    EXPECT_NE(stream, 0u);
    EXPECT_EQ(server.Requests("/live.mp3"), 1);
}

// Two stations with different metadata intervals, one answering with an ICY status line. Only the
// first is played, yet the wait needs both titles, so a stream that is not playing still reads its
// tags.
TEST_F(SourceTest, IcyNameAndTitleAreKeptPerStream) {
    Route one = LiveTone();
    one.icyStatusLine = true;
    one.icyName = "Radio One";
    one.icyMetaInt = 4000;
    one.streamTitle = "Artist - Song";
    Route two = LiveTone();
    two.icyName = "Radio Two";
    two.icyMetaInt = 2000;
    two.streamTitle = "Rock 'n' Roll";
    server.Add("/one", one);
    server.Add("/two", two);

    const HSTREAM a = Create("/one");
    const HSTREAM b = Create("/two");
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(a, FALSE));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return bass::GetStreamTags(a)->title == "Artist - Song" &&
                   bass::GetStreamTags(b)->title == "Rock 'n' Roll";
        },
        std::chrono::milliseconds(3000)));
    EXPECT_EQ(bass::GetStreamTags(a)->name, "Radio One");
    EXPECT_EQ(bass::GetStreamTags(b)->name, "Radio Two");
    // Metadata blocks are taken out of the audio: the tone stays clean.
    Play(600);
    const std::vector<float> tone = Tail(400);
    EXPECT_NEAR(ZeroCrossingFrequency(tone, kRate), kToneHz, 10.0);
    // The peak bound catches clicks that stray metadata bytes would add to the tone.
    EXPECT_LT(Peak(tone), 0.6);
    BASS_StreamFree(a);
    // A freed stream's tags are gone.
    EXPECT_FALSE(bass::GetStreamTags(a).has_value());
}

TEST_F(SourceTest, MonoDeviceMixesBothSidesIntoOne) {
    // The engine is freed first, since a second Init without Free fails.
    BASS_Free();
    ASSERT_TRUE(Init(-1, BASS_DEVICE_MONO));
    const HSTREAM stream = Create("/live.mp3");
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    Play(800);
    const std::vector<float> tone = Tail(300);
    EXPECT_NEAR(ToneAmplitude(tone, kRate, kToneHz), (kToneLeft + kToneRight) / 2, 0.03);
    const DWORD level = BASS_ChannelGetLevel(stream);
    // On a mono device both halves of the level word match. The expected half is 0.375 × 32768 =
    // 12288, give or take 1638.
    EXPECT_EQ(level & 0xFFFF, level >> 16);
    EXPECT_NEAR(static_cast<double>(level & 0xFFFF), 0.375 * 32768, 0.05 * 32768);
}

} // namespace
} // namespace orvanta::test
