/*
 * Checks the spectrum renderer through its public state and the pixels it paints. Each Draw turns
 * FFT magnitudes into band heights: the magnitude's size times 500, truncated and clamped to
 * MaxBarHeight. Draw then lets bars and peaks fall by their fall-offs between frames, paints the
 * frame into the back buffer and copies it to the target. The renderer is driven only through
 * Draw, so every call both advances the state once and paints, and the motion tests count on that.
 * Small helpers build FFT inputs and count or list pixels of one colour. Several cases push
 * settings and offsets to int limits: heights must stay non-negative and drawing must stay inside
 * the bitmaps.
 */
#include "visual/player_spectrum.h"
#include "visual/spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <vector>

using namespace vcl;
using visual::TSpectrum;

namespace {

using Fft = std::array<float, TSpectrum::FFTSize>;

// The size of the player's spectrum strip, 620 x 51; the window tests find the strip window by
// this same client size.
constexpr int kStripWidth = 620;
constexpr int kStripHeight = 51;

// A magnitude whose height is exactly h, well away from the truncation edge.
float SampleFor(int h) {
    // A height is the magnitude times 500, truncated, so (h + 0.5) / 500 scales back to h + 0.5
    // and truncates to h; h = 10 gives 0.021, which scales to 10.5 and truncates to 10.
    return (static_cast<float>(h) + 0.5f) / 500.0f;
}

Fft Silence() {
    // All zeros: no band gets any input, so only the fall-offs move the heights.
    return Fft{};
}

Fft Uniform(float value) {
    Fft data{};
    data.fill(value);
    return data;
}

// Data that lights the given bands at height h for the given bin step.
Fft Bands(std::initializer_list<int> bands, int h, int binStep) {
    Fft data{};
    // Band b reads element FirstBin + b * binStep; the BinStep cases show FirstBin is 5, so band
    // 128 at step 1 reads element 133.
    for (int band : bands)
        data[TSpectrum::FirstBin + band * binStep] = SampleFor(h);
    return data;
}

void Fill(TBitmap& bitmap, TColor color) {
    // Seeding a target with a colour the renderer never uses shows at once any pixel that Draw
    // leaves untouched.
    bitmap.Canvas().Brush.Color = color;
    bitmap.Canvas().FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
}

int Count(const TBitmap& bitmap, TColor color) {
    int n = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            n += bitmap.GetPixel(x, y) == color;
    return n;
}

std::set<int> RowsOf(const TBitmap& bitmap, int x, TColor color) {
    // A set, so that a column's rows compare directly with Range.
    std::set<int> rows;
    for (int y = 0; y < bitmap.Height(); ++y)
        if (bitmap.GetPixel(x, y) == color)
            rows.insert(y);
    return rows;
}

std::set<int> Range(int first, int last) {
    // Both ends are included: Range(21, 50) holds 30 rows.
    std::set<int> rows;
    for (int r = first; r <= last; ++r)
        rows.insert(r);
    return rows;
}

} // namespace

TEST(Spectrum, FreshRendererHasItsDefaults) {
    TSpectrum s(kStripWidth, kStripHeight);
    // Both bitmaps take the size given to the constructor.
    EXPECT_EQ(s.BackBuffer.Width(), kStripWidth);
    EXPECT_EQ(s.BackBuffer.Height(), kStripHeight);
    EXPECT_EQ(s.BackgroundBitmap.Width(), kStripWidth);
    EXPECT_EQ(s.BackgroundBitmap.Height(), kStripHeight);
    EXPECT_EQ(s.BackgroundColor, 0);
    EXPECT_EQ(s.MaxBarHeight, 100);
    EXPECT_EQ(s.BarColor, 0xFFFFFF);
    EXPECT_EQ(s.PeakColor, 0x00FFFF);
    EXPECT_EQ(s.DrawStyle, 0);
    EXPECT_EQ(s.BinStep, 1);
    EXPECT_TRUE(s.ClearFrame);
    EXPECT_FALSE(s.UseBackground);
    EXPECT_EQ(s.PeakFallOff, 1);
    EXPECT_EQ(s.BarFallOff, 3);
    EXPECT_EQ(s.BarWidth, 5);
    EXPECT_TRUE(s.ShowPeaks);
    for (int i = 0; i < TSpectrum::BandCount; ++i) {
        EXPECT_EQ(s.PeakHeights[i], 0) << i;
        EXPECT_EQ(s.BarHeights[i], 0) << i;
    }
    // An untouched background shows as empty, not as a fresh bitmap's white.
    EXPECT_EQ(Count(s.BackgroundBitmap, clBlack), kStripWidth * kStripHeight);
    EXPECT_EQ(Count(s.BackBuffer, clBlack), kStripWidth * kStripHeight);
}

TEST(Spectrum, MagnitudeBecomesTruncatedClampedHeight) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float sample;
        int maxBarHeight;
        int height;
    };
    // Height is the magnitude's absolute value times 500, truncated and then clamped to
    // 0..MaxBarHeight. For example, 0.0999 gives 49.95, so 49; 1.0 gives 500, capped at 100 or 35;
    // a negative maximum clamps to 0; NaN gives 0 and either infinity gives the maximum.
    const Case cases[] = {
        {0.05f, 100, 25},
        {-0.05f, 100, 25},
        {1.0f, 100, 100},
        {1.0f, 35, 35},
        {0.0f, 100, 0},
        {-0.0f, 100, 0},
        {0.0999f, 100, 49},
        {-0.0999f, 100, 49},
        {0.0019f, 100, 0},
        {0.05f, 20, 20},
        {0.05f, 0, 0},
        {0.05f, -5, 0},
        {1e30f, 100, 100},
        {inf, 35, 35},
        {-inf, 35, 35},
        {std::nanf(""), 100, 0},
        // The single-precision product would round these up to the next integer.
        {0.01f, 100, 4},
        {0.02f, 100, 9},
    };
    for (const Case& c : cases) {
        TSpectrum s(8, 8);
        s.MaxBarHeight = c.maxBarHeight;
        Fft data{};
        // Only band 7's bin is set, so every other band must stay 0. On a fresh renderer the first
        // frame lifts bar and peak to the same height.
        data[TSpectrum::FirstBin + 7] = c.sample;
        s.Draw(s.BackBuffer.Canvas(), data, 0, 0);
        for (int i = 0; i < TSpectrum::BandCount; ++i) {
            const int expected = i == 7 ? c.height : 0;
            EXPECT_EQ(s.BarHeights[i], expected) << c.sample << " max " << c.maxBarHeight;
            EXPECT_EQ(s.PeakHeights[i], expected) << c.sample << " max " << c.maxBarHeight;
        }
    }
}

TEST(Spectrum, BinStepChoosesWhichBinsFeedTheBands) {
    struct Case {
        int binStep;
        int element;
        std::set<int> bands;
    };
    std::set<int> all;
    for (int i = 0; i < TSpectrum::BandCount; ++i)
        all.insert(i);
    // With step 2, band 10 reads element 25 and band 128 reads element 261; element 26 falls
    // between bands, and elements 0 and 4 lie below the first bin. Step 3 ends at 389, so 512 is
    // never read. Step 0 makes every band read element 5.
    const Case cases[] = {
        {1, 5, {0}}, {1, 133, {128}}, {1, 4, {}},   {1, 134, {}},    {2, 25, {10}},
        {2, 26, {}}, {2, 261, {128}}, {2, 262, {}}, {3, 389, {128}}, {3, 512, {}},
        {2, 0, {}},  {0, 5, all},     {0, 6, {}},
    };
    for (const Case& c : cases) {
        TSpectrum s(8, 8);
        s.BinStep = c.binStep;
        Fft data{};
        // 0.05 gives height 25 in every band that reads this element.
        data[c.element] = 0.05f;
        s.Draw(s.BackBuffer.Canvas(), data, 0, 0);
        for (int i = 0; i < TSpectrum::BandCount; ++i)
            EXPECT_EQ(s.BarHeights[i], c.bands.count(i) ? 25 : 0)
                << "step " << c.binStep << " element " << c.element << " band " << i;
    }
}

TEST(Spectrum, StepsReachingPastTheBufferReadSilence) {
    struct Case {
        int binStep;
        int firstSilent; // bands from here on read outside 0..512
        int lastSilent;
    };
    const Case cases[] = {
        {4, 127, 128},                    // 5 + 127 * 4 = 513
        {-1, 6, 128},                     // 5 - 6 = -1
        {-16, 1, 128},     {16, 32, 128}, // 5 + 32 * 16 = 517
        {INT_MAX, 1, 128}, {INT_MIN, 1, 128},
    };
    // Loud guards around the buffer show any read outside it.
    constexpr std::size_t guard = 2100;
    // The guards hold 1.0, which would give a full-height bar if read; the buffer holds 0.05,
    // which gives height 25.
    std::vector<float> memory(guard + TSpectrum::FFTSize + guard, 1.0f);
    std::fill_n(memory.begin() + guard, TSpectrum::FFTSize, 0.05f);
    // The data view covers only the middle FFTSize floats. A band whose bin falls outside it must
    // read as silence, not as the 1.0 around it.
    const TSpectrum::TFFTData data(memory.data() + guard, TSpectrum::FFTSize);
    for (const Case& c : cases) {
        TSpectrum s(8, 8);
        s.BinStep = c.binStep;
        s.Draw(s.BackBuffer.Canvas(), data, 0, 0);
        for (int i = 0; i < TSpectrum::BandCount; ++i)
            EXPECT_EQ(s.BarHeights[i], i >= c.firstSilent && i <= c.lastSilent ? 0 : 25)
                << "step " << c.binStep << " band " << i;
    }
}

TEST(Spectrum, ExtremeSettingsStayWithinTheFrameAndNeverWrap) {
    // Every band at 10, then silence: bars fall by BarFallOff, peaks by PeakFallOff. Lines and
    // bars reaching billions of pixels past the 30x20 frame once took minutes to walk.
    using Pixel = std::function<TColor(int x, int y)>;
    struct Case {
        const char* what;
        std::function<void(TSpectrum&)> set;
        std::int32_t X;
        std::int32_t bar, peak; // every band's after the silent frame
        Pixel expected;
    } cases[] = {
        {"bar rising without end", [](TSpectrum& s) { s.BarFallOff = INT_MIN; }, 0, INT_MAX, 9,
         [](int, int) { return clWhite; }},
        {"peak rising without end", [](TSpectrum& s) { s.PeakFallOff = INT_MIN; }, 0, 7, INT_MAX,
         [](int, int y) { return y >= 14 ? clWhite : clBlack; }},
        {"both gone at once",
         [](TSpectrum& s) {
             s.PeakFallOff = INT_MAX;
             s.BarFallOff = INT_MAX;
         },
         0, 0, 0, [](int, int) { return clBlack; }},
        {"widest bars",
         [](TSpectrum& s) {
             s.DrawStyle = 1;
             s.BarWidth = INT_MAX;
         },
         0, 7, 9, [](int, int y) { return y == 11   ? clYellow
                                          : y >= 13 ? clWhite
                                                    : clBlack; }},
        // Bands run leftwards; only the first peak line's first pixel lands in the frame.
        {"bars of negative width",
         [](TSpectrum& s) {
             s.DrawStyle = 1;
             s.BarWidth = INT_MIN;
         },
         0, 7, 9, [](int x, int y) { return x == 0 && y == 11 ? clYellow : clBlack; }},
        {"offset to the far right", [](TSpectrum& s) { s.DrawStyle = 1; }, INT_MAX, 7, 9,
         [](int, int) { return clBlack; }},
    };
    // Each case starts from the defaults on a 30x20 frame. The first frame puts every band at 10,
    // and the silent frame subtracts the fall-offs: 10 - INT_MIN is held at INT_MAX instead of
    // wrapping, and 10 - INT_MAX stops at 0. With the bottom at row 20, a peak of 9 puts the
    // bar-style mark on row 11.
    for (const Case& c : cases) {
        TSpectrum s(30, 20);
        c.set(s);
        TBitmap target(30, 20);
        // The sample is 10.5 after scaling, so every band starts at exactly 10.
        s.Draw(target.Canvas(), Uniform(SampleFor(10)), c.X, 0);
        s.Draw(target.Canvas(), Silence(), c.X, 0);
        for (int band = 0; band < TSpectrum::BandCount; ++band) {
            ASSERT_EQ(s.BarHeights[band], c.bar) << c.what << " band " << band;
            ASSERT_EQ(s.PeakHeights[band], c.peak) << c.what << " band " << band;
        }
        for (int y = 0; y < 20; ++y)
            for (int px = 0; px < 30; ++px)
                ASSERT_EQ(target.GetPixel(px, y), c.expected(px, y))
                    << c.what << " at " << px << "," << y;
    }
}

TEST(Spectrum, RandomExtremeSettingsNeverWrapOrLeaveTheFrame) {
    // Run under the sanitizer build, any signed overflow or access outside a bitmap fails.
    std::mt19937 rng(2024);
    // Draws values at or next to both int limits, full-range random words, or small values around
    // zero, so every setting and offset meets inputs prone to overflow.
    auto any = [&]() -> std::int32_t {
        switch (rng() % 5) {
        case 0:
            return INT_MIN + static_cast<int>(rng() % 3);
        case 1:
            return INT_MAX - static_cast<int>(rng() % 3);
        case 2:
            return static_cast<std::int32_t>(rng());
        default:
            return static_cast<std::int32_t>(rng() % 41) - 20;
        }
    };
    const float specials[] = {std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              1e30f,
                              0.05f,
                              0.0f};
    for (int frame = 0; frame < 400; ++frame) {
        // Sizes start at 0, so empty frames and empty targets occur. The renderer's frame size and
        // the target's size vary independently.
        TSpectrum s(static_cast<int>(rng() % 40), static_cast<int>(rng() % 30));
        for (int round = 0; round < 3; ++round) {
            s.MaxBarHeight = any();
            s.DrawStyle = static_cast<std::int32_t>(rng() % 3);
            // BinStep is mostly 0..3, so some bands read real data; one draw in four takes an
            // arbitrary value.
            s.BinStep = rng() % 4 == 0 ? any() : static_cast<std::int32_t>(rng() % 4);
            s.PeakFallOff = any();
            s.BarFallOff = any();
            s.BarWidth = any();
            s.ShowPeaks = rng() % 2 == 0;
            s.ClearFrame = rng() % 4 != 0;
            s.UseBackground = rng() % 2 == 0;
            Fft data{};
            for (float& v : data)
                v = rng() % 8 == 0 ? specials[rng() % std::size(specials)]
                                   : static_cast<float>(rng() % 1000) / 5000.0f;
            TBitmap target(static_cast<int>(rng() % 50), static_cast<int>(rng() % 40));
            s.Draw(target.Canvas(), data, any(), any());
            for (int band = 0; band < TSpectrum::BandCount; ++band) {
                // Whatever the settings and data, no height may go below zero.
                ASSERT_GE(s.BarHeights[band], 0);
                ASSERT_GE(s.PeakHeights[band], 0);
            }
        }
    }
}

TEST(Spectrum, LoudBandFallsOffStepByStepWhateverTheTarget) {
    TSpectrum s(kStripWidth, kStripHeight);
    visual::ApplyPlayerLook(s);
    TBitmap strip(kStripWidth, kStripHeight);
    TBitmap centre(235, 37);
    // Under ApplyPlayerLook the cap is 35: a magnitude of 1.0 gives 500, which is clamped to 35.
    s.Draw(strip.Canvas(), Uniform(1.0f), 1, 1);
    ASSERT_EQ(s.BarHeights[0], 35);
    ASSERT_EQ(s.PeakHeights[0], 35);

    // Bars drop by 4 per frame from 35 and stop at 0 after 3 instead of going negative. Peaks drop
    // by 1 and reach 0 at step 35.
    const std::vector<int> bars = {31, 27, 23, 19, 15, 11, 7, 3, 0, 0, 0};
    const Fft silence = Silence();
    for (int step = 1; step <= 40; ++step) {
        // Every Draw advances the state once, as the player's second draw into the centre does.
        TBitmap& target = step % 2 ? strip : centre;
        s.Draw(target.Canvas(), silence, 1, 1);
        const int bar = step <= static_cast<int>(bars.size()) ? bars[step - 1] : 0;
        // Peaks fall by one per step: 35 - step, held at 0 from step 35 on.
        const int peak = std::max(35 - step, 0);
        // Bands 0, 64 and 128 stand for the first, middle and last bands, all equally loud.
        for (int i : {0, 64, 128}) {
            EXPECT_EQ(s.BarHeights[i], bar) << "step " << step << " band " << i;
            EXPECT_EQ(s.PeakHeights[i], peak) << "step " << step << " band " << i;
        }
    }
}

TEST(Spectrum, SignalCatchesTheFallingBarButNotTheFallingPeak) {
    TSpectrum s(kStripWidth, kStripHeight);
    visual::ApplyPlayerLook(s);
    struct Step {
        int input;
        int bar;
        int peak;
    };
    // Each frame takes the higher of the fallen value and the new height. A bar of 27 falls to 23,
    // which stays above an input of 20, while 25 lifts a bar of 23. A peak falls by one and rises
    // only when the input passes the fallen peak, as 31 does against 31 - 1 = 30.
    const Step steps[] = {
        {35, 35, 35}, {0, 31, 34},  {0, 27, 33},  {20, 23, 32}, // below the bar: it keeps falling
        {25, 25, 31}, {31, 31, 31}, {31, 31, 31},               // a steady signal holds the bar
        {0, 27, 30},  {40, 35, 35},                             // clamped to the maximum
    };
    for (const Step& st : steps) {
        // Bands puts the input into band 5's bin for the renderer's current BinStep, so the check
        // follows whatever ApplyPlayerLook sets.
        s.Draw(s.BackBuffer.Canvas(), Bands({5}, st.input, s.BinStep), 1, 1);
        EXPECT_EQ(s.BarHeights[5], st.bar) << "input " << st.input;
        EXPECT_EQ(s.PeakHeights[5], st.peak) << "input " << st.input;
    }
}

TEST(Spectrum, PlayerStripShowsBarsAndPeakMarks) {
    TSpectrum s(kStripWidth, kStripHeight);
    visual::ApplyPlayerLook(s);
    TBitmap strip(kStripWidth, kStripHeight);
    const TColor green = 0x00FF00, red = 0x0000FF;

    // At the same height the bar covers its own peak mark.
    s.Draw(strip.Canvas(), Uniform(1.0f), 1, 1);
    EXPECT_EQ(Count(strip, red), 0);
    // With the bottom at Y + H = 52, bar 35 starts on row 17. The peak mark on that same row is
    // drawn first and is covered by the bar.
    EXPECT_EQ(RowsOf(strip, 1, green), Range(52 - 35, 50));

    // One step later: bar 31 (rows 21..50 below the strip's bottom row 51), peak 34 on row 18.
    s.Draw(strip.Canvas(), Silence(), 1, 1);
    const int visibleBands = 124; // band 123 ends at column 619; 124..128 fall off the strip
    for (int x = 0; x < kStripWidth; ++x) {
        // Under the player look, bands start at column 1 and repeat every 5 columns, each 4 wide.
        // Column 5 is therefore a gap, since (5 - 1) % 5 = 4, and so is every fifth column after
        // it.
        const bool inBar = x >= 1 && (x - 1) % 5 < 4;
        EXPECT_EQ(RowsOf(strip, x, green), inBar ? Range(21, 50) : std::set<int>{}) << x;
        EXPECT_EQ(RowsOf(strip, x, red), inBar ? std::set<int>{18} : std::set<int>{}) << x;
    }
    // Each visible band shows 4 columns of 30 bar rows plus one peak row, so black is everything
    // outside those 31 rows times 4 columns per band.
    EXPECT_EQ(Count(strip, green), visibleBands * 4 * 30);
    EXPECT_EQ(Count(strip, red), visibleBands * 4);
    EXPECT_EQ(Count(strip, clBlack), kStripWidth * kStripHeight - visibleBands * 4 * 31);
    // The clipped bands still keep their state.
    EXPECT_EQ(s.BarHeights[128], 31);
    EXPECT_EQ(s.PeakHeights[128], 34);
}

TEST(Spectrum, LastBandsAreClippedAtTheRightEdge) {
    struct Case {
        int width;
        int greenColumns;
    };
    // Band b covers columns 1 + 5b to 4 + 5b. A width of 618 shows 2 of band 123's columns (616
    // and 617), 623 shows 2 of band 124's (621 and 622), 700 fits all 129 bands, and 3 shows only
    // columns 1 and 2.
    const Case cases[] = {
        {620, 124 * 4},     {618, 123 * 4 + 2}, {621, 124 * 4},
        {623, 124 * 4 + 2}, {700, 129 * 4},     {3, 2},
    };
    for (const Case& c : cases) {
        TSpectrum s(c.width, kStripHeight);
        visual::ApplyPlayerLook(s);
        TBitmap target(c.width, kStripHeight);
        s.Draw(target.Canvas(), Uniform(1.0f), 1, 1);
        int columns = 0;
        for (int x = 0; x < c.width; ++x)
            columns += target.GetPixel(x, kStripHeight - 1) == 0x00FF00;
        EXPECT_EQ(columns, c.greenColumns) << "width " << c.width;
    }
}

TEST(Spectrum, LineStyleDrawsOneColumnPerBandWithPeakDots) {
    for (bool showPeaks : {true, false}) {
        TSpectrum s(140, 40);
        s.ShowPeaks = showPeaks;
        s.BackgroundColor = RGB(10, 20, 30);
        TBitmap target(140, 40);
        const Fft loud = Bands({0, 128}, 12, 1);
        // In the line style, band b is the single column X + b, so bands 0 and 128 land in columns
        // 2 and 130. After the silent frame the bar has fallen by 3 from 12 to 9, and the peak by
        // 1 to 11.
        s.Draw(target.Canvas(), loud, 2, -3);
        s.Draw(target.Canvas(), Silence(), 2, -3);
        ASSERT_EQ(s.BarHeights[0], 9);
        ASSERT_EQ(s.PeakHeights[0], 11);

        // Bottom at Y + H = 37: the line covers rows 37 up to 29 and leaves out row 28;
        // the peak dot sits on row 37 - 11.
        std::set<int> expected = Range(29, 37);
        if (showPeaks)
            expected.insert(26);
        EXPECT_EQ(RowsOf(target, 2, clWhite), expected) << showPeaks;
        EXPECT_EQ(RowsOf(target, 130, clWhite), expected) << showPeaks;
        // Silent bands show only their dot on the bottom row, which Y = -3 brings into view.
        EXPECT_EQ(RowsOf(target, 3, clWhite), showPeaks ? std::set<int>{37} : std::set<int>{});
        // The two loud bands give 9 line rows plus a dot each; each of the other 127 bands adds
        // one dot on the bottom row.
        EXPECT_EQ(Count(target, clWhite), showPeaks ? 2 * 10 + 127 : 2 * 9) << showPeaks;
        // Dots take the bar colour; the peak colour belongs to the bar style.
        EXPECT_EQ(Count(target, clYellow), 0);
        // Every pixel that is not white is the background colour, so the whole frame was cleared
        // before drawing.
        EXPECT_EQ(Count(target, RGB(10, 20, 30)), 140 * 40 - Count(target, clWhite));
    }
}

TEST(Spectrum, BarStyleWithoutPeaksDrawsOnlyTheBars) {
    TSpectrum s(kStripWidth, kStripHeight);
    visual::ApplyPlayerLook(s);
    s.ShowPeaks = false;
    TBitmap strip(kStripWidth, kStripHeight);
    s.Draw(strip.Canvas(), Uniform(1.0f), 1, 1);
    s.Draw(strip.Canvas(), Silence(), 1, 1);
    // No peak colour appears at all, while the bars are the same 124 visible bands of 4 columns by
    // 30 rows as with peaks.
    EXPECT_EQ(Count(strip, 0x0000FF), 0);
    EXPECT_EQ(Count(strip, 0x00FF00), 124 * 4 * 30);
    EXPECT_EQ(RowsOf(strip, 1, 0x00FF00), Range(21, 50));
}

TEST(Spectrum, SilenceOnAFreshRendererShowsOnlyTheBackground) {
    struct Case {
        int drawStyle;
        int y;
        int markPixels; // peak marks on row Y + H, visible only when that row is inside
    };
    const Case cases[] = {
        {0, 0, 0},        {0, 1, 0}, {0, 7, 0},    {1, 0, 0},
        {1, 1, 0},        {1, 7, 0}, {0, -1, 129}, // one dot per band
        {1, -1, 129 * 4},                          // one BarWidth-long mark per band
    };
    for (const Case& c : cases) {
        TSpectrum s(700, 20);
        visual::ApplyPlayerLook(s);
        s.DrawStyle = c.drawStyle;
        s.BackgroundColor = RGB(1, 2, 3);
        TBitmap target(700, 20);
        Fill(target, clBlue);
        // With every height at 0, the bands draw nothing inside the frame. Only their peak marks
        // sit on row Y + H, which is inside the frame (row 19) only when Y = -1. At 700 wide, all
        // 129 bands are in view.
        s.Draw(target.Canvas(), Silence(), 1, c.y);
        const TColor mark = c.drawStyle == 0 ? s.BarColor : s.PeakColor;
        EXPECT_EQ(Count(target, mark), c.markPixels) << c.drawStyle << " y " << c.y;
        // Every other pixel takes the background colour, so the clear replaced the blue fill
        // across the whole target.
        EXPECT_EQ(Count(target, RGB(1, 2, 3)), 700 * 20 - c.markPixels)
            << c.drawStyle << " y " << c.y;
        for (int i = 0; i < TSpectrum::BandCount; ++i)
            ASSERT_EQ(s.BarHeights[i] + s.PeakHeights[i], 0);
    }
}

TEST(Spectrum, OtherDrawStylesClearAndCopyButDrawNoBands) {
    for (int style : {2, -1, 100}) {
        TSpectrum s(kStripWidth, kStripHeight);
        visual::ApplyPlayerLook(s);
        s.DrawStyle = style;
        s.BackgroundColor = RGB(40, 50, 60);
        TBitmap strip(kStripWidth, kStripHeight);
        Fill(strip, clBlue);
        // Styles other than 0 and 1 still update the heights: 0.05 gives 25, then the bar falls 4
        // to 21 and the peak falls 1 to 24.
        s.Draw(strip.Canvas(), Uniform(0.05f), 1, 1);
        EXPECT_EQ(Count(strip, RGB(40, 50, 60)), kStripWidth * kStripHeight) << style;
        EXPECT_EQ(s.BarHeights[0], 25) << style;
        EXPECT_EQ(s.PeakHeights[128], 25) << style;
        s.Draw(strip.Canvas(), Silence(), 1, 1);
        EXPECT_EQ(s.BarHeights[0], 21) << style;
        EXPECT_EQ(s.PeakHeights[128], 24) << style;
    }
}

TEST(Spectrum, WithoutClearFrameEarlierFramesStay) {
    struct Case {
        bool clearFrame;
        bool useBackground;
        std::set<int> white; // rows of column 0 after a fall from 15 to bar 12, peak 14
    };
    const Case cases[] = {
        {false, false, Range(5, 19)}, // the old line and dot stay under the new ones
        {false, true, Range(5, 19)},  // the background needs the clear to be used
        {true, false,
         [] {
             auto rows = Range(9, 19);
             rows.insert(6);
             return rows;
         }()},
    };
    // With the clear, bar 12 covers 12 rows up from the bottom row 20, which is out of view, so
    // rows 9..19 show; the peak dot sits on 20 - 14 = 6. Without it, the first frame's line and
    // dot on rows 5..19 stay.
    for (const Case& c : cases) {
        TSpectrum s(20, 20);
        TBitmap target(20, 20);
        s.Draw(target.Canvas(), Bands({0}, 15, 1), 0, 0);
        s.ClearFrame = c.clearFrame;
        s.UseBackground = c.useBackground;
        s.BackgroundColor = clRed;
        Fill(s.BackgroundBitmap, clBlue);
        s.BarFallOff = 3;
        s.Draw(target.Canvas(), Silence(), 0, 0);
        ASSERT_EQ(s.BarHeights[0], 12);
        ASSERT_EQ(s.PeakHeights[0], 14);
        EXPECT_EQ(RowsOf(target, 0, clWhite), c.white) << c.clearFrame << c.useBackground;
        // The 12 white pixels of column 0 are the only ones not repainted red when the frame is
        // cleared.
        const int painted = c.clearFrame ? 20 * 20 - 12 : 0;
        EXPECT_EQ(Count(target, clRed), painted) << c.clearFrame << c.useBackground;
        EXPECT_EQ(Count(target, clBlue), 0) << c.clearFrame << c.useBackground;
    }
}

TEST(Spectrum, BackgroundBitmapLiesUnderTheBands) {
    auto pattern = [](int x, int y) { return RGB(x * 8, y * 10, 77); };
    struct Case {
        int bgWidth;
        int bgHeight;
    };
    for (const Case& c : {Case{30, 20}, Case{10, 8}}) {
        TSpectrum s(30, 20);
        s.UseBackground = true;
        s.BackgroundColor = clRed;
        s.BackgroundBitmap.SetSize(c.bgWidth, c.bgHeight);
        for (int y = 0; y < c.bgHeight; ++y)
            for (int x = 0; x < c.bgWidth; ++x)
                s.BackgroundBitmap.PutPixel(x, y, pattern(x, y));
        TBitmap target(30, 20);
        // In the line style at X = 0, band 3 is column 3. A height of 5 from bottom 20 gives the
        // rows named below.
        s.Draw(target.Canvas(), Bands({3}, 5, 1), 0, 0);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 30; ++x) {
                // Where the background bitmap is smaller than the frame, the rest of the frame
                // keeps the background colour.
                TColor expected = x < c.bgWidth && y < c.bgHeight ? pattern(x, y) : clRed;
                if (x == 3 && y >= 15) // line rows 16..19 and the peak dot on row 15
                    expected = clWhite;
                ASSERT_EQ(target.GetPixel(x, y), expected)
                    << x << "," << y << " background " << c.bgWidth << "x" << c.bgHeight;
            }
        }
    }
}

TEST(Spectrum, WholeFrameGoesToTheTargetsTopLeftCorner) {
    struct Case {
        int width;
        int height;
    };
    // The centre area is smaller than the frame; a larger target keeps what lies outside it.
    for (const Case& c : {Case{235, 37}, Case{700, 60}, Case{620, 51}}) {
        TSpectrum s(kStripWidth, kStripHeight);
        visual::ApplyPlayerLook(s);
        // This first Draw goes into the back buffer itself and lifts every band to 30. The silent
        // Draw below then paints the frame and copies it to the target.
        s.Draw(s.BackBuffer.Canvas(), Uniform(SampleFor(30)), 1, 1);
        TBitmap target(c.width, c.height);
        Fill(target, clBlue);
        s.Draw(target.Canvas(), Silence(), 1, 1);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const bool inFrame = x < kStripWidth && y < kStripHeight;
                // Pixels of the target beyond the frame keep their blue fill, and the centre-sized
                // target gets only the top-left part of the frame.
                ASSERT_EQ(target.GetPixel(x, y), inFrame ? s.BackBuffer.GetPixel(x, y) : clBlue)
                    << x << "," << y << " target " << c.width << "x" << c.height;
            }
        }
        // The frame itself has the bands, and its first column is left empty by X = 1.
        EXPECT_EQ(RowsOf(s.BackBuffer, 1, 0x00FF00), Range(52 - 26, 50));
        EXPECT_EQ(RowsOf(s.BackBuffer, 0, clBlack), Range(0, 50));
    }
}

TEST(Spectrum, SettingsChangedBetweenFramesApplyToTheNextOne) {
    TSpectrum s(kStripWidth, kStripHeight);
    visual::ApplyPlayerLook(s);
    TBitmap strip(kStripWidth, kStripHeight);
    s.Draw(strip.Canvas(), Uniform(1.0f), 1, 1);
    s.BarColor = clWhite;
    s.PeakColor = clYellow;
    // The next Draw uses the new colours and width: bands now start every 3 columns, so column 3
    // is a gap and column 4 is band 1's first column.
    s.BarWidth = 2;
    s.Draw(strip.Canvas(), Silence(), 1, 1);
    // The frame is cleared and redrawn as a whole, so no pixel keeps the old bar colour.
    EXPECT_EQ(Count(strip, 0x00FF00), 0);
    // Bands now 3 pixels apart: 129 bands of 2 columns fit, bar 31 shows 30 rows.
    EXPECT_EQ(Count(strip, clWhite), 129 * 2 * 30);
    EXPECT_EQ(Count(strip, clYellow), 129 * 2);
    EXPECT_EQ(RowsOf(strip, 3, clWhite), std::set<int>{});
    EXPECT_EQ(RowsOf(strip, 4, clWhite), Range(21, 50));
}
