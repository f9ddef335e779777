// An icon picture: 32-bit pixels with alpha, what a notification area shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

class TIcon {
public:
    bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Row after row, each pixel 0xAARRGGBB (not premultiplied).
    const std::vector<std::uint32_t>& Pixels() const { return FPixels; }
    // Sizes and pixels that do not agree leave an empty icon.
    void SetPixels(int width, int height, std::vector<std::uint32_t> pixels);
    // Reads a picture file (PNG, ICO, ...); raises EFOpenError when it cannot be read.
    void LoadFromFile(const std::string& path);
    void Assign(const TIcon& source) { *this = source; }
    void Clear() { SetPixels(0, 0, {}); }

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::uint32_t> FPixels;
};

} // namespace vcl
