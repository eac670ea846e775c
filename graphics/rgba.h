#pragma once

#include "graphics/bitmap.h"

#include <cstdint>
#include <vector>

namespace tessarine {

// The bitmap as 8-bit red, green, blue, alpha bytes, top row first. A channel
// of n bits is scaled to 8 with rounding; a format without alpha is opaque.
std::vector<std::uint8_t> toRgba(const Bitmap& bitmap);

} // namespace tessarine
