#pragma once

#include "graphics/byte_buffer.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tessarine {

// What a look over a PNG file's chunks, before it is decoded, finds: the
// deviations that libpng tolerates and libspng refuses, mended as libpng
// mends them, and the order of chunks that libspng does not report.
struct PngChunkList {
    // The file with a palette longer than the bit depth allows cut to the
    // entries a pixel can use, and an invalid suggested palette of an RGB
    // image (which no pixel uses) left out; none where the file needs nothing.
    std::optional<ByteBuffer> mended;
    // Of sRGB and iCCP, which say the same thing two ways, the first one
    // holds; the other is dropped.
    bool iccpBeforeSrgb = false;
    // Every chunk ends inside the file with its checksum right, and IEND is
    // the last: decoding can then fail only in the image data's own stream.
    bool whole = false;
};

// Reads the chunk list of a file that starts with the PNG signature. Throws
// PngError for what no decoder reads: an Apple CgBI file, a side above the
// readers' limit, a palette of more than 256 entries. Damage it does not
// look for (bad lengths, checksums) is left to the decoder to report.
PngChunkList listPngChunks(std::span<const std::uint8_t> file);

} // namespace tessarine
