#pragma once

#include "graphics/bitmap.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tessarine::test {

struct FormatCase {
    std::string name;
    PixelFormat format;
    std::vector<ColourEntry> colourTable;
};

inline void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

// One case for each pixel format the BMP writer keeps.
std::vector<FormatCase> allFormats();
// One case for each PNG colour type and bit depth, with a palette with and
// without tRNS alpha.
std::vector<FormatCase> pngFormats();

// A bitmap whose pixels are all different where the format allows, in range
// for its colour table and masks, and never all white.
Bitmap patternedBitmap(std::int32_t width, std::int32_t height, const FormatCase& format,
                       std::uint32_t seed = 1);

// Sets every pixel of the `width` x `height` rectangle at (x, y) to the stored value.
void fillRectangle(Bitmap& bitmap, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   std::uint64_t value);

} // namespace tessarine::test
