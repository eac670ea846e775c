#pragma once

#include "graphics/bitmap.h"

#include <vector>

namespace tessarine {

enum class FrameFileFormat { bmp, png };

// The pixel layout a sheet's frames are written in for a file format: the
// sheet's own where the format holds it, else the nearest that loses nothing.
// A PNG palette without tRNS and PNG grey up to 8 bits stay indexed in BMP;
// PNG RGB 8 becomes 24-bit BGR; alpha of any kind becomes 32-bit BGRA with an
// alpha mask. A BMP sheet's indexed pixels stay a palette in PNG; its other
// pixels become RGB 8, or RGBA 8 with an alpha mask.
struct FrameLayout {
    PixelFormat format;
    std::vector<ColourEntry> colourTable;
    // The sheet's bytes serve as they are, only read under another name.
    bool sameBytes = false;
};

// Throws Refusal for 16-bit samples in a BMP frame, which cannot hold them.
FrameLayout frameLayoutFor(const Bitmap& sheet, FrameFileFormat fileFormat);

// Converts the top-left `width` x `height` pixels of `from` (in the sheet's
// layout) into `to` (of the same size, in the frame layout); the rest of `to`,
// the part past the sheet's edge, is white (with alpha 0 where it has alpha).
void convertFrame(const Bitmap& from, Bitmap& to, std::int32_t width, std::int32_t height);

} // namespace tessarine
