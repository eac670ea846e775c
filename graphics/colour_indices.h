#pragma once

#include "graphics/bitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tessarine {

// "the pixel at (3, 4) uses colour 9, beyond the palette of 4 entries"
inline std::string indexBeyondTable(std::int64_t x, std::int64_t y, std::uint64_t index,
                                    std::size_t tableSize, const char* tableName)
{
    return "the pixel at (" + std::to_string(x) + ", " + std::to_string(y) + ") uses colour " +
           std::to_string(index) + ", beyond the " + tableName + " of " + std::to_string(tableSize) +
           (tableSize == 1 ? " entry" : " entries");
}

// Throws Error naming the first pixel of the rows from `top` to `bottom`
// (all of them unless given) whose index lies past the colour table
// (`tableName`, as the file format calls it); nothing to look at when the
// table has an entry for every value a pixel can hold.
template <class Error>
void checkColourIndices(const Bitmap& bitmap, const char* tableName, std::int32_t top = 0,
                        std::int32_t bottom = -1)
{
    const std::size_t tableSize = bitmap.colourTable().size();
    const int bits = bitmap.format().bitsPerPixel;
    if (tableSize >= (std::size_t(1) << bits))
        return;
    for (std::int32_t y = top; y < (bottom < 0 ? bitmap.height() : bottom); ++y) {
        std::int32_t x = 0;
        if (bits == 8) {
            const std::uint8_t* row = bitmap.row(y);
            x = std::int32_t(
                std::find_if(row, row + bitmap.width(), [&](std::uint8_t v) { return v >= tableSize; }) -
                row);
        } else {
            while (x < bitmap.width() && bitmap.pixel(x, y) < tableSize)
                ++x;
        }
        if (x < bitmap.width())
            throw Error(indexBeyondTable(x, y, bitmap.pixel(x, y), tableSize, tableName));
    }
}

} // namespace tessarine
