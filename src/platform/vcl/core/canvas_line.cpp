// The platform pen's straight lines: Bresenham's steps, dashed for thin pens, under a square or
// round nib for wide ones. Only the steps and pixels that can reach the bitmap are visited, so
// coordinates anywhere in the int range and pens of any width cost at most about the bitmap's
// area.
#include "platform/vcl/core/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace vcl {

namespace {

using Wide = __int128;

// On/off runs of the platform's cosmetic dashed pens, in pixels.
bool DashOn(TPenStyle style, std::int64_t step) {
    auto in = [step](std::initializer_list<int> runs) {
        int period = 0;
        for (int r : runs)
            period += r;
        auto pos = static_cast<int>(step % period);
        bool on = true;
        for (int r : runs) {
            if (pos < r)
                return on;
            pos -= r;
            on = !on;
        }
        return on;
    };
    switch (style) {
    case psDash:
        return in({18, 6});
    case psDot:
        return in({3, 3});
    case psDashDot:
        return in({9, 6, 3, 6});
    case psDashDotDot:
        return in({9, 3, 3, 3, 3, 3});
    case psClear:
        return false;
    default:
        return true;
    }
}

// The classic error-term loop (err = dx - dy; step x while 2err > -dy, y while 2err < dx) in
// closed form: it takes `Major` steps, one pixel each along the longer axis, and after n steps
// stands n * Minor / Major pixels along the shorter one, rounded to the nearest with halves
// going down. Any step can so be found without walking the ones before it.
struct TWalk {
    std::int64_t Major = 0; // the longer of |dx| and |dy|, > 0
    std::int64_t Minor = 0;

    std::int64_t Across(std::int64_t n) const {
        return static_cast<std::int64_t>((Wide{2} * n * Minor + Major - 1) / (Wide{2} * Major));
    }
};

// Steps n of 0..last whose coordinate `origin + sign * n` lies within lo..hi; empty if lo > hi.
struct TSpan {
    std::int64_t First = 0, Last = -1;
};

TSpan StepsWithin(std::int64_t origin, int sign, std::int64_t lo, std::int64_t hi,
                  std::int64_t last) {
    std::int64_t first = sign > 0 ? lo - origin : origin - hi;
    std::int64_t final = sign > 0 ? hi - origin : origin - lo;
    first = std::max<std::int64_t>(first, 0);
    final = std::min(final, last);
    return {first, final};
}

double ToDouble(std::int64_t v) {
    return static_cast<double>(v);
}

} // namespace

void TCanvas::LineTo(int x, int y) {
    const std::int64_t x0 = PenPos.X;
    const std::int64_t y0 = PenPos.Y;
    PenPos = {x, y};
    if (Pen.Style == psClear)
        return;
    const auto rgb = static_cast<std::uint32_t>(ColorToRGB(Pen.Color));
    const std::int64_t dx = std::abs(x - x0);
    const std::int64_t dy = std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1;
    const int sy = y0 < y ? 1 : -1;
    const bool xMajor = dx >= dy;
    const TWalk walk{xMajor ? dx : dy, xMajor ? dy : dx};
    if (walk.Major == 0)
        return; // the end point itself is left out, as the platform does
    const std::int64_t last = walk.Major - 1;
    const std::int64_t W = FTarget->Width();
    const std::int64_t H = FTarget->Height();
    // Along and across the walk: which origin and direction each axis has.
    const std::int64_t majorOrigin = xMajor ? x0 : y0;
    const std::int64_t minorOrigin = xMajor ? y0 : x0;
    const int majorSign = xMajor ? sx : sy;
    const int minorSign = xMajor ? sy : sx;
    auto pixelOf = [&](std::int64_t n, std::int64_t& px, std::int64_t& py) {
        const std::int64_t along = majorOrigin + majorSign * n;
        const std::int64_t across = minorOrigin + minorSign * walk.Across(n);
        px = xMajor ? along : across;
        py = xMajor ? across : along;
    };

    const int w = std::max(Pen.Width, 1);
    if (w == 1) {
        // One pixel per step, each a different pixel: only the steps over the bitmap count.
        const TSpan steps = StepsWithin(majorOrigin, majorSign, 0, (xMajor ? W : H) - 1, last);
        for (std::int64_t n = steps.First; n <= steps.Last; ++n) {
            std::int64_t px = 0, py = 0;
            pixelOf(n, px, py);
            if (px >= 0 && px < W && py >= 0 && py < H && DashOn(Pen.Style, n))
                CombinePixel(static_cast<int>(px), static_cast<int>(py), rgb);
        }
        return;
    }

    // A wide pen puts its nib, the pixels (i, j) from -low to w - 1 - low on both axes, on every
    // step; wider than two pixels the nib is round: (2i - k)^2 + (2j - k)^2 <= w^2, k = 1 for an
    // even width (whose nib is centred half a pixel off the step). Two pixels wide that test
    // keeps the whole square, so it serves every wide pen. Each pixel under any nib is combined
    // once, as a geometric pen fills its stroke.
    const std::int64_t low = (w - 1) / 2;
    const std::int64_t high = w - 1 - low;
    const std::int64_t k = w % 2 == 0 ? 1 : 0;
    const std::int64_t wSq = std::int64_t{w} * w;
    // Only steps whose nib reaches the bitmap along the major axis matter.
    const TSpan steps =
        StepsWithin(majorOrigin, majorSign, -high, (xMajor ? W : H) - 1 + low, last);
    if (steps.First > steps.Last)
        return;
    std::int64_t ax = 0, ay = 0, bx = 0, by = 0;
    pixelOf(steps.First, ax, ay);
    pixelOf(steps.Last, bx, by);
    const std::int64_t left = std::max<std::int64_t>(std::min(ax, bx) - low, 0);
    const std::int64_t right = std::min<std::int64_t>(std::max(ax, bx) + high, W - 1);
    const std::int64_t top = std::max<std::int64_t>(std::min(ay, by) - low, 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(ay, by) + high, H - 1);

    // The nib's centre offsets in walk coordinates, where both axes count positive.
    const std::int64_t kAlong = k * majorSign;
    const std::int64_t kAcross = k * minorSign;
    const double slope = ToDouble(walk.Minor) / ToDouble(walk.Major);
    const double norm = 1 + slope * slope;
    const double reach = w / 2.0 + 0.5; // a step's pixel lies within 1/2 of the ideal line

    // Whether a nib covers pixel (qx, qy). Exact integer tests decide; the floating-point
    // geometry only narrows the steps worth testing, with a generous allowance for its rounding.
    auto covered = [&](std::int64_t qx, std::int64_t qy) {
        const std::int64_t u = majorSign * ((xMajor ? qx : qy) - majorOrigin);
        const std::int64_t v = minorSign * ((xMajor ? qy : qx) - minorOrigin);
        auto distanceSq = [&](std::int64_t n) {
            const Wide a = 2 * (u - n) - kAlong;
            const Wide b = 2 * (v - walk.Across(n)) - kAcross;
            return a * a + b * b;
        };
        // Work relative to the step nearest the pixel's foot, so the doubles stay small.
        const double foot = (ToDouble(u) + slope * ToDouble(v)) / norm;
        const auto centre =
            static_cast<std::int64_t>(std::clamp(std::nearbyint(foot), 0.0, ToDouble(last)));
        const double ta = ToDouble(u - centre) - kAlong / 2.0;
        const double tb = ToDouble(v - walk.Across(centre)) - kAcross / 2.0;
        const double lag = slope * ToDouble(centre) - ToDouble(walk.Across(centre));
        const double across = tb - lag - slope * ta;
        const double spanSq = (reach * reach - across * across / norm) / norm;
        const double scale = std::fabs(ta) + std::fabs(tb) + reach + 2;
        const double slack = scale * scale * 0x1p-40;
        if (spanSq + slack < 0)
            return false;
        const double mid = ToDouble(centre) + (ta + slope * (tb - lag)) / norm;
        const double half = std::sqrt(std::max(spanSq, 0.0) + slack) + 2;
        const double from = std::max(std::ceil(mid - half), ToDouble(steps.First));
        const double to = std::min(std::floor(mid + half), ToDouble(steps.Last));
        if (from > to)
            return false;
        const auto first = static_cast<std::int64_t>(from);
        const auto final = static_cast<std::int64_t>(to);
        const std::int64_t start = std::clamp(centre, first, final);
        // Outwards from the foot: a pixel well inside the stroke is settled by the first test.
        for (std::int64_t d = 0; start + d <= final || start - d - 1 >= first; ++d) {
            if (start + d <= final && distanceSq(start + d) <= wSq)
                return true;
            if (start - d - 1 >= first && distanceSq(start - d - 1) <= wSq)
                return true;
        }
        return false;
    };
    for (std::int64_t qy = top; qy <= bottom; ++qy)
        for (std::int64_t qx = left; qx <= right; ++qx)
            if (covered(qx, qy))
                CombinePixel(static_cast<int>(qx), static_cast<int>(qy), rgb);
}

} // namespace vcl
