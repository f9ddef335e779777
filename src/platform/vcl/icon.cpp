/*
 * Holds an icon as one flat vector of 0xAARRGGBB pixels. LoadFromFile decodes a picture with Qt,
 * copies its rows into that vector and hands it to SetPixels, which keeps it only when its length
 * equals width times height.
 */
#include "platform/vcl/icon.h"

#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/peers.h"

#include <QImage>

#include <cerrno>

namespace vcl {

void TIcon::SetPixels(int width, int height, std::vector<std::uint32_t> pixels) {
    // The sizes are multiplied as size_t so a large width times height cannot overflow int; e.g.
    // 16 by 16 needs exactly 256 pixels, and 255 empties the icon.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        FWidth = FHeight = 0;
        FPixels.clear();
        return;
    }
    FWidth = width;
    FHeight = height;
    FPixels = std::move(pixels);
}

void TIcon::LoadFromFile(const std::string& path) {
    detail::EnsureQtApplication();
    QImage image(QString::fromStdString(path));
    if (image.isNull())
        throw EFOpenError::ForFile(path, ENOENT);
    // ARGB32 stores each pixel as one non-premultiplied 0xAARRGGBB word, the layout Pixels()
    // promises, so the rows are copied unchanged.
    image = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        pixels.insert(pixels.end(), row, row + image.width());
    }
    SetPixels(image.width(), image.height(), std::move(pixels));
}

} // namespace vcl
