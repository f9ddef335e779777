// Sounds of the program's own: a loop of given frames played over and over, heard whatever the
// master volume, with a gain of its own that slides at the output's pace.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_fixture.h"

namespace orvanta::test {
namespace {

using OwnSoundTest = EngineFixture;

constexpr DWORD kFailed = 0xFFFFFFFF;

// The first frame (of a stereo file) whose right channel is not silent.
std::size_t FirstHeard(const std::vector<float>& pcm) {
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2)
        if (pcm[i + 1] != 0.0f)
            return i / 2;
    return std::string::npos;
}

TEST_F(OwnSoundTest, LoopRepeatsItsFramesAndTheMasterVolumeLeavesItAlone) {
    // A sawtooth on the left, a constant on the right: any skipped, repeated or scaled frame
    // shows.
    constexpr std::size_t kLength = 441;
    std::vector<float> frames;
    for (std::size_t i = 0; i < kLength; ++i) {
        frames.push_back(-0.3f + 0.6f * static_cast<float>(i) / kLength);
        frames.push_back(0.25f);
    }
    ASSERT_TRUE(BASS_SetVolume(0.1f));
    const HSTREAM loop = bass::CreateLoopStream(frames, 2);
    ASSERT_NE(loop, 0u);
    EXPECT_EQ(bass::ChannelGain(loop), 1.0f);
    ASSERT_TRUE(BASS_ChannelPlay(loop, FALSE));
    Play(500);

    const std::vector<float> pcm = Pcm();
    const std::size_t first = FirstHeard(pcm);
    ASSERT_NE(first, std::string::npos);
    const std::size_t frameCount = pcm.size() / 2;
    ASSERT_GT(frameCount, first + 10 * kLength);
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < 10 * kLength; ++k) {
        const std::size_t at = (first + k) * 2;
        if (std::abs(pcm[at] - frames[(k % kLength) * 2]) > 1e-6f || pcm[at + 1] != 0.25f)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u);

    // The level reads what is heard of it; it carries no station tags.
    const DWORD level = BASS_ChannelGetLevel(loop);
    EXPECT_NEAR(static_cast<double>(level >> 16), 0.25 * 32768, 2.0);
    EXPECT_FALSE(bass::GetStreamTags(loop));
    EXPECT_EQ(bass::ConnectionCount(loop), 0);

    // A mono loop is heard on both sides.
    const HSTREAM mono = bass::CreateLoopStream({0.125f, -0.125f}, 1);
    ASSERT_NE(mono, 0u);
    ASSERT_TRUE(BASS_ChannelStop(loop));
    EXPECT_EQ(BASS_ChannelGetLevel(loop), kFailed);
    ASSERT_TRUE(BASS_ChannelPlay(mono, FALSE));
    Play(200);
    const std::vector<float> tail = Tail(50, 0);
    const std::vector<float> right = Tail(50, 1);
    EXPECT_EQ(tail, right);
    EXPECT_NEAR(Peak(tail), 0.125, 1e-6);

    EXPECT_TRUE(BASS_StreamFree(mono));
    EXPECT_FALSE(BASS_ChannelPlay(mono, FALSE));
    EXPECT_EQ(BASS_ChannelGetLevel(mono), kFailed);
    Play(150);
    EXPECT_EQ(Peak(Tail(50, 0)), 0.0);
}

TEST_F(OwnSoundTest, GainSlidesInAStraightLineOverPlayedAudio) {
    const HSTREAM loop = bass::CreateLoopStream({0.5f, 0.5f}, 2);
    ASSERT_NE(loop, 0u);
    ASSERT_TRUE(bass::SetChannelGain(loop, 0.2f));
    ASSERT_TRUE(bass::SlideChannelGain(loop, 1.0f, std::chrono::milliseconds(500)));
    ASSERT_TRUE(BASS_ChannelPlay(loop, FALSE));
    Play(900);

    const std::vector<float> pcm = Pcm();
    const std::size_t first = FirstHeard(pcm);
    ASSERT_NE(first, std::string::npos);
    ASSERT_GT(pcm.size() / 2, first + 30000);
    constexpr double kSlideFrames = kRate / 2;
    for (const std::size_t k : {0u, 5000u, 11025u, 20000u, 22049u, 25000u, 30000u}) {
        const double expected =
            0.5 * (0.2 + 0.8 * std::min(1.0, static_cast<double>(k + 1) / kSlideFrames));
        EXPECT_NEAR(pcm[(first + k) * 2], expected, 1e-4) << "frame " << k;
    }
    EXPECT_NEAR(*bass::ChannelGain(loop), 1.0f, 1e-6f);

    // Down to silence at once; the loop keeps its place.
    ASSERT_TRUE(bass::SetChannelGain(loop, 0.0f));
    Play(200);
    EXPECT_EQ(Peak(Tail(50, 0)), 0.0);
    EXPECT_NE(BASS_ChannelGetLevel(loop), kFailed);
}

TEST_F(OwnSoundTest, RefusesWhatItCannotPlay) {
    EXPECT_EQ(bass::CreateLoopStream({}, 2), 0u);
    EXPECT_EQ(bass::CreateLoopStream({0.1f, 0.2f, 0.3f}, 2), 0u);
    EXPECT_EQ(bass::CreateLoopStream({0.1f, 0.2f, 0.3f}, 3), 0u);
    const HSTREAM loop = bass::CreateLoopStream({0.1f}, 1);
    ASSERT_NE(loop, 0u);
    EXPECT_FALSE(bass::SetChannelGain(loop, 1.5f));
    EXPECT_FALSE(bass::SetChannelGain(loop, -0.1f));
    EXPECT_FALSE(bass::SlideChannelGain(loop, 0.5f, std::chrono::milliseconds(-1)));
    EXPECT_FALSE(bass::SetChannelGain(loop + 1, 0.5f));
    EXPECT_FALSE(bass::ChannelGain(loop + 1));
    EXPECT_EQ(bass::ChannelGain(loop), 1.0f);

    EXPECT_EQ(bass::OutputRate(), kRate);
    BASS_Free();
    EXPECT_EQ(bass::OutputRate(), 0);
    EXPECT_EQ(bass::CreateLoopStream({0.1f}, 1), 0u);
    EXPECT_FALSE(bass::SetChannelGain(loop, 0.5f));
}

} // namespace
} // namespace orvanta::test
