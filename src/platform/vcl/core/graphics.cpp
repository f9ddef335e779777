/*
 * Draws in software on in-memory pixel buffers. ColorToRGB turns system-colour values into plain
 * RGB through a fixed table. TBitmap keeps rows of B,G,R (and alpha at 32 bit) bytes padded to
 * four-byte strides. TCanvas draws shapes into the bitmap it is bound to, using its pen and brush.
 * BitBlt copies or combines rectangles between two canvases after clipping against both.
 * Single-pixel writes go through PutPixel's bounds check, while FillRect's row copies and BitBlt
 * write bytes directly inside ranges they have clipped themselves.
 */
#include "platform/vcl/core/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vcl {

namespace {

// The classic light theme's system colours, indices 0..30, as 0x00BBGGRR.
constexpr std::uint32_t kSysColors[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0};

// Combines a pen colour with the destination colour for each of the sixteen pen modes. The
// complement cases also set the top byte, so callers mask the result, and an unknown mode leaves
// the destination as it was.
std::uint32_t Rop2(TPenMode mode, std::uint32_t pen, std::uint32_t dst) {
    switch (mode) {
    case pmBlack:
        return 0;
    case pmWhite:
        return 0xFFFFFF;
    case pmNop:
        return dst;
    case pmNot:
        return ~dst;
    case pmCopy:
        return pen;
    case pmNotCopy:
        return ~pen;
    case pmMergePenNot:
        return pen | ~dst;
    case pmMaskPenNot:
        return pen & ~dst;
    case pmMergeNotPen:
        return ~pen | dst;
    case pmMaskNotPen:
        return ~pen & dst;
    case pmMerge:
        return pen | dst;
    case pmNotMerge:
        return ~(pen | dst);
    case pmMask:
        return pen & dst;
    case pmNotMask:
        return ~(pen & dst);
    case pmXor:
        return pen ^ dst;
    case pmNotXor:
        return ~(pen ^ dst);
    }
    return dst;
}

} // namespace

// An index outside the table gives 0 rather than reading past its end, so 31 or -1 both yield
// black.
std::uint32_t GetSysColor(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(std::size(kSysColors)))
        return 0;
    return kSysColors[index];
}

// A top byte of 0xFF marks a system colour whose low byte is the table index, so 0xFF00000F reads
// entry 15. Any other colour just loses its top byte.
TColor ColorToRGB(TColor color) {
    if (static_cast<std::uint32_t>(color) >> 24 == 0xFF)
        return static_cast<TColor>(GetSysColor(color & 0xFF));
    return color & 0xFFFFFF;
}

// ---------------------------------------------------------------------------------------------

TBitmap::TBitmap() : FCanvas(std::make_unique<TCanvas>(*this)) {}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : TBitmap() {
    Reallocate(width, height, format);
}

// Copies the pixels but builds a fresh canvas bound to this bitmap, never sharing the other's. The
// assignment below leaves FCanvas alone for the same reason.
TBitmap::TBitmap(const TBitmap& other)
    : FWidth(other.FWidth), FHeight(other.FHeight), FPixelFormat(other.FPixelFormat),
      FStride(other.FStride), FPixels(other.FPixels), FCanvas(std::make_unique<TCanvas>(*this)) {}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this != &other) {
        FWidth = other.FWidth;
        FHeight = other.FHeight;
        FPixelFormat = other.FPixelFormat;
        FStride = other.FStride;
        FPixels = other.FPixels;
    }
    return *this;
}

TBitmap::~TBitmap() = default;

// Negative sizes clamp to 0 and pfDevice is stored as pf24bit. Rows are padded to a multiple of
// four bytes, so width 5 at 3 bytes per pixel gives 15 bytes and a stride of 16. New area starts
// as 0xFF bytes, which is white and opaque. The overlap is copied pixel by pixel so 3- and 4-byte
// formats convert, keeping alpha only from a 32-bit source.
void TBitmap::Reallocate(int w, int h, TPixelFormat format) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (format == pfDevice)
        format = pf24bit;
    const int bpp = format == pf24bit ? 3 : 4;
    const int stride = (w * bpp + 3) & ~3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * h, 0xFF);
    const int keepW = std::min(w, FWidth);
    const int keepH = std::min(h, FHeight);
    for (int y = 0; y < keepH; ++y) {
        for (int x = 0; x < keepW; ++x) {
            const TColor c = GetPixel(x, y);
            std::uint8_t* p = pixels.data() + static_cast<std::size_t>(y) * stride + x * bpp;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            if (bpp == 4)
                p[3] = FPixelFormat == pf32bit ? ScanLine(y)[x * 4 + 3] : 0xFF;
        }
    }
    // The fields change only after the copy, because GetPixel and ScanLine in the loop must still
    // read the old buffer with the old stride.
    FWidth = w;
    FHeight = h;
    FPixelFormat = format;
    FStride = stride;
    FPixels = std::move(pixels);
}

void TBitmap::SetSize(int w, int h) {
    if (w != FWidth || h != FHeight)
        Reallocate(w, h, FPixelFormat);
}

// Normalising first keeps setting pfDevice on a 24-bit bitmap from reallocating it.
void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == pfDevice)
        format = pf24bit;
    if (format != FPixelFormat)
        Reallocate(FWidth, FHeight, format);
}

// Outside the bitmap the result is -1, which CombinePixel takes as no pixel to combine with.
TColor TBitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return -1;
    const std::uint8_t* p = ScanLine(y) + x * BytesPerPixel();
    return RGB(p[2], p[1], p[0]);
}

// Only the three colour bytes are written, so a 32-bit pixel keeps its alpha. Writes outside the
// bitmap are ignored.
void TBitmap::PutPixel(int x, int y, TColor rgb) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    std::uint8_t* p = ScanLine(y) + x * BytesPerPixel();
    p[0] = GetBValue(rgb);
    p[1] = GetGValue(rgb);
    p[2] = GetRValue(rgb);
}

// ---------------------------------------------------------------------------------------------

void TCanvas::CombinePixel(int x, int y, std::uint32_t rgb) {
    // pmCopy needs no destination, so the read is skipped.
    if (Pen.Mode == pmCopy) {
        FTarget->PutPixel(x, y, static_cast<TColor>(rgb));
        return;
    }
    const TColor dst = FTarget->GetPixel(x, y);
    if (dst < 0)
        return;
    FTarget->PutPixel(
        x, y, static_cast<TColor>(Rop2(Pen.Mode, rgb, static_cast<std::uint32_t>(dst)) & 0xFFFFFF));
}

// Right and bottom edges are exclusive and the rectangle is clipped to the bitmap. The pen mode
// does not apply to fills.
void TCanvas::FillRect(const TRect& r) {
    if (Brush.Style == bsClear)
        return;
    const TColor c = ColorToRGB(Brush.Color);
    const int l = std::max(r.Left, 0), t = std::max(r.Top, 0);
    const int rr = std::min(r.Right, FTarget->Width()), b = std::min(r.Bottom, FTarget->Height());
    if (l >= rr || t >= b)
        return;
    // Fill the first row pixel by pixel, then copy it: fills run every frame of the spectrum.
    const int bpp = FTarget->BytesPerPixel();
    // The pointer is taken before the first row is filled, and the later memcpy copies that
    // finished row, alpha bytes included.
    std::uint8_t* first = FTarget->ScanLine(t) + l * bpp;
    for (int x = l; x < rr; ++x)
        FTarget->PutPixel(x, t, c);
    const std::size_t bytes = static_cast<std::size_t>(rr - l) * bpp;
    for (int y = t + 1; y < b; ++y)
        std::memcpy(FTarget->ScanLine(y) + l * bpp, first, bytes);
}

// The fill covers the whole box, then a one-pixel outline just inside the exclusive right and
// bottom edges is combined in the pen mode. For example, (0,0,3,3) outlines rows 0 and 2 and
// columns 0 and 2, so only pixel (1,1) keeps the brush colour.
void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (Pen.Style == psClear) {
        // Without an outline the platform fills one pixel less on the right and at the bottom.
        if (x2 > x1 && y2 > y1)
            FillRect(Rect(x1, y1, x2 - 1, y2 - 1));
        return;
    }
    FillRect(Rect(x1, y1, x2, y2));
    if (x2 <= x1 || y2 <= y1)
        return;
    const auto pen = static_cast<std::uint32_t>(ColorToRGB(Pen.Color));
    // Only the visible part of the outline is walked, so huge rectangles stay cheap.
    for (int x = std::max(x1, 0); x < std::min(x2, FTarget->Width()); ++x) {
        CombinePixel(x, y1, pen);
        // For a box one pixel high this check keeps the same pixel from being combined twice,
        // which under pmXor would cancel itself out.
        if (y2 - 1 != y1)
            CombinePixel(x, y2 - 1, pen);
    }
    // The side edges skip the top and bottom rows, since the loop above already drew them.
    for (int y = std::max(y1 + 1, 0); y < std::min(y2 - 1, FTarget->Height()); ++y) {
        CombinePixel(x1, y, pen);
        if (x2 - 1 != x1)
            CombinePixel(x2 - 1, y, pen);
    }
}

// A pixel is inside when its centre lies in the ellipse inscribed in the box. An inside pixel with
// a four-neighbour outside is edge and takes the pen colour (pen mode ignored); the rest take the
// brush. For box 0,0,4,4, pixel (0,1) gives 0.5625+0.0625=0.625 and is inside, and its neighbour
// (-1,1) is outside, so it is edge.
void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    // In double: the difference of two extreme ints does not fit an int.
    const double rx = (static_cast<double>(x2) - x1) / 2;
    const double ry = (static_cast<double>(y2) - y1) / 2;
    if (rx <= 0 || ry <= 0)
        return;
    const double cx = (static_cast<double>(x1) + x2) / 2;
    const double cy = (static_cast<double>(y1) + y2) / 2;
    auto inside = [&](int x, int y) {
        const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
        return u * u + v * v <= 1.0;
    };
    const TColor brush = ColorToRGB(Brush.Color);
    const TColor pen = ColorToRGB(Pen.Color);
    const bool outline = Pen.Style != psClear;
    for (int y = std::max(y1, 0); y < std::min(y2, FTarget->Height()); ++y) {
        for (int x = std::max(x1, 0); x < std::min(x2, FTarget->Width()); ++x) {
            if (!inside(x, y))
                continue;
            const bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (edge && outline)
                FTarget->PutPixel(x, y, pen);
            else if (Brush.Style != bsClear)
                FTarget->PutPixel(x, y, brush);
        }
    }
}

TColor TCanvas::Pixel(int x, int y) const {
    return FTarget->GetPixel(x, y);
}

// System colours are resolved here, since PutPixel stores the bytes as given.
void TCanvas::SetPixel(int x, int y, TColor color) {
    FTarget->PutPixel(x, y, ColorToRGB(color));
}

// Copies the smaller of the two sizes from the top-left corners, with no stretching.
void TCanvas::CopyRect(const TRect& to, const TCanvas& src, const TRect& from) {
    BitBlt(*this, to.Left, to.Top, std::min(to.Width(), from.Width()),
           std::min(to.Height(), from.Height()), src, from.Left, from.Top, SRCCOPY);
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    BitBlt(*this, x, y, bitmap.Width(), bitmap.Height(), bitmap.Canvas(), 0, 0, SRCCOPY);
}

// Each negative origin moves both origins and shrinks the size by the same amount. With sx=-3,
// x=10, w=20 the result is x=13, w=17, sx=0. The size is then cut to what remains in both bitmaps.
void BitBlt(TCanvas& dest, int x, int y, int w, int h, const TCanvas& src, int sx, int sy,
            TRasterOp rop) {
    TBitmap& d = dest.Bitmap();
    const TBitmap& s = src.Bitmap();
    // Clip against the source and the destination together.
    if (sx < 0) {
        x -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        h += sy;
        sy = 0;
    }
    if (x < 0) {
        sx -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
    w = std::min({w, d.Width() - x, s.Width() - sx});
    h = std::min({h, d.Height() - y, s.Height() - sy});
    if (w <= 0 || h <= 0)
        return;
    const int dbpp = d.BytesPerPixel(), sbpp = s.BytesPerPixel();
    for (int row = 0; row < h; ++row) {
        std::uint8_t* dp = d.ScanLine(y + row) + x * dbpp;
        const std::uint8_t* sp = s.ScanLine(sy + row) + sx * sbpp;
        // The whole-row memcpy is used only for a plain copy between different bitmaps of the same
        // format, since memcpy must not be given overlapping memory.
        if (rop == SRCCOPY && dbpp == sbpp && &d != &s) {
            std::memcpy(dp, sp, static_cast<std::size_t>(w) * dbpp);
            continue;
        }
        for (int i = 0; i < w; ++i, dp += dbpp, sp += sbpp) {
            // Only the bytes both formats share are combined. A 32-bit source loses its alpha, and
            // a 24-bit source leaves the destination alpha untouched for the other operations.
            const int n = std::min(dbpp, sbpp);
            for (int c = 0; c < n; ++c) {
                switch (rop) {
                case SRCCOPY:
                    dp[c] = sp[c];
                    break;
                case SRCPAINT:
                    dp[c] |= sp[c];
                    break;
                case SRCAND:
                    dp[c] &= sp[c];
                    break;
                case SRCINVERT:
                    dp[c] ^= sp[c];
                    break;
                }
            }
            // A plain copy from 24 bit into 32 bit sets the destination alpha to 0.
            if (dbpp == 4 && sbpp == 3 && rop == SRCCOPY)
                dp[3] = 0;
        }
    }
}

} // namespace vcl
