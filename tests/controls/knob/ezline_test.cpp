/*
 * Checks TEZLine, which paints a segment into a bitmap either through the platform canvas pen or,
 * with anti-aliasing on, by its own coverage scan. Configure sets the whole pen at once. DrawLine
 * reads those fields, paints, and returns Phase plus the segment's length without changing Phase.
 * Coverage is read white on black through WhiteAt, and pen modes are checked per channel over a
 * grey background. The scan as a whole is compared with Reference, which evaluates every pixel
 * against the same capsule curve with no scan box or skipping.
 */
#include "controls/knob/ezline.h"

#include <gtest/gtest.h>

#include "bitmap_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using knob::TEZLine;
using namespace vcl;
using knob::test::Filled;
using knob::test::Red;

// White over black at alpha a comes out as (255 * a) >> 8.
int WhiteAt(int alpha) {
    // Alpha 255 gives 254, not 255, because the shift divides by 256.
    return (255 * alpha) >> 8;
}

// Compares sizes first, then every pixel, for exact equality of two drawings.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return false;
    return true;
}

TEZLine WhitePen(double width = 2.0) {
    TEZLine line;
    // The argument order is colour, anti-alias, width, opacity, phase, end cuts, style, mode, as
    // the Configure test checks field by field.
    line.Configure(clWhite, true, width, 1.0, 0.0, true, psSolid, pmCopy);
    return line;
}

// Configure copies even a negative width and an opacity of 7 without clamping them.
TEST(EZLine, CreateDefaultsAndConfigureStoresEverything) {
    TEZLine line;
    EXPECT_EQ(line.Color, 0x0000FF);
    EXPECT_EQ(line.Width, 2.0);
    EXPECT_TRUE(line.AntiAlias);
    EXPECT_EQ(line.Style, psSolid);
    EXPECT_EQ(line.Mode, pmCopy);
    EXPECT_EQ(line.Opacity, 1.0);
    EXPECT_EQ(line.Phase, 0.0);
    EXPECT_TRUE(line.EndCuts);
    EXPECT_EQ(line.SegLength, 0.0);

    line.Configure(clLime, false, -3.5, 7.0, 2.25, false, psDashDot, pmXor);
    EXPECT_EQ(line.Color, clLime);
    EXPECT_FALSE(line.AntiAlias);
    EXPECT_EQ(line.Width, -3.5);
    EXPECT_EQ(line.Opacity, 7.0);
    EXPECT_EQ(line.Phase, 2.25);
    EXPECT_FALSE(line.EndCuts);
    EXPECT_EQ(line.Style, psDashDot);
    EXPECT_EQ(line.Mode, pmXor);
}

TEST(EZLine, FullCoverageStillDividesBy256) {
    TBitmap bmp = Filled(40, 40, clBlack);
    TEZLine line = WhitePen();
    // At full coverage, 255 × 255 >> 8 = 254, so white over black never reaches 255.
    line.DrawLine(&bmp, 5, 10, 30, 10);
    EXPECT_EQ(bmp.GetPixel(15, 10), RGB(254, 254, 254));
}

TEST(EZLine, HorizontalSegmentHasSoftSidesAndRoundEnds) {
    TBitmap bmp = Filled(40, 40, clBlack);
    TEZLine line = WhitePen();
    // At width 2, rows 19 and 21 are 1 from the line and get coverage 180. Columns 9 and 31 lie 1
    // past each end, and their diagonal neighbours, √2 ≈ 1.41 away, get 77, which shows the caps
    // are round.
    line.DrawLine(&bmp, 10, 20, 30, 20);
    for (int x = 10; x <= 30; ++x) {
        EXPECT_EQ(Red(bmp, x, 20), WhiteAt(255)) << x;
        EXPECT_EQ(Red(bmp, x, 19), WhiteAt(180)) << x;
        EXPECT_EQ(Red(bmp, x, 21), WhiteAt(180)) << x;
        EXPECT_EQ(Red(bmp, x, 18), 0) << x;
        EXPECT_EQ(Red(bmp, x, 22), 0) << x;
    }
    for (int x : {9, 31}) {
        EXPECT_EQ(Red(bmp, x, 20), WhiteAt(180)) << x;
        EXPECT_EQ(Red(bmp, x, 19), WhiteAt(77)) << x;
        EXPECT_EQ(Red(bmp, x, 21), WhiteAt(77)) << x;
    }
    EXPECT_EQ(Red(bmp, 8, 20), 0);
    EXPECT_EQ(Red(bmp, 32, 20), 0);
}

TEST(EZLine, CoverageFallsWithDistanceAsTheCurveSays) {
    // Width 2: distance 0.5 or less 255, 0.75 229, 1.0 180, 1.25 118, 1.5 58, 1.75 15, 2.0 0.
    struct Case {
        float lineY;
        int row;
        int coverage;
    } cases[] = {{20.0f, 20, 255},  {20.5f, 20, 255}, {20.25f, 21, 229}, {20.0f, 21, 180},
                 {20.25f, 19, 118}, {20.5f, 22, 58},  {20.25f, 22, 15},  {20.0f, 22, 0}};
    for (const Case& c : cases) {
        TBitmap bmp = Filled(40, 40, clBlack);
        TEZLine line = WhitePen();
        // Only the line's height changes between cases: at y 20.25, row 21 is 0.75 away; at y
        // 20.5, row 22 is 1.5 away.
        line.DrawLine(&bmp, 5, c.lineY, 35, c.lineY);
        EXPECT_EQ(Red(bmp, 20, c.row), WhiteAt(c.coverage)) << c.lineY << " row " << c.row;
    }
}

TEST(EZLine, SolidIgnoresDirectionButDotsStartAtTheFirstPoint) {
    // Each call starts from a fresh bitmap, so the two directions are compared on their own.
    auto draw = [](TPenStyle style, float x1, float x2) {
        TBitmap bmp = Filled(40, 40, clBlack);
        TEZLine line = WhitePen();
        line.Style = style;
        line.DrawLine(&bmp, x1, 20, x2, 20);
        return bmp;
    };
    EXPECT_TRUE(SamePixels(draw(psSolid, 10, 30), draw(psSolid, 30, 10)));
    const TBitmap forward = draw(psDot, 10, 30);
    const TBitmap backward = draw(psDot, 30, 10);
    // A dot pattern is measured from the first point, so swapping the ends mirrors it and the
    // drawings differ. Each far end, 20 along, still reads the same.
    EXPECT_FALSE(SamePixels(forward, backward));
    // The pattern is 0 where it starts: sin(0).
    EXPECT_EQ(Red(forward, 10, 20), 0);
    EXPECT_EQ(Red(backward, 30, 20), 0);
    EXPECT_EQ(Red(forward, 30, 20), Red(backward, 10, 20));
}

TEST(EZLine, DashPatternsFollowTheDistanceAlongTheLine) {
    // A horizontal line drawn from x = 0: pixel c on it lies `c` pixels along, at full coverage.
    struct Case {
        TPenStyle style;
        double phase;
        int column;
        int alpha;
    } cases[] = {
        {psSolid, 0, 5, 255},       {psInsideFrame, 0, 5, 255}, {psClear, 0, 5, 0},
        {psDot, 0, 1, 255},         {psDot, 0, 3, 71},          {psDot, 0, 4, 0},
        {psDot, 3, 1, 0},           {psDash, 0, 1, 61},         {psDash, 0, 6, 255},
        {psDash, 0, 12, 0},         {psDashDot, 0, 4, 255},     {psDashDot, 0, 10, 0},
        {psDashDot, 0, 13, 107},    {psDashDotDot, 0, 2, 255},  {psDashDotDot, 0, 14, 0},
        {psDashDotDot, 0, 15, 107}, {TPenStyle(9), 0, 5, 0},
    };
    for (const Case& c : cases) {
        TBitmap bmp = Filled(70, 20, clBlack);
        TEZLine line = WhitePen();
        line.Style = c.style;
        line.Phase = c.phase;
        // Drawing from x = 0 makes the distance along the line equal the column. Phase 3 on psDot
        // makes column 1 read the 0 that column 4 reads at phase 0, and style 9, outside the
        // listed styles, paints nothing.
        line.DrawLine(&bmp, 0, 10, 60, 10);
        EXPECT_EQ(Red(bmp, c.column, 10), WhiteAt(c.alpha))
            << int(c.style) << " phase " << c.phase << " column " << c.column;
    }
}

TEST(EZLine, ReturnsPhasePlusLengthAndNeverChangesPhase) {
    for (bool antiAlias : {true, false}) {
        for (double phase : {0.0, 2.5}) {
            TBitmap bmp = Filled(10, 10, clBlack);
            TEZLine line = WhitePen();
            line.AntiAlias = antiAlias;
            line.Phase = phase;
            // (0, 0) to (3, 4) is 5 long, so both drawing paths return 5 or 7.5.
            EXPECT_DOUBLE_EQ(line.DrawLine(&bmp, 0, 0, 3, 4), 5 + phase);
            EXPECT_EQ(line.Phase, phase);
        }
    }
    TEZLine line = WhitePen();
    line.Phase = 1.25;
    // With no bitmap, or an empty one, the length is not added and Phase comes back unchanged.
    EXPECT_EQ(line.DrawLine(nullptr, 0, 0, 3, 4), 1.25);
    TBitmap empty;
    EXPECT_EQ(line.DrawLine(&empty, 0, 0, 3, 4), 1.25);
    TBitmap bmp = Filled(10, 10, clBlack);
    line.Width = 0.005; // too thin to draw, still measured
    // 6.25 = 1.25 + 5: a line too thin to paint still adds its length.
    EXPECT_DOUBLE_EQ(line.DrawLine(&bmp, 0, 0, 3, 4), 6.25);
}

TEST(EZLine, ThinWidthsLowerThePeak) {
    TBitmap bmp = Filled(40, 40, clBlack);
    TEZLine line = WhitePen(0.5);
    // The curve gives width 0.5 a kernel of 2 × 0.5 − 1 = 0, so even distance 0 yields only
    // floor(255 × sin²(1)) = 180.
    line.DrawLine(&bmp, 5, 10, 33, 24); // passes through pixel centres
    int peak = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            peak = std::max(peak, Red(bmp, x, y));
    EXPECT_EQ(peak, WhiteAt(180)) << "a pixel on the centre line reaches 180, none 255";
}

TEST(EZLine, CasesThatDrawNothing) {
    // The fixed seed makes the noise, and so every failure, repeatable. Random colours reveal any
    // touched pixel whatever the pen mode.
    std::mt19937 rng(7);
    TBitmap noise(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            noise.PutPixel(x, y, static_cast<TColor>(rng() & 0xFFFFFF));
    struct Case {
        const char* name;
        double width;
        TPenMode mode;
        float x1, y1, x2, y2;
    } cases[] = {
        {"width 0.005", 0.005, pmCopy, 2, 3, 25, 20},
        {"pmNop", 4.0, pmNop, 2, 3, 25, 20},
        {"mode beyond the table", 4.0, TPenMode(16), 2, 3, 25, 20},
        // M = Round(2 / 2 + 2) = 3: both ends further left than that.
        {"left of the bitmap", 2.0, pmCopy, -3.5f, 3, -40, 20},
        {"below the bitmap", 2.0, pmCopy, 5, 33, 9, 80},
    };
    for (const Case& c : cases) {
        TBitmap bmp = noise;
        TEZLine line = WhitePen(c.width);
        line.Mode = c.mode;
        // Every case also carries opacity 0.7 and psDash, so none of them draws with the default
        // pen.
        line.Opacity = 0.7;
        line.Style = psDash;
        line.DrawLine(&bmp, c.x1, c.y1, c.x2, c.y2);
        EXPECT_TRUE(SamePixels(bmp, noise)) << c.name;
    }
}

TEST(EZLine, QuickRejectionSkipsTheSegmentSetup) {
    TBitmap bmp = Filled(30, 30, clBlack);
    TEZLine line = WhitePen();
    // x1 = −3.5 lies more than the margin of 3 left of column 0, so DrawLine returns before
    // SegLength is set.
    line.DrawLine(&bmp, -3.5f, 3, -40, 20);
    EXPECT_EQ(line.SegLength, 0.0);
    line.DrawLine(&bmp, -2.5f, 3, -40, 20); // within the margin: set up, though nothing shows
    EXPECT_GT(line.SegLength, 0.0);
}

TEST(EZLine, ModesCombinePenAndPixelPerChannel) {
    // Pen 0x5A over pixel 0xC3 in every channel, on the centre line (alpha 255) and one pixel
    // off it (alpha 180): (v * a + q * (255 - a)) >> 8.
    const int p = 0x5A, q = 0xC3;
    struct Case {
        TPenMode mode;
        int v;
    } cases[] = {{pmBlack, 0},       {pmWhite, 255},       {pmNot, 60},
                 {pmCopy, 90},       {pmNotCopy, 165},     {pmMergePenNot, 126},
                 {pmMaskPenNot, 24}, {pmMergeNotPen, 231}, {pmMaskNotPen, 129},
                 {pmMerge, 219},     {pmNotMerge, 36},     {pmMask, 66},
                 {pmNotMask, 189},   {pmXor, 153},         {pmNotXor, 102}};
    // v is the raster operation applied to the bytes. For example, pmMergePenNot is 0x5A | ~0xC3 =
    // 0x7E = 126, pmMaskNotPen is ~0x5A & 0xC3 = 0x81 = 129, and pmXor is 0x5A ^ 0xC3 = 0x99 =
    // 153.
    for (const Case& c : cases) {
        TBitmap bmp = Filled(40, 40, RGB(q, q, q));
        TEZLine line = WhitePen();
        line.Color = RGB(p, p, p);
        line.Mode = c.mode;
        line.DrawLine(&bmp, 5, 20, 35, 20);
        EXPECT_EQ(bmp.GetPixel(20, 20), RGB((c.v * 255) >> 8, (c.v * 255) >> 8, (c.v * 255) >> 8))
            << int(c.mode);
        // Coverage 180 beside the centre line leaves 75 for the pixel; for pmCopy, (90 × 180 + 195
        // × 75) >> 8 = 120.
        const int edge = (c.v * 180 + q * 75) >> 8;
        EXPECT_EQ(bmp.GetPixel(20, 21), RGB(edge, edge, edge)) << int(c.mode);
    }
}

TEST(EZLine, ChannelsKeepTheirOwnPenValues) {
    TBitmap bmp = Filled(20, 20, clBlack);
    TEZLine line = WhitePen();
    line.Color = RGB(200, 100, 50);
    line.DrawLine(&bmp, 2, 10, 18, 10);
    // Each channel is scaled on its own: 200 × 255 >> 8 = 199, 100 gives 99 and 50 gives 49.
    EXPECT_EQ(bmp.GetPixel(10, 10), RGB((200 * 255) >> 8, (100 * 255) >> 8, (50 * 255) >> 8));
}

TEST(EZLine, OpacityScalesAlphaRoundingDown) {
    TBitmap bmp = Filled(40, 40, clBlack);
    TEZLine line = WhitePen();
    line.Opacity = 0.5; // 127.5 rounds down to 127
    line.DrawLine(&bmp, 5, 20, 35, 20);
    EXPECT_EQ(Red(bmp, 20, 20), WhiteAt(127));
}

TEST(EZLine, NegativeColoursResolveThroughTheSystemTable) {
    struct Case {
        TColor color;
        TColor background;
        TColor centre;
    } cases[] = {
        // 0x7F000002 lies outside the table: the active caption colour draws black.
        {clActiveCaption, clWhite, RGB(0, 0, 0)},
        // Top bit only: index 5, the window colour, white.
        {static_cast<TColor>(0x80000005u), clBlack, RGB(254, 254, 254)},
    };
    for (const Case& c : cases) {
        TBitmap bmp = Filled(20, 20, c.background);
        TEZLine line = WhitePen();
        line.Color = c.color;
        line.DrawLine(&bmp, 2, 10, 18, 10);
        EXPECT_EQ(bmp.GetPixel(10, 10), c.centre) << std::hex << c.color;
    }
}

TEST(EZLine, WithoutAntiAliasingThePlatformPenDraws) {
    TBitmap bmp = Filled(30, 30, clBlack);
    TEZLine line = WhitePen(2.7);
    line.AntiAlias = false;
    line.Color = clRed;
    line.Style = psSolid;
    line.Mode = pmXor;
    // Without anti-aliasing, width 2.7 reaches the canvas pen as 2, and colour and mode pass
    // through unchanged.
    line.DrawLine(&bmp, 3.5f, 4.4f, 24.6f, 20.5f);
    EXPECT_EQ(bmp.Canvas().Pen.Width, 2);
    EXPECT_EQ(bmp.Canvas().Pen.Color, clRed);
    EXPECT_EQ(bmp.Canvas().Pen.Mode, pmXor);

    // The expected picture is drawn with the same canvas calls on rounded endpoints: 3.5 → 4, 4.4
    // → 4, 24.6 → 25 and 20.5 → 20.
    TBitmap expected = Filled(30, 30, clBlack);
    TCanvas& c = expected.Canvas();
    c.Pen.Width = 2;
    c.Pen.Color = clRed;
    c.Pen.Mode = pmXor;
    c.MoveTo(4, 4); // halves go to the even neighbour
    c.LineTo(25, 20);
    EXPECT_TRUE(SamePixels(bmp, expected));
}

TEST(EZLine, ExtremeInputsDrawOnlyWhatReachesTheBitmap) {
    // Each of these once walked up to 2^28 steps or stamped a 10^12-pixel nib.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Builds a 30×30 row-major mask from a predicate, read below as y × 30 + x.
    auto lit = [](auto&& on) {
        std::vector<bool> v;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                v.push_back(on(x, y));
        return v;
    };
    struct Case {
        const char* name;
        bool antiAlias;
        double width;
        float x1, y1, x2, y2;
        std::vector<bool> lit;
        int level; // of the lit pixels
    } cases[] = {
        {"infinite ends", false, 1, -inf, 10, inf, 10, lit([](int, int y) { return y == 10; }),
         255},
        {"ends beyond the int range", false, 1, -3e9f, -3e9f, 3e9f, 3e9f,
         lit([](int x, int y) { return x == y; }), 255},
        // Not a number lands on 0, like every other undefined coordinate.
        {"not a number", false, 1, nan, 5, nan, 20,
         lit([](int x, int y) { return x == 0 && y >= 5 && y < 20; }), 255},
        {"million-pixel pen", false, 1e6, 5, 5, 6, 5, lit([](int, int) { return true; }), 255},
        {"million-pixel pen between far ends", false, 1e6, 1e30f, -1e30f, -1e30f, 1e30f,
         lit([](int, int) { return true; }), 255},
        {"million-pixel soft line", true, 1e6, 5, 5, 6, 5, lit([](int, int) { return true; }), 254},
    };
    for (const Case& c : cases) {
        TBitmap bmp = Filled(30, 30, clBlack);
        TEZLine line = WhitePen(c.width);
        line.AntiAlias = c.antiAlias;
        line.Mode = pmXor; // a pixel combined twice would go dark again
        line.DrawLine(&bmp, c.x1, c.y1, c.x2, c.y2);
        // The soft line's level of 254 is WhiteAt(255); the platform pen in XOR over black paints
        // 255.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(Red(bmp, x, y), c.lit[y * 30 + x] ? c.level : 0)
                    << c.name << " at " << x << "," << y;
    }
}

// Every pixel evaluated against the capsule, without the scan box or the skipping rules.
TBitmap Reference(int w, int h, float x1, float y1, float x2, float y2, double width) {
    TBitmap bmp = Filled(w, h, clBlack);
    // Widths below 1 shrink the kernel to 2w − 1, so 0.6 becomes 0.2. we adds 2 for the soft
    // fringe on both sides.
    const double wk = width >= 1 ? width : 2 * width - 1;
    const double we = wk + 2;
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const double len2 = dx * dx + dy * dy;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            // t is the projection onto the segment, clamped to its ends, so d is the distance to
            // the nearest point of the segment, which gives round caps.
            const double t = std::clamp(((c - x1) * dx + (r - y1) * dy) / len2, 0.0, 1.0);
            const double d = std::hypot(c - (x1 + t * dx), r - (y1 + t * dy));
            // e of 3 or more means full coverage. For width 2, d = 1 gives e = 2 and floor(255 ×
            // sin²(1)) = 180, matching the row next to the line.
            const double e = we - 2 * d;
            int coverage = 0;
            if (e >= 3)
                coverage = 255;
            else if (e >= 0)
                coverage = int(std::floor(255 * std::pow(std::sin(e / 2), 2)));
            // Zero coverage leaves the pixel black, just as a pixel the scan skips stays black.
            if (coverage > 0)
                bmp.PutPixel(c, r, RGB(WhiteAt(coverage), WhiteAt(coverage), WhiteAt(coverage)));
        }
    }
    return bmp;
}

TEST(EZLine, ScanningWithSkipsMatchesEvaluatingEveryPixel) {
    // Random segments in every direction, partly outside the bitmap, on bitmaps large and small:
    // the scan box and the skipping may only leave out pixels that the line does not reach.
    std::mt19937 rng(2024);
    // Coordinates reach 12 beyond each side of the largest bitmap, so segments often start, end or
    // lie wholly outside it.
    std::uniform_real_distribution<float> coord(-12.0f, 52.0f);
    std::uniform_real_distribution<double> width(0.6, 6.0);
    const int sizes[][2] = {{40, 40}, {41, 23}, {5, 40}, {40, 3}, {2, 2}};
    for (int i = 0; i < 300; ++i) {
        // The five sizes cycle, so each is drawn 60 times, including bitmaps only 2 or 3 pixels
        // across.
        const int w = sizes[i % 5][0], h = sizes[i % 5][1];
        const float x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        const double wd = width(rng);
        TBitmap bmp = Filled(w, h, clBlack);
        TEZLine line = WhitePen(wd);
        line.DrawLine(&bmp, x1, y1, x2, y2);
        ASSERT_TRUE(SamePixels(bmp, Reference(w, h, x1, y1, x2, y2, wd)))
            << w << "x" << h << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") width "
            << wd;
    }
}

TEST(EZLine, ThirtyTwoBitTargetsKeepTheirAlpha) {
    TBitmap bmp(20, 20, pf32bit);
    for (int y = 0; y < 20; ++y) {
        // Writes each pixel's bytes directly: 0 in the first three and 0x42 in the fourth.
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < 20; ++x)
            p[x * 4 + 0] = p[x * 4 + 1] = p[x * 4 + 2] = 0, p[x * 4 + 3] = 0x42;
    }
    TEZLine line = WhitePen();
    line.DrawLine(&bmp, 2, 10, 18, 10);
    EXPECT_EQ(bmp.GetPixel(10, 10), RGB(254, 254, 254));
    // Row 11 is 1 from the line, so it gets coverage 180, as on the 24-bit bitmaps above.
    EXPECT_EQ(bmp.GetPixel(10, 11), RGB(WhiteAt(180), WhiteAt(180), WhiteAt(180)));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(bmp.ScanLine(y)[x * 4 + 3], 0x42);
}

} // namespace
