#pragma once

#include "graphics/bitmap.h"

#include <cstdint>
#include <vector>

namespace tessarine {

// The bitmap as 8-bit red, green, blue, alpha bytes, top row first. A channel
// of n bits is scaled to 8 with rounding; a format without alpha is opaque.
std::vector<std::uint8_t> toRgba(const Bitmap& bitmap);

// Every step-th pixel of every step-th row, as above: a small picture of a
// large bitmap without converting all of it.
struct RgbaPixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;
};
RgbaPixels toRgbaSampled(const Bitmap& bitmap, std::int32_t step);

} // namespace tessarine
