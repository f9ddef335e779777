// Random arguments for the drawing primitives and the platform pen they hand lines to: sizes
// 0..64, coordinates far outside or at the ends of the int range, widths up to millions and
// beyond, angles and scales, infinities and NaNs. Built with AddressSanitizer and UBSan, so any
// access outside a bitmap or undefined conversion fails the run; the tests themselves check the
// row padding and the source picture stay untouched.
#include "controls/knob/disc_ring.h"
#include "controls/knob/ezline.h"
#include "controls/knob/rotate_aa.h"
#include "platform/vcl/core/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace knob;
using namespace vcl;

// Filler byte written into every row's bytes past its last pixel; ExpectPaddingIntact reads it
// back, so any write past a row's pixels into its stride padding shows up as a changed byte.
constexpr std::uint8_t kPad = 0xA5;

// The random source is seeded with a fixed value, so every run draws the same sequence of
// arguments and a failing case comes back on the next run.
class KnobPrimitivesFuzz : public ::testing::Test {
protected:
    std::mt19937 rng{12345};

    // Both ends are included: Int(0, 99) yields one of 100 values, so Chance(30) is true for
    // 0..29, thirty times in a hundred.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(int percent) { return Int(0, 99) < percent; }

    // Mostly ordinary values, sometimes far out or not a number at all.
    double Value(double lo, double hi) {
        // Twenty equally likely branches: infinity, minus infinity, NaN, a wide value within ±1e7,
        // ±1e30 and a small integer in -200..200 each take one in twenty; the other fourteen in
        // twenty fall in lo..hi.
        switch (Int(0, 19)) {
        case 0:
            return std::numeric_limits<double>::infinity();
        case 1:
            return -std::numeric_limits<double>::infinity();
        case 2:
            return std::numeric_limits<double>::quiet_NaN();
        case 3:
            return std::uniform_real_distribution<double>(-1e7, 1e7)(rng);
        case 4:
            return Chance(50) ? 1e30 : -1e30;
        case 5:
            return Int(-200, 200);
        default:
            return std::uniform_real_distribution<double>(lo, hi)(rng);
        }
    }

    // Width and height are each 0..64, so empty bitmaps come up regularly; random bytes fill each
    // row up to Width * BytesPerPixel and kPad fills the rest of the stride, e.g. 3 pixels at 24
    // bits use 9 bytes, and with a stride of 12, bytes 9..11 hold kPad.
    TBitmap Picture() {
        const TPixelFormat format = Chance(70) ? pf24bit : pf32bit;
        TBitmap bmp(Int(0, 64), Int(0, 64), format);
        const int used = bmp.Width() * bmp.BytesPerPixel();
        for (int y = 0; y < bmp.Height(); ++y) {
            std::uint8_t* row = bmp.ScanLine(y);
            for (int i = 0; i < bmp.RowStride(); ++i)
                row[i] = i < used ? static_cast<std::uint8_t>(rng()) : kPad;
        }
        return bmp;
    }

    // Only bytes between the end of the pixels and the stride are checked, since the pixels
    // themselves may change; an ASSERT here returns only from this helper, which is why every
    // caller checks HasFatalFailure afterwards.
    static void ExpectPaddingIntact(const TBitmap& bmp) {
        const int used = bmp.Width() * bmp.BytesPerPixel();
        for (int y = 0; y < bmp.Height(); ++y)
            for (int i = used; i < bmp.RowStride(); ++i)
                ASSERT_EQ(bmp.ScanLine(y)[i], kPad) << "row " << y;
    }
};

TEST_F(KnobPrimitivesFuzz, LineRenderer) {
    for (int n = 0; n < 4000; ++n) {
        TBitmap bmp = Picture();
        TEZLine line;
        // Both passes take any end points and widths: the platform pen, like the soft line,
        // visits only what reaches the bitmap.
        line.Configure(static_cast<TColor>(rng()), Chance(70),
                       Chance(10) ? Value(-1e9, 1e9) : Value(-1, 12),
                       Chance(80) ? 1.0 : Value(-0.5, 1.5), Value(-50, 50), Chance(50),
                       static_cast<TPenStyle>(Int(0, 8)), static_cast<TPenMode>(Int(0, 17)));
        // One coordinate in twenty comes from the ±3e9 range (or Value's infinities, NaN and
        // ±1e30), the rest from -80..80; the float conversion keeps infinities and NaN as they
        // are.
        auto coord = [&] {
            return static_cast<float>(Chance(5) ? Value(-3e9, 3e9) : Value(-80, 80));
        };
        const float x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
        // About three calls in a hundred get a null bitmap; the picture is still checked after
        // those.
        line.DrawLine(Chance(3) ? nullptr : &bmp, x1, y1, x2, y2);
        ExpectPaddingIntact(bmp);
        // Stops at the first fatal failure so one broken case doesn't repeat through the remaining
        // rounds.
        if (HasFatalFailure())
            return;
    }
}

TEST_F(KnobPrimitivesFuzz, PlatformPen) {
    // A sixth of the values sit within 3 of INT_MIN, a sixth within 3 of INT_MAX, a sixth are any
    // 32-bit pattern, and half are small.
    auto coord = [&] {
        switch (Int(0, 5)) {
        case 0:
            return std::numeric_limits<int>::min() + Int(0, 3);
        case 1:
            return std::numeric_limits<int>::max() - Int(0, 3);
        case 2:
            return static_cast<int>(rng());
        default:
            return Int(-100, 100);
        }
    };
    for (int n = 0; n < 3000; ++n) {
        TBitmap bmp = Picture();
        TCanvas& canvas = bmp.Canvas();
        canvas.Pen.Color = static_cast<TColor>(rng());
        canvas.Pen.Style = static_cast<TPenStyle>(Int(0, 6));
        canvas.Pen.Mode = static_cast<TPenMode>(Int(0, 15));
        // Seven widths in ten are -2..12; the rest split between the extreme coordinates above and
        // 0..3,000,000.
        canvas.Pen.Width = Chance(70) ? Int(-2, 12) : Chance(50) ? coord() : Int(0, 3000000);
        canvas.MoveTo(coord(), coord());
        canvas.LineTo(coord(), coord());
        ExpectPaddingIntact(bmp);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(KnobPrimitivesFuzz, BlendPixel) {
    for (int n = 0; n < 10000; ++n) {
        // Half the time alpha is any 32-bit value, otherwise -300..600, so values both inside and
        // outside 0..255 are exercised.
        const int alpha = Chance(50) ? static_cast<int>(rng()) : Int(-300, 600);
        const TRGB bg{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                      static_cast<std::uint8_t>(rng())};
        const TRGB fg{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                      static_cast<std::uint8_t>(rng())};
        const TRGB out = BlendPixel(bg.R, bg.G, bg.B, fg.R, fg.G, fg.B, alpha);
        // Out-of-range alpha only has to run without undefined behaviour under the sanitizers; in
        // range, the red channel is checked to lie between the two inputs.
        if (alpha >= 0 && alpha <= 255) { // in range: between the two colours
            ASSERT_GE(out.R, std::min(bg.R, fg.R));
            ASSERT_LE(out.R, std::max(bg.R, fg.R));
        }
    }
}

TEST_F(KnobPrimitivesFuzz, Rotation) {
    for (int n = 0; n < 1000; ++n) {
        const TBitmap source = Picture();
        // Copy taken before the call, so the loop below can show pixel by pixel that rotation left
        // its source unchanged.
        const TBitmap copy = source;
        const double scale =
            Chance(80) ? std::uniform_real_distribution<>(-3, 3)(rng) : Value(-20, 20);
        const double angle = Value(-720, 720);
        auto result = RotateBitmapAA(source, angle, static_cast<TColor>(rng()), Chance(30),
                                     Chance(30), Chance(50), scale);
        // A null result is accepted only for an empty source or a non-finite angle; any result
        // must be 32-bit with its padding intact.
        if (result) {
            EXPECT_EQ(result->PixelFormat(), pf32bit);
            ExpectPaddingIntact(*result);
        } else {
            EXPECT_TRUE(source.Empty() || !std::isfinite(angle)) << angle;
        }
        ExpectPaddingIntact(source);
        for (int y = 0; y < source.Height(); ++y)
            for (int x = 0; x < source.Width(); ++x)
                ASSERT_EQ(source.GetPixel(x, y), copy.GetPixel(x, y));
        if (HasFatalFailure())
            return;
    }
}

TEST_F(KnobPrimitivesFuzz, DiscsAndRings) {
    DialogRecorder recorder; // undefined geometry may report the guarded blend
    for (int n = 0; n < 3000; ++n) {
        TBitmap frame = Picture();
        const float cx = static_cast<float>(Value(-40, 100));
        const float cy = static_cast<float>(Value(-40, 100));
        switch (Int(0, 3)) {
        case 0:
            FillDiscAA(frame, static_cast<TColor>(rng()), cx, cy, Value(-5, 60), Value(-2, 5));
            break;
        case 1:
            DrawRingAA(frame, static_cast<TColor>(rng()), cx, cy, Value(-5, 60), Value(-2, 8),
                       Value(-2, 5));
            break;
        case 2:
            DrawShadedRing(frame, static_cast<TColor>(rng()), cx, cy, Value(-5, 60), Value(-2, 8),
                           Value(-2, 5), static_cast<TColor>(rng()),
                           Chance(80) ? Int(0, 179) : Int(-100000, 100000),
                           Chance(80) ? Int(90, 269) : Int(-100000, 100000));
            break;
        default:
            // For this case only the sign of PixelAngle is checked: it must not be negative for
            // any pair of points, finite or not.
            EXPECT_GE(PixelAngle(cx, cy, Int(-1000, 1000), Int(-1000, 1000)), 0);
            break;
        }
        ExpectPaddingIntact(frame);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
