#pragma once

#include "graphics/bitmap.h"
#include "graphics/limits.h"

#include <sys/uio.h>

#include <cstdint>
#include <span>
#include <vector>

namespace tessarine {

// Decodes a whole BMP file into a Bitmap that keeps the file's pixel format and
// colour table. Accepts OS/2 1.x and 2.x headers and Windows headers of 40, 52,
// 56, 108 and 124 bytes; 1, 2, 4 and 8-bit indexed, 16 and 32-bit (plain or with
// masks), 24-bit, RLE4 and RLE8, within the limits of graphics/limits.h. RLE
// images stay indexed: pixels the stream skips (with a delta or an early end
// of line or of bitmap) take colour-table entry 0. Throws BmpError with the
// reason for anything it cannot decode exactly.
// The overload that takes the file's bytes keeps uncompressed pixel rows where
// they are instead of copying them.
Bitmap readBmp(ByteBuffer file);
Bitmap readBmp(std::span<const std::uint8_t> file);

// The BMP file of a bitmap: a 14-byte file header, a 40-byte information header
// (124 bytes where the format has alpha, so that it survives), the masks or
// colour table the format needs and the rows bottom-up. 2-bit pixels are
// written as 4-bit ones with the same colour table, since few readers take 2-bit.
// A bitmap of PNG samples is refused (std::invalid_argument): it must be
// converted to BMP pixels first.
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap);
// The same into `file`, whose capacity is kept for the next call.
void encodeBmp(const Bitmap& bitmap, std::vector<std::uint8_t>& file);

class FileCalls;

// Writes the same bytes as encodeBmp to an open file through `calls`: a small
// file gathered in `scratch` (kept from call to call, so that writing many
// frames allocates nothing) with one write, a large one straight from the
// bitmap's rows. Throws std::system_error when a write fails.
// Pixel data up to this size is gathered into one buffer and written with one
// call: the kernel copies one long buffer much faster than many short rows.
inline constexpr std::uint64_t gatheredFileLimit = std::uint64_t(4) << 20;
void writeBmp(const Bitmap& bitmap, int fd, std::vector<std::uint8_t>& scratch, FileCalls& calls);
void writeBmp(const Bitmap& bitmap, int fd);

// The BMP file of a `width` x `height` part of a bitmap, written straight
// from the bitmap's rows with no copy: frames cut from a sheet in its own
// layout. The headers are the same for every part of one size, so they are
// made once.
class BmpPartFiles {
  public:
    // For parts of `width` x `height` of bitmaps in `source`'s format and
    // colour table, which must be BMP pixels of 1, 4, 8, 16, 24 or 32 bits.
    BmpPartFiles(const Bitmap& source, std::int32_t width, std::int32_t height);
    // Writes the bytes encodeBmp gives for the part at (x, y), for which
    // source.partInsideOnWholeBytes() holds (or the whole of `source`, whose rows'
    // unused bits are zero), through `calls`. Throws
    // std::system_error when a write fails.
    void write(const Bitmap& source, std::int64_t x, std::int64_t y, int fd, FileCalls& calls);

  private:
    std::int32_t m_height;
    int m_bitsPerPixel;
    std::size_t m_rowBytes;
    std::size_t m_padding;
    std::vector<std::uint8_t> m_headers;
    std::vector<iovec> m_vectors;
};

} // namespace tessarine
