#pragma once

#include "graphics/byte_buffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessarine {

// What a pixel's bits hold: a BMP pixel, or the samples of a PNG pixel as the
// PNG file stores them (big-endian 16-bit samples; samples below 8 bits packed
// from the high bit down, as BMP indices are).
enum class Samples : std::uint8_t { bmp, grey, greyAlpha, rgb, rgba, palette };

// How a pixel is stored. Indexed BMP formats (1, 2, 4 and 8 bits) and PNG
// palettes use the colour table; 16 and 32-bit BMP pixels are little-endian
// words split by the masks; 24-bit BMP pixels are blue, green, red bytes.
struct PixelFormat {
    int bitsPerPixel = 24;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;
    Samples samples = Samples::bmp;

    bool isPng() const { return samples != Samples::bmp; }
    bool isIndexed() const
    {
        return samples == Samples::palette || (samples == Samples::bmp && bitsPerPixel <= 8);
    }
    // An alpha mask or an alpha sample; a colour table's alpha counts apart.
    bool hasAlpha() const
    {
        return alphaMask != 0 || samples == Samples::greyAlpha || samples == Samples::rgba;
    }
    // Samples in a PNG pixel, and the bits of each.
    int sampleCount() const;
    int bitDepth() const { return bitsPerPixel / sampleCount(); }
    bool operator==(const PixelFormat&) const = default;

    static PixelFormat png(Samples samples, int bitDepth);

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
    std::uint8_t alpha = 255; // from a PNG's tRNS chunk
    bool operator==(const ColourEntry&) const = default;
};

// What a PNG sheet says beyond its pixels that its frames keep: the colour
// space, the pixel density and, for grey and RGB pixels, the one colour that
// is transparent. Values are as the chunks store them.
struct PngChunks {
    std::optional<std::array<std::uint16_t, 3>> transparentColour; // grey in [0]
    std::optional<std::uint32_t> gamma;                            // gAMA: gamma x 100000
    std::optional<std::array<std::uint32_t, 8>> chromaticities;    // cHRM: white, red, green, blue x, y
    std::optional<std::uint8_t> srgbIntent;                        // sRGB
    std::optional<std::string> iccName;                            // iCCP: name and profile
    std::vector<std::uint8_t> iccProfile;
    struct Density {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        std::uint8_t unit = 0;
    };
    std::optional<Density> density; // pHYs
};

// The stored value (as Bitmap::pixel reads it) of a pixel of a PNG sample
// layout whose colour samples are those given, grey in [0]; an alpha sample
// stays 0.
std::uint64_t pngPixelValue(const PixelFormat& format, const std::array<std::uint16_t, 3>& samples);

// Which way a picture's rows follow one another in memory.
enum class RowOrder { topDown, bottomUp };

// A picture in its file's own pixel layout. Each row takes `stride()` bytes,
// strideFor(width, bits per pixel): padded to a multiple of four, as in a BMP
// file, whatever format the picture came from. The padding, and any unused
// bits after the last pixel, is always zero.
class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(std::int32_t width, std::int32_t height, PixelFormat format,
           std::vector<ColourEntry> colourTable = {});

    // A bitmap over rows that already sit in `storage` from `offset` on,
    // `stride()` bytes apart in `order`, as a BMP file or the PNG reader holds
    // them, so that a sheet read from disk is not copied again. The caller
    // has checked that the rows fit and that their padding is zero.
    static Bitmap adopt(std::int32_t width, std::int32_t height, PixelFormat format,
                        std::vector<ColourEntry> colourTable, ByteBuffer storage, std::size_t offset,
                        RowOrder order);

    // The PNG chunks the picture came with, which its frames keep.
    const std::shared_ptr<const PngChunks>& pngChunks() const { return m_pngChunks; }
    void setPngChunks(std::shared_ptr<const PngChunks> chunks) { m_pngChunks = std::move(chunks); }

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

    // The stored value of one pixel: a colour-table index, or its bytes read
    // as a little-endian word.
    std::uint64_t pixel(std::int32_t x, std::int32_t y) const;
    void setPixel(std::int32_t x, std::int32_t y, std::uint64_t value);

    // The value that stands for white in this format: the colour-table entry
    // nearest to white (by colour, whatever its alpha), all colour bits or
    // samples at their maximum, and alpha 0 where there is alpha.
    std::uint64_t whiteValue() const;
    void fillWhite();
    // Every pixel the stored value `value`.
    void fill(std::uint64_t value);

    // Copies the rectangle of `source` (same pixel size) whose top-left corner is
    // (x, y) and whose size is this bitmap's to this bitmap's (0, 0). Only source
    // pixels that exist are read; the part past the source's edge is white.
    void copyFrom(const Bitmap& source, std::int64_t x, std::int64_t y);
    // Copies the `width` x `height` rectangle of `source` (same pixel size)
    // at (x, y) to this bitmap's (toX, toY); both lie wholly inside.
    void copyRectangle(const Bitmap& source, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::int32_t toX, std::int32_t toY);

    // Whether the `width` x `height` part at (x, y) lies wholly inside and
    // its rows start and end on whole bytes, so that it can be read where it
    // lies rather than copied out.
    bool partInsideOnWholeBytes(std::int64_t x, std::int64_t y, std::int32_t width, std::int32_t height) const
    {
        const int bits = m_format.bitsPerPixel;
        return x >= 0 && y >= 0 && x + width <= m_width && y + height <= m_height && (x * bits) % 8 == 0 &&
               (std::int64_t(width) * bits) % 8 == 0;
    }

    // False when the pixels are a mapped file's that has shrunk since
    // (ByteBuffer::intact), so that some read as zeros.
    bool pixelsIntact() const { return m_pixels.intact(); }
    // The same for the pixels of the `width` x `height` part at (x, y), as
    // far as it lies inside: whether they are still the mapped file's.
    bool partIntact(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const;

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
    std::shared_ptr<const PngChunks> m_pngChunks;
};

} // namespace tessarine
