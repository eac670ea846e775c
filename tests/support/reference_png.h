#pragma once

#include "graphics/bitmap.h"

#include <cstdint>
#include <vector>

namespace tessarine::test {

// The PNG file libspng makes of a bitmap at zlib `compression`, rows
// unfiltered, with its palette, tRNS and kept chunks.
void referencePng(const Bitmap& bitmap, int compression, std::vector<std::uint8_t>& file);
std::vector<std::uint8_t> referencePng(const Bitmap& bitmap, int compression);

// What a PNG file says, apart from how deflate packed it: every chunk in
// order with its type and data, the IDAT chunks' rows inflated into one and
// an iCCP chunk's profile inflated, and a mark for a chunk whose CRC is
// wrong, an IDAT chunk over 8 KiB or data that does not inflate. Two
// encoders that make the same file but for the deflate stream give the same.
std::vector<std::uint8_t> unpackedPng(const std::vector<std::uint8_t>& file);

} // namespace tessarine::test
