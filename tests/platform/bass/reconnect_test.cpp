// Live stations that drop: the engine reconnects by itself with a fresh request and keeps trying
// for as long as the stream lives, so a station that comes back is heard again; only an address
// that never played is given up, at once, on a client error.
#include <gtest/gtest.h>

#include <array>

#include "engine_fixture.h"

namespace orvanta::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
constexpr DWORD kFailure = 0xFFFFFFFF;
constexpr milliseconds kPeriod(600);

class ReconnectTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        bass::Tuning tuning;
        tuning.reconnectFirst = milliseconds(50);
        tuning.reconnectQuick = milliseconds(100);
        tuning.reconnectQuickFor = milliseconds(400);
        tuning.reconnectPeriod = kPeriod;
        tuning.noDataTimeout = milliseconds(1000);
        bass::SetTuning(tuning);
    }

    // The live tone, cut after about a quarter of a second past the burst.
    static Route Dropping(int connections) {
        Route route = LiveTone();
        route.dropAfterBytes = 20000;
        route.dropConnections = connections;
        return route;
    }

    static Route Status(int status) {
        Route route;
        route.kind = Route::Kind::Status;
        route.status = status;
        return route;
    }

    // The tone's left channel reads about half scale once the station is heard.
    static bool Heard(HSTREAM stream) {
        const DWORD level = BASS_ChannelGetLevel(stream);
        return level != kFailure && (level & 0xFFFF) > 8000;
    }
};

TEST_F(ReconnectTest, DroppedStationComesBackByItself) {
    server.Add("/drop", Dropping(1));
    const HSTREAM stream = Create("/drop");
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    ASSERT_TRUE(WaitUntil([&] { return bass::ConnectionCount(stream) >= 2; }, milliseconds(3000)));
    EXPECT_NE(BASS_ChannelGetLevel(stream), kFailure);
    // Past everything the first connection delivered (1.25 s), the tone still plays.
    Play(1800);
    const std::vector<float> tone = Tail(300);
    EXPECT_NEAR(ZeroCrossingFrequency(tone, kRate), kToneHz, 10.0);
    EXPECT_NEAR(ToneAmplitude(tone, kRate, kToneHz), kToneLeft, 0.05);
    EXPECT_EQ(server.Requests("/drop"), 2);
}

// How a station is away: Icecast answers 404 while a mount waits for its source, a server being
// restarted answers 503.
class OutageTest : public ReconnectTest, public ::testing::WithParamInterface<int> {};

TEST_P(OutageTest, StationIsTriedUntilItReturnsAndHeardWithinOnePeriod) {
    server.Add("/live", LiveTone());
    const HSTREAM stream = Create("/live");
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    ASSERT_TRUE(WaitUntil([&] { return Heard(stream); }, milliseconds(2000)));

    server.Add("/live", Status(GetParam()));
    server.DropConnections();
    // Long past the quick attempts, and past what the ring held when the station went.
    std::this_thread::sleep_for(milliseconds(3500));
    const int during = server.Requests("/live") - 1;
    // Tried all along, yet never in a tight loop: the quick attempts, then one per period.
    EXPECT_GE(during, 6);
    EXPECT_LE(during, 16);
    // Meanwhile the channel plays silence: level 0, a flat spectrum, not the failure value.
    EXPECT_EQ(BASS_ChannelGetLevel(stream), 0u);
    std::array<float, 513> bins;
    bins.fill(7.0f);
    EXPECT_NE(BASS_ChannelGetData(stream, bins.data(), BASS_DATA_FFT1024), kFailure);
    for (std::size_t k = 0; k < 512; ++k)
        ASSERT_EQ(bins[k], 0.0f) << k;

    server.Add("/live", LiveTone());
    const auto back = Clock::now();
    ASSERT_TRUE(WaitUntil([&] { return Heard(stream); }, milliseconds(3000)));
    // One period, plus the connection, the first frames and the device's latency.
    EXPECT_LT(Clock::now() - back, kPeriod + milliseconds(600));
    Play(300);
    EXPECT_NEAR(ZeroCrossingFrequency(Tail(200), kRate), kToneHz, 10.0);
}

INSTANTIATE_TEST_SUITE_P(AwayAs, OutageTest, ::testing::Values(404, 503));

TEST_F(ReconnectTest, FreeingAStreamThatWaitsToReconnectIsPromptAndEndsTheAttempts) {
    bass::Tuning tuning = bass::CurrentTuning();
    tuning.reconnectFirst = milliseconds(5000);
    bass::SetTuning(tuning);
    server.Add("/live", LiveTone());
    const HSTREAM stream = Create("/live");
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    server.Add("/live", Status(404));
    server.DropConnections();
    std::this_thread::sleep_for(milliseconds(200));
    const auto start = Clock::now();
    ASSERT_TRUE(BASS_StreamFree(stream));
    EXPECT_LT(Clock::now() - start, milliseconds(200));
    EXPECT_EQ(server.Requests("/live"), 1);
}

TEST_F(ReconnectTest, AddressThatNeverPlayedIsGivenUpAtOnceOnAClientError) {
    for (const int status : {404, 403, 410}) {
        server.Add("/wrong", Status(status));
        const auto start = Clock::now();
        EXPECT_EQ(Create("/wrong"), 0u) << status;
        EXPECT_LT(Clock::now() - start, milliseconds(500)) << status;
    }
    EXPECT_EQ(server.Requests("/wrong"), 3);
}

TEST_F(ReconnectTest, FileOfKnownSizeEndsWithoutReconnecting) {
    Route route;
    route.file = Fixture("tone_1200_mono.flac");
    route.contentType = "audio/flac";
    route.loop = false;
    route.bytesPerSecond = 0;
    server.Add("/file.flac", route);
    const HSTREAM stream = Create("/file.flac");
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    ASSERT_TRUE(
        WaitUntil([&] { return BASS_ChannelGetLevel(stream) == kFailure; }, milliseconds(4000)));
    Play(2 * kPeriod.count());
    EXPECT_EQ(server.Requests("/file.flac"), 1);
}

} // namespace
} // namespace orvanta::test
