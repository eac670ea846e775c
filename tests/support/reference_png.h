#pragma once

#include "graphics/bitmap.h"

#include <cstdint>
#include <vector>

namespace tessarine::test {

// The PNG file libspng makes of a bitmap at zlib `compression`, rows
// unfiltered, with its palette, tRNS and kept chunks.
void referencePng(const Bitmap& bitmap, int compression, std::vector<std::uint8_t>& file);
std::vector<std::uint8_t> referencePng(const Bitmap& bitmap, int compression);

} // namespace tessarine::test
