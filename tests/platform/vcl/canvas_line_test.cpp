// The platform pen's lines: every pixel as the plain error-term walk puts it, with only the
// pixels over the bitmap visited, so lines between extreme coordinates and pens of any width
// finish at once.
#include "platform/vcl/core/graphics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace vcl;

namespace {

TBitmap Filled(int w, int h, TColor c) {
    TBitmap bmp(w, h);
    bmp.Canvas().Brush.Color = c;
    bmp.Canvas().FillRect(Rect(0, 0, w, h));
    return bmp;
}

// The steps of the classic loop, walked one by one (only for short lines).
std::vector<std::pair<int, int>> Walk(int x0, int y0, int x1, int y1) {
    std::vector<std::pair<int, int>> steps;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx - dy;
    while (x0 != x1 || y0 != y1) {
        steps.emplace_back(x0, y0);
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x0 += sx;
        }
        if (e2 < dx) {
            err += dx;
            y0 += sy;
        }
    }
    return steps;
}

// Whether the nib of a pen `w` wide on step (px, py) covers (x, y): a square up to two pixels
// wide, a disc beyond, centred half a pixel off the step for even widths.
bool UnderNib(int w, int px, int py, int x, int y) {
    const int low = (w - 1) / 2;
    const int i = x - px, j = y - py;
    if (i < -low || i > w - 1 - low || j < -low || j > w - 1 - low)
        return false;
    if (w <= 2)
        return true;
    const double ci = i - (w - 1) / 2.0 + low, cj = j - (w - 1) / 2.0 + low;
    return ci * ci + cj * cj <= (w / 2.0) * (w / 2.0);
}

// What the pen should leave: each pixel under some step combined once (XOR shows a second
// combination at once); a thin dotted pen skips steps 3..5 of every 6.
TBitmap Expected(int w, TPenStyle style, int x0, int y0, int x1, int y1) {
    TBitmap bmp = Filled(9, 7, RGB(10, 20, 30));
    const auto steps = Walk(x0, y0, x1, y1);
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            bool hit = false;
            for (std::size_t n = 0; n < steps.size() && !hit; ++n) {
                if (w <= 1)
                    hit = steps[n] == std::pair{x, y} && (style == psSolid || n % 6 < 3);
                else
                    hit = UnderNib(w, steps[n].first, steps[n].second, x, y);
            }
            if (hit)
                bmp.PutPixel(x, y, bmp.GetPixel(x, y) ^ RGB(0xF0, 0x0F, 0x55));
        }
    }
    return bmp;
}

TEST(CanvasLine, EveryPixelIsWhereTheStepByStepWalkPutsIt) {
    // All lines between points around a 9x7 bitmap, in every direction, thin and wide.
    struct Pen {
        int width;
        TPenStyle style;
    };
    for (const Pen pen : {Pen{1, psSolid}, Pen{0, psDot}, Pen{2, psSolid}, Pen{3, psDash},
                          Pen{4, psSolid}, Pen{7, psSolid}}) {
        for (int x0 = -5; x0 <= 13; x0 += 2) {
            for (int y0 = -4; y0 <= 10; y0 += 2) {
                for (int x1 = -6; x1 <= 14; x1 += 3) {
                    for (int y1 = -5; y1 <= 11; y1 += 3) {
                        TBitmap bmp = Filled(9, 7, RGB(10, 20, 30));
                        TCanvas& c = bmp.Canvas();
                        c.Pen.Width = pen.width;
                        c.Pen.Style = pen.style;
                        c.Pen.Mode = pmXor;
                        c.Pen.Color = RGB(0xF0, 0x0F, 0x55);
                        c.MoveTo(x0, y0);
                        c.LineTo(x1, y1);
                        const TBitmap expected = Expected(pen.width, pen.style, x0, y0, x1, y1);
                        for (int y = 0; y < 7; ++y)
                            for (int x = 0; x < 9; ++x)
                                ASSERT_EQ(bmp.GetPixel(x, y), expected.GetPixel(x, y))
                                    << "pixel " << x << "," << y << " line " << x0 << "," << y0
                                    << " to " << x1 << "," << y1 << " width " << pen.width;
                    }
                }
            }
        }
    }
}

TEST(CanvasLine, WideNibsFromFarAwayCoverWhatTheirStepsReach) {
    // Long lines passing at all distances from a 16x12 bitmap with nibs up to 300 wide: every
    // pixel is checked against all steps, so any step the narrowing misses shows.
    std::mt19937 rng(99);
    auto near = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int n = 0; n < 150; ++n) {
        const int w = near(2, 300);
        const int x0 = near(-1500, 1500), y0 = near(-1500, 1500);
        const int x1 = near(-1500, 1500), y1 = near(-1500, 1500);
        TBitmap bmp = Filled(16, 12, clBlack);
        TCanvas& c = bmp.Canvas();
        c.Pen.Width = w;
        c.Pen.Mode = pmXor;
        c.Pen.Color = clWhite;
        c.MoveTo(x0, y0);
        c.LineTo(x1, y1);
        const auto steps = Walk(x0, y0, x1, y1);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 16; ++x) {
                bool hit = false;
                for (const auto& [px, py] : steps)
                    if ((hit = UnderNib(w, px, py, x, y)))
                        break;
                ASSERT_EQ(bmp.GetPixel(x, y), hit ? clWhite : clBlack)
                    << "pixel " << x << "," << y << " line " << x0 << "," << y0 << " to " << x1
                    << "," << y1 << " width " << w;
            }
        }
    }
}

// The pixels of colour c, as (x, y) pairs.
std::set<std::pair<int, int>> PixelsOf(const TBitmap& bmp, TColor c) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.GetPixel(x, y) == c)
                out.insert({x, y});
    return out;
}

std::set<std::pair<int, int>> Row(int y, int from, int to) {
    std::set<std::pair<int, int>> out;
    for (int x = from; x <= to; ++x)
        out.insert({x, y});
    return out;
}

std::set<std::pair<int, int>> Column(int x, int from, int to) {
    std::set<std::pair<int, int>> out;
    for (int y = from; y <= to; ++y)
        out.insert({x, y});
    return out;
}

std::set<std::pair<int, int>> All(int w, int h) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.insert({x, y});
    return out;
}

TEST(CanvasLine, ExtremeCoordinatesAndWidthsDrawOnlyWhatFallsOnTheBitmap) {
    // Each of these walks billions of steps or stamps a nib of 10^12 pixels if done naively.
    struct Case {
        const char* what;
        int width;
        int x0, y0, x1, y1;
        std::set<std::pair<int, int>> lit;
    } cases[] = {
        {"across the whole int range", 1, INT_MIN, 5, INT_MAX, 5, Row(5, 0, 19)},
        {"down the whole int range", 1, 3, INT_MAX, 3, INT_MIN, Column(3, 0, 14)},
        {"corner to corner", 1, INT_MIN, INT_MIN, INT_MAX, INT_MAX,
         [] {
             std::set<std::pair<int, int>> d;
             for (int i = 0; i < 15; ++i)
                 d.insert({i, i});
             return d;
         }()},
        {"far away", 1, INT_MIN, INT_MIN, -1000000000, INT_MIN, {}},
        {"million-pixel pen through the bitmap", 1000000, -5, 7, 30, 7, All(20, 15)},
        {"widest pen, a billion pixels off", INT_MAX, -1000000000, 5, -999999999, 5, All(20, 15)},
        // The nib's edge, half a million pixels from a line far above, just reaches row 0.
        {"edge of a million-pixel nib", 1000000, -1073741824, -500000, 1073741824, -500000,
         Row(0, 0, 19)},
        {"million-pixel nib out of reach", 1000000, -100, -500002, 100, -500002, {}},
    };
    for (const Case& c : cases) {
        TBitmap bmp = Filled(20, 15, clBlack);
        TCanvas& canvas = bmp.Canvas();
        canvas.Pen.Width = c.width;
        canvas.Pen.Color = clWhite;
        canvas.Pen.Mode = pmXor; // a pixel combined twice would turn black again
        canvas.MoveTo(c.x0, c.y0);
        canvas.LineTo(c.x1, c.y1);
        EXPECT_EQ(PixelsOf(bmp, clWhite), c.lit) << c.what;
        EXPECT_EQ(PixelsOf(bmp, clWhite).size() + PixelsOf(bmp, clBlack).size(), 20u * 15u)
            << c.what;
    }
}

} // namespace
