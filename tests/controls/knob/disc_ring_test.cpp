/*
 * Checks the knob's soft-edged painting by drawing into small bitmaps and reading pixels back: the
 * blend of one colour over another at an alpha, the angle of a pixel about a centre, a filled
 * disc, a plain ring and a ring shaded by direction. Most cases paint white over black, so a
 * pixel's red channel equals the alpha the routine computed, and the expected values are worked
 * out from the pixel's distance to the centre. Further cases cover clipping to the frame, system
 * colours, the alpha byte of 32-bit frames, and non-finite geometry. With infinite geometry the
 * shaded ring raises one error box per failed pixel and keeps drawing; with NaN nothing is painted
 * and nothing is reported.
 */
#include "controls/knob/disc_ring.h"

#include "platform/vcl/core/dialogs.h"

#include <gtest/gtest.h>

#include "bitmap_helpers.h"

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace knob;
using namespace vcl;
using knob::test::Filled;
using knob::test::Red;

// The expected outputs fit bg + (fg − bg) × alpha / 255 rounded to nearest. For example, red is
// 219 + 20 × 191 / 255 ≈ 233.98, giving 234, and green is 239 × 191 / 255 = 179. At alpha −1, red
// is 10 − 190 / 255 ≈ 9.25, giving 9, and blue is 200 + 150 / 255 ≈ 200.6, giving 201.
TEST(DiscRing, BlendPixelWeighsForegroundByAlpha) {
    struct Case {
        int alpha;
        TRGB bg, fg, out;
    } cases[] = {
        {255, {10, 20, 30}, {200, 100, 50}, {200, 100, 50}},
        {0, {10, 20, 30}, {200, 100, 50}, {10, 20, 30}},
        {128, {0, 0, 0}, {255, 255, 255}, {128, 128, 128}},
        {191, {219, 0, 0}, {239, 239, 239}, {234, 179, 179}},
        {85, {223, 223, 223}, {127, 127, 127}, {191, 191, 191}},
        // Outside 0..255 the blend extrapolates and saturates, without overflowing an int.
        {INT_MIN, {10, 20, 200}, {200, 100, 50}, {0, 0, 255}},
        {INT_MAX, {10, 20, 200}, {200, 100, 50}, {255, 255, 0}},
        {-1, {10, 20, 200}, {200, 100, 50}, {9, 20, 201}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendPixel(c.bg.R, c.bg.G, c.bg.B, c.fg.R, c.fg.G, c.fg.B, c.alpha), c.out)
            << c.alpha;
}

// y grows downwards, so a pixel above the centre reads 90 and one below reads 270. Results are
// rounded whole degrees and can reach 360: from (0, 0.4), the pixel (100, 1) lies 0.6 below the
// horizontal, about −0.34°, which reads 359.66 and rounds to 360. The centre itself reads 270, and
// (20, 9) from (10, 10) gives atan(0.1) ≈ 5.7, so 6.
TEST(DiscRing, PixelAngleCountsCounterClockwiseFromTheRight) {
    struct Case {
        float cx, cy;
        int x, y, angle;
    } cases[] = {{10, 10, 10, 5, 90},  {10, 10, 10, 15, 270}, {10, 10, 5, 10, 180},
                 {10, 10, 15, 10, 0},  {10, 10, 13, 7, 45},   {10, 10, 7, 7, 135},
                 {10, 10, 7, 13, 225}, {10, 10, 13, 13, 315}, {10, 10, 10, 10, 270},
                 {10, 10, 20, 9, 6},   {0, 0, 100, 0, 0},     {0, 0.4f, 100, 1, 360},
                 {0, 0, -100, 1, 181}, {0, 0, -100, -1, 179}, {0.5f, 0, 0, -100, 90}};
    for (const Case& c : cases)
        EXPECT_EQ(PixelAngle(c.cx, c.cy, c.x, c.y), c.angle) << c.x << "," << c.y;
}

TEST(DiscRing, DiscIsSolidInsideAndFadesOverTheEdge) {
    // White on black: a pixel's red is its alpha.
    TBitmap frame = Filled(40, 40, clBlack);
    // Radius 10 with softness 1.4 spreads the fade over distances 9.3 to 10.7. For example, (27,
    // 27) lies √98 ≈ 9.899 out and gets 127.5 + 0.101 × 2 / 1.4 × 127.5 ≈ 145.9, which rounds to
    // 146.
    FillDiscAA(frame, clWhite, 20, 20, 10, 1.4);
    EXPECT_EQ(Red(frame, 30, 20), 128) << "distance 10: 127.5 rounds to even";
    EXPECT_EQ(Red(frame, 26, 28), 128) << "distance 10 on a diagonal";
    // Starts above any alpha, so the first comparison in the falling run always holds.
    int previous = 256;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const double d = std::hypot(x - 20.0, y - 20.0);
            // Pixels between 9.3 and 10.7 are left to the checks below, since their alpha depends
            // on the exact distance.
            if (d < 9.3) {
                ASSERT_EQ(Red(frame, x, y), 255) << x << "," << y;
            } else if (d >= 10.7) {
                ASSERT_EQ(Red(frame, x, y), 0) << x << "," << y;
            }
        }
    }
    for (int x = 29; x <= 31; ++x) { // 9, 10, 11 from the centre: falling
        EXPECT_LT(Red(frame, x, 20), previous);
        previous = Red(frame, x, 20);
    }
    // Distances 9 and 11 lie outside the 9.3 to 10.7 fade, so the ends of the falling run are
    // exactly 255 and 0.
    EXPECT_EQ(Red(frame, 29, 20), 255);
    EXPECT_EQ(Red(frame, 31, 20), 0);
    // Linear fall: alpha at distance d is 127.5 + (10 - d) * 2 / 1.4 * 127.5.
    EXPECT_EQ(Red(frame, 27, 27), static_cast<int>(std::nearbyint(
                                      127.5 + (10 - std::hypot(7.0, 7.0)) * 2 / 1.4 * 127.5)));
}

TEST(DiscRing, StateRingRisesAndFallsWithoutASolidBand) {
    // Radius 9, width and softness 1: alpha 0 at 8, 255 at 9, 0 at 10.
    TBitmap frame = Filled(40, 40, clBlack);
    DrawRingAA(frame, clWhite, 20, 20, 9, 1, 1);
    struct Case {
        int x, y, alpha;
    } cases[] = {{28, 20, 0}, {29, 20, 255}, {30, 20, 0}, {20, 11, 255}, {20, 12, 0}, {20, 20, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Red(frame, c.x, c.y), c.alpha) << c.x << "," << c.y;

    TBitmap half = Filled(40, 40, clBlack);
    // Moving the centre half a pixel puts columns 29 and 30 at 8.5 and 9.5, halfway down each
    // slope. That gives 127.5, which rounds to 128, while column 28 at 8.5 on the other side sits
    // at 7.5 and falls outside the inner fade.
    DrawRingAA(half, clWhite, 20.5f, 20, 9, 1, 1);
    EXPECT_EQ(Red(half, 29, 20), 128) << "distance 8.5";
    EXPECT_EQ(Red(half, 30, 20), 128) << "distance 9.5";
    EXPECT_EQ(Red(half, 28, 20), 0);

    // Every pixel must follow the triangle 255 × max(0, 1 − |d − 9|) to within rounding, so no
    // full-strength band exists beyond the single peak.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const double d = std::hypot(x - 20.0, y - 20.0);
            const double expected = 255 * std::max(0.0, 1 - std::fabs(d - 9));
            ASSERT_NEAR(Red(frame, x, y), expected, 0.5 + 1e-3) << x << "," << y;
        }
    }
}

TEST(DiscRing, RingHasSolidBandBetweenItsEdges) {
    TBitmap frame = Filled(40, 40, clBlack);
    DrawRingAA(frame, RGB(10, 200, 30), 20, 20, 10, 4, 1); // edges at 8 and 12, fades 1 wide
    EXPECT_EQ(frame.GetPixel(30, 20), RGB(10, 200, 30));
    EXPECT_EQ(frame.GetPixel(20, 29), RGB(10, 200, 30));
    EXPECT_EQ(frame.GetPixel(31, 20), RGB(10, 200, 30));
    // At distance 12 the alpha is half, so each channel halves: 10 → 5, 200 → 100, 30 → 15.
    EXPECT_EQ(frame.GetPixel(32, 20), RGB(5, 100, 15)) << "outer edge at half strength";
    EXPECT_EQ(frame.GetPixel(28, 20), RGB(5, 100, 15)) << "inner edge at half strength";
    // Distances 13, 7 and 0 lie past the one-pixel fades on either side, so the background stays.
    EXPECT_EQ(frame.GetPixel(33, 20), clBlack);
    EXPECT_EQ(frame.GetPixel(27, 20), clBlack);
    EXPECT_EQ(frame.GetPixel(20, 20), clBlack);
    // Softness above the width is cut to the width.
    TBitmap a = Filled(40, 40, clBlack), b = Filled(40, 40, clBlack);
    // Width 2 with softness 5 must paint pixel for pixel what width 2 with softness 2 paints.
    DrawRingAA(a, clWhite, 20, 20, 10, 2, 5);
    DrawRingAA(b, clWhite, 20, 20, 10, 2, 2);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y));
}

TEST(DiscRing, EdgeDistancesAreRootsTakenInDouble) {
    // Only q, the squared distance, is a 32-bit float; its root is not. Each case lies where a
    // float root moves the alpha across a rounding boundary (white on black: red is the alpha).
    struct Case {
        const char* what;
        std::function<void(TBitmap&)> draw;
        int x, y, alpha;
    } cases[] = {
        // q = 365.94189: alpha 240.500008 in double, 240.499943 from a float root.
        {"disc edge",
         [](TBitmap& f) { FillDiscAA(f, clWhite, 52.609375f, 34.265625f, 19.75, 1.4); }, 71, 29,
         241},
        // The state ring of a 104-pixel knob, q = 2600: 252.49976 in double, 252.500038 in float.
        {"ring's inner edge", [](TBitmap& f) { DrawRingAA(f, clWhite, 52, 52, 51, 1, 1); }, 42, 2,
         252},
    };
    for (const Case& c : cases) {
        // 110 pixels holds the radius-51 ring around (52, 52), whose outer fade reaches about 104.
        TBitmap frame = Filled(110, 110, clBlack);
        c.draw(frame);
        EXPECT_EQ(Red(frame, c.x, c.y), c.alpha) << c.what;
    }
}

// Paints the red face and then the light bevel ring over it, so the last check at (50, 4) follows
// two blends in sequence.
TEST(DiscRing, KnobFaceEdgeUnderTheInnerBevelRing) {
    // A 100-pixel plain knob with a border: face radius 46.5, inner ring 46.2 wide 0.8.
    TBitmap frame = Filled(100, 100, clBlack);
    FillDiscAA(frame, clRed, 50, 50, 46.5, 1.4);
    EXPECT_EQ(frame.GetPixel(50, 50), clRed);
    EXPECT_EQ(frame.GetPixel(50, 6), clRed);
    // (50, 4) is 46 from the centre, 0.5 inside the face edge: 127.5 + 0.5 × 2 / 1.4 × 127.5 ≈
    // 218.6, giving 219.
    EXPECT_EQ(frame.GetPixel(50, 4), RGB(219, 0, 0));
    // The ring's inner edge lies at 46.2 − 0.4 = 45.8 with a 0.8-wide fade from 45.4. Distance 46
    // is three quarters up that fade, giving alpha 191, and 0xEFEFEF over (219, 0, 0) reproduces
    // the BlendPixel case above.
    DrawRingAA(frame, 0xEFEFEF, 50, 50, 46.2, 0.8, 0.8);
    EXPECT_EQ(frame.GetPixel(50, 4), RGB(234, 179, 179)) << "inner edge alpha 191";
}

TEST(DiscRing, ShadedRingTurnsWithTheWeightTable) {
    // The knob at mid-range: light grey 120..210 degrees, dark grey opposite.
    TBitmap frame = Filled(100, 100, clBlack);
    // 0xDFDFDF (223) covers 120 to 210 degrees and 0x7F7F7F (127) covers the opposite quarter, 300
    // to 30, with linear blends between them. Left (180°) reads 223 and right (0°) reads 127. Top
    // (90°) is two thirds of the way from 30 to 120, so 127 + 96 × 2/3 = 191. Bottom (270°) is one
    // third of the way back from 300, so 159.
    DrawShadedRing(frame, 0xDFDFDF, 50, 50, 47.6, 1.8, 1.0, 0x7F7F7F, 120, 210);
    struct Case {
        int x, y, grey;
    } cases[] = {{2, 50, 223}, {50, 2, 191}, {98, 50, 127}, {50, 98, 159}};
    for (const Case& c : cases)
        EXPECT_EQ(frame.GetPixel(c.x, c.y), RGB(c.grey, c.grey, c.grey)) << c.x << "," << c.y;
}

TEST(DiscRing, ShadedRingBlendsLinearlyBetweenBands) {
    // Black over 0..90, white over 180..270, blends of 90 degrees between.
    TBitmap frame = Filled(60, 60, RGB(1, 2, 3));
    // (16, 16) lies at 135°, halfway between black ending at 90 and white starting at 180, so
    // 127.5 rounds to 128; (44, 44) at 315° is the same. (44, 16) at 45° falls inside the black
    // band and (16, 44) at 225° inside the white.
    DrawShadedRing(frame, clBlack, 30, 30, 20, 4, 1, clWhite, 0, 90);
    struct Case {
        int x, y, grey;
    } cases[] = {{50, 30, 0},   {30, 10, 0},   {10, 30, 255}, {30, 50, 255},
                 {16, 16, 128}, {44, 44, 128}, {44, 16, 0},   {16, 44, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(frame.GetPixel(c.x, c.y), RGB(c.grey, c.grey, c.grey)) << c.x << "," << c.y;
}

TEST(DiscRing, ShadedRingLooksUpDirection360AsZero) {
    // Far enough out a pixel just below the horizontal on the right reads 360 degrees; it must
    // take the colour of direction 0 (black), not that of 359 (weight 1/90) or memory beyond.
    const float c = 120.0f;
    TBitmap frame = Filled(240, 240, RGB(9, 9, 9));
    // Width 3 at radius 117 puts the edges at 115.5 and 118.5, so pixels within 0.5 of the radius
    // are fully painted and show only the direction's colour.
    DrawShadedRing(frame, clBlack, c, c, 117, 3, 1, clWhite, 0, 90);
    int checked = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 240; ++x) {
            const double d = std::hypot(x - c, y - c);
            if (PixelAngle(c, c, x, y) == 360 && d > 116.5 && d < 117.5) {
                EXPECT_EQ(frame.GetPixel(x, y), clBlack) << x << "," << y;
                ++checked;
            }
        }
    }
    // Guards against the filter matching no pixel, which would let the loop check nothing.
    EXPECT_GT(checked, 0);
}

TEST(DiscRing, ShapesAreClippedToTheFrame) {
    // The same shape drawn into a small frame and into a window of a large one must agree.
    const std::function<void(TBitmap&, float, float)> shapes[] = {
        [](TBitmap& f, float x, float y) { FillDiscAA(f, RGB(200, 10, 90), x, y, 12.3, 1.4); },
        [](TBitmap& f, float x, float y) { DrawRingAA(f, RGB(20, 210, 90), x, y, 11, 2.5, 1); },
        [](TBitmap& f, float x, float y) {
            DrawShadedRing(f, clBlack, x, y, 11, 2.5, 1, clWhite, 40, 130);
        },
    };
    // Centres lie off the left, off the top, inside, and beyond the small frame. Shifted by (+40,
    // +30), each window lies wholly inside the large frame, so only clipping can make the two
    // drawings differ.
    const float centres[][2] = {{-3, 5}, {17.5f, -6}, {10, 10}, {25, 14}, {-20, 8}};
    for (const auto& shape : shapes) {
        for (const auto& centre : centres) {
            TBitmap big = Filled(100, 100, RGB(60, 70, 80));
            TBitmap small = Filled(20, 16, RGB(60, 70, 80));
            shape(big, centre[0] + 40, centre[1] + 30);
            shape(small, centre[0], centre[1]);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 20; ++x)
                    ASSERT_EQ(small.GetPixel(x, y), big.GetPixel(x + 40, y + 30))
                        << centre[0] << "," << centre[1] << " at " << x << "," << y;
        }
    }
}

TEST(DiscRing, ColoursGoThroughColorToRGB) {
    TBitmap frame = Filled(20, 20, clBlack);
    // clActiveCaption is a system colour rather than an RGB value, so the disc must show whatever
    // ColorToRGB gives for it.
    FillDiscAA(frame, clActiveCaption, 10, 10, 5, 1);
    EXPECT_EQ(frame.GetPixel(10, 10), ColorToRGB(clActiveCaption));
    EXPECT_NE(frame.GetPixel(10, 10), clBlack);
}

TEST(DiscRing, ThirtyTwoBitFramesKeepTheirAlpha) {
    // Every pixel's fourth byte is set to 0x42 before drawing, so any routine that writes the
    // alpha byte is caught by the loop at the end.
    TBitmap frame(20, 20, pf32bit);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            frame.ScanLine(y)[x * 4 + 3] = 0x42;
    FillDiscAA(frame, clRed, 10, 10, 6, 1.4);
    DrawRingAA(frame, clBlue, 10, 10, 8, 1, 1);
    DrawShadedRing(frame, clBlack, 10, 10, 4, 2, 1, clWhite, 0, 90);
    // (10, 2) lies 8 from the centre, on the blue ring's peak, so it is fully blue.
    EXPECT_EQ(frame.GetPixel(10, 2), clBlue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(frame.ScanLine(y)[x * 4 + 3], 0x42);
}

TEST(DiscRing, FailedInnerEdgeBlendIsReportedAndDrawingGoesOn) {
    // An infinite radius and width leave the inner edge's alpha undefined for every pixel.
    const double inf = std::numeric_limits<double>::infinity();
    DialogRecorder recorder;
    TBitmap frame = Filled(2, 2, RGB(5, 6, 7));
    DrawShadedRing(frame, clBlack, 1, 1, inf, inf, 1, clWhite, 0, 90);
    // There is one box per pixel of the 2×2 frame: each failed inner-edge blend is reported, and
    // the loop goes on to the next pixel.
    ASSERT_EQ(recorder.Shown.size(), 4u);
    for (const MessageBoxRequest& box : recorder.Shown) {
        EXPECT_EQ(box.Text, "Error occured at internal code of TKnob");
        EXPECT_EQ(box.Caption, "Error");
        EXPECT_EQ(box.Flags, MB_OK);
        EXPECT_EQ(box.Owner, nullptr);
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(frame.GetPixel(x, y), RGB(5, 6, 7)) << "no edge blend completed";

    // The plain ring has no guard and reports nothing.
    DrawRingAA(frame, clBlack, 1, 1, inf, inf, 1);
    EXPECT_EQ(recorder.Shown.size(), 4u);
}

TEST(DiscRing, UndefinedGeometryDrawsNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    DialogRecorder recorder;
    TBitmap frame = Filled(10, 10, RGB(5, 6, 7));
    // A NaN in the centre, radius or width must leave every pixel as filled and raise no box,
    // unlike the infinite geometry above.
    FillDiscAA(frame, clWhite, fnan, 5, 3, 1);
    FillDiscAA(frame, clWhite, 5, 5, nan, 1);
    DrawRingAA(frame, clWhite, 5, fnan, 3, 1, 1);
    DrawShadedRing(frame, clWhite, 5, 5, 3, nan, 1, clBlack, 0, 90);
    DrawShadedRing(frame, clWhite, fnan, 5, 3, 1, 1, clBlack, 0, 90);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(frame.GetPixel(x, y), RGB(5, 6, 7));
    EXPECT_TRUE(recorder.Shown.empty());
}

} // namespace
