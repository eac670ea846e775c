#pragma once

#include "graphics/bitmap.h"

#include <cstdint>
#include <vector>

namespace tessarine {

struct PixelColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
};

// One pixel as 8-bit red, green, blue and alpha. A channel or sample of n bits
// is scaled to 8 as (v x 255 + max / 2) / max; a format without alpha is
// opaque, but for a PNG's transparent colour and its palette's tRNS alpha.
PixelColour colourAt(const Bitmap& bitmap, std::int32_t x, std::int32_t y);

// The bitmap as 8-bit red, green, blue, alpha bytes, top row first, each
// pixel as colourAt gives it.
std::vector<std::uint8_t> toRgba(const Bitmap& bitmap);

// Every step-th pixel of every step-th row, as above: a small picture of a
// large bitmap without converting all of it.
struct RgbaPixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;
};
RgbaPixels toRgbaSampled(const Bitmap& bitmap, std::int32_t step);
// The same into `out`, rows `stride` bytes apart, which holds the sampled picture.
void toRgbaSampled(const Bitmap& bitmap, std::int32_t step, std::uint8_t* out, std::size_t stride);

} // namespace tessarine
