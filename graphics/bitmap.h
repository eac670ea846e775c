#pragma once

#include "graphics/byte_buffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessarine {

// How a pixel is stored. Indexed formats (1, 2, 4 and 8 bits) use the colour
// table; 16 and 32-bit pixels are little-endian words split by the masks;
// 24-bit pixels are blue, green, red bytes.
struct PixelFormat {
    int bitsPerPixel = 24;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;

    bool isIndexed() const { return bitsPerPixel <= 8; }
    bool hasAlpha() const { return alphaMask != 0; }
    bool operator==(const PixelFormat&) const = default;

    static PixelFormat indexed(int bitsPerPixel);
    static PixelFormat rgb555();
    static PixelFormat bgr24();
    static PixelFormat xrgb32();
    static PixelFormat masked(int bitsPerPixel, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                              std::uint32_t alpha = 0);
};

struct ColourEntry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    bool operator==(const ColourEntry&) const = default;
};

// A picture in its file's own pixel layout, top row first. Each row takes
// `stride()` bytes, padded to a multiple of four as in a BMP file, and the
// padding (and any unused bits after the last pixel) is always zero.
class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(std::int32_t width, std::int32_t height, PixelFormat format,
           std::vector<ColourEntry> colourTable = {});

    // A bitmap over rows that already sit in `storage` from `offset` on,
    // `stride()` bytes apart and bottom row first when `bottomUp`, as in a BMP
    // file, so that a sheet read from disk is not copied again. The caller
    // has checked that the rows fit and that their padding is zero.
    static Bitmap adopt(std::int32_t width, std::int32_t height, PixelFormat format,
                        std::vector<ColourEntry> colourTable, ByteBuffer storage, std::size_t offset,
                        bool bottomUp);

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    bool isEmpty() const { return m_width == 0 || m_height == 0; }
    const PixelFormat& format() const { return m_format; }
    const std::vector<ColourEntry>& colourTable() const { return m_colourTable; }
    std::size_t stride() const { return m_stride; }
    // Bytes of a row that hold pixels, without the padding.
    std::size_t rowBytes() const;

    std::uint8_t* row(std::int32_t y) { return m_pixels.data() + (m_top + y * m_step); }
    const std::uint8_t* row(std::int32_t y) const { return m_pixels.data() + (m_top + y * m_step); }

    // The stored value of one pixel: a colour-table index or a packed word.
    std::uint32_t pixel(std::int32_t x, std::int32_t y) const;
    void setPixel(std::int32_t x, std::int32_t y, std::uint32_t value);

    // The value that stands for white in this format: the colour-table entry
    // nearest to white, all colour bits set, and alpha 0 where there is alpha.
    std::uint32_t whiteValue() const;
    void fillWhite();

    // Copies the rectangle of `source` (same format) whose top-left corner is
    // (x, y) and whose size is this bitmap's to this bitmap's (0, 0). Only source
    // pixels that exist are read; the part past the source's edge is white.
    void copyFrom(const Bitmap& source, std::int64_t x, std::int64_t y);

    // Bytes a row takes in a BMP file and in memory: padded to four.
    static std::size_t strideFor(std::int32_t width, int bitsPerPixel);

    // Same size, format, colour table and pixels.
    bool operator==(const Bitmap& other) const;

  private:
    void buildWhiteRow();
    void fillRowWhite(std::uint8_t* row, std::int32_t fromX) const;

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    PixelFormat m_format;
    std::vector<ColourEntry> m_colourTable;
    std::size_t m_stride = 0;
    ByteBuffer m_pixels;
    std::ptrdiff_t m_top = 0;  // where the top row starts in m_pixels
    std::ptrdiff_t m_step = 0; // from one row to the next one down

    std::vector<std::uint8_t> m_whiteRow;
};

} // namespace tessarine
