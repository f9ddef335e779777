// The bar style is drawn with plain fills; it must put down exactly the pixels the pen's line
// (peak mark) and rectangle (bar) put down, wherever the bands fall.
#include "visual/spectrum.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace vcl;
using visual::TSpectrum;

namespace {

// The frame drawn with the general pen from the renderer's state after its Draw.
TBitmap Reference(const TSpectrum& s, int w, int h, int X, int Y) {
    // Pen and brush both take the background colour, so the outline matches the fill and the whole
    // frame starts out as background.
    TBitmap frame(w, h);
    TCanvas& c = frame.Canvas();
    c.Pen.Color = s.BackgroundColor;
    c.Brush.Color = s.BackgroundColor;
    c.Rectangle(0, 0, w, h);
    // Widened to long long so that Y + h cannot overflow int; each height is subtracted before
    // narrowing back.
    const long long bottom = static_cast<long long>(Y) + h;
    for (int band = 0; band < TSpectrum::BandCount; ++band) {
        // Bands sit BarWidth + 1 apart: with BarWidth 5 and X = 1, band 2 starts at 1 + 2 * 6 =
        // 13.
        const int left = X + band * (s.BarWidth + 1);
        const int right = left + s.BarWidth;
        // The peak mark goes down before the bar, so a bar that reaches the same height covers it.
        if (s.ShowPeaks) {
            const int top = static_cast<int>(bottom - s.PeakHeights[band]);
            c.Pen.Color = s.PeakColor;
            c.MoveTo(left, top);
            c.LineTo(right, top);
        }
        c.Pen.Color = s.BarColor;
        c.Brush.Color = s.BarColor;
        c.Rectangle(left, static_cast<int>(bottom - s.BarHeights[band]), right,
                    static_cast<int>(bottom));
    }
    return frame;
}

TEST(SpectrumBars, FillsMatchThePenPixelForPixel) {
    std::mt19937 rng(15);
    for (int round = 0; round < 60; ++round) {
        const int w = 20 + static_cast<int>(rng() % 700);
        const int h = 5 + static_cast<int>(rng() % 60);
        TSpectrum s(w, h);
        // DrawStyle 1 is the bar style this test compares against the pen.
        s.DrawStyle = 1;
        s.BarWidth = 1 + static_cast<int>(rng() % 7);
        s.MaxBarHeight = 1 + static_cast<int>(rng() % 80);
        s.ShowPeaks = rng() % 4 != 0;
        s.BarColor = 0x00FF00;
        s.PeakColor = 0x0000FF;
        // Offsets from -10 to 10 push bands and the bottom edge partly outside the frame.
        const int X = static_cast<int>(rng() % 21) - 10;
        const int Y = static_cast<int>(rng() % 21) - 10;
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << w << "x" << h << " bar "
                                        << s.BarWidth << " offset " << X << "," << Y);
        // One target and one renderer serve all four frames, so falling bars and peaks carried
        // between Draw calls are compared too.
        TBitmap target(w, h);
        std::array<float, TSpectrum::FFTSize> data{};
        for (int frame = 0; frame < 4; ++frame) {
            for (float& v : data)
                v = static_cast<float>(rng() % 1000) / 5000.0f;
            s.Draw(target.Canvas(), data, X, Y);
            // Built after Draw, so it reads the heights that this Draw has just set.
            const TBitmap want = Reference(s, w, h, X, Y);
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    wrong += target.GetPixel(x, y) != want.GetPixel(x, y);
            ASSERT_EQ(wrong, 0) << "frame " << frame;
        }
    }
}

} // namespace
