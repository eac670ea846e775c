/*
 * Stores pictures in their file's own pixel layout: PixelFormat's factories describe BMP mask
 * layouts and PNG sample layouts, and Bitmap keeps rows of that layout in a ByteBuffer, each
 * padded to four bytes. A row is found from `m_top` and a signed `m_step`, so bottom-up rows
 * adopted from a file are read in place. Single pixels go through loadPixel and storePixel
 * whatever their size, while whole-byte runs are copied with memcpy. A row of white pixels, built
 * whenever a bitmap is made or adopted, fills whatever copyFrom finds past a source's edge, and
 * all of fillWhite.
 */
#include "graphics/bitmap.h"

#include "graphics/pixel_bits.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <utility>

namespace tessarine {

// Masks stay 0 and samples stay bmp, so isIndexed holds for 8 bits and fewer.
PixelFormat PixelFormat::indexed(int bitsPerPixel)
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    return format;
}

// Five bits each for red, green and blue in a 16-bit word, the top bit unused.
PixelFormat PixelFormat::rgb555()
{
    return masked(16, 0x7C00, 0x03E0, 0x001F);
}

PixelFormat PixelFormat::bgr24()
{
    return masked(24, 0xFF0000, 0x00FF00, 0x0000FF);
}

// The bgr24 masks in a 32-bit word whose top byte is unused.
PixelFormat PixelFormat::xrgb32()
{
    return masked(32, 0xFF0000, 0x00FF00, 0x0000FF);
}

// Grey, palette and plain BMP pixels fall to the default of one sample.
int PixelFormat::sampleCount() const
{
    switch (samples) {
    case Samples::greyAlpha:
        return 2;
    case Samples::rgb:
        return 3;
    case Samples::rgba:
        return 4;
    default:
        return 1;
    }
}

PixelFormat PixelFormat::png(Samples samples, int bitDepth)
{
    PixelFormat format;
    format.samples = samples;
    format.bitsPerPixel = bitDepth;
    // Depth times samples: RGBA at 16 bits gives 64, grey with alpha at 8 bits gives 16.
    format.bitsPerPixel = bitDepth * format.sampleCount();
    return format;
}

PixelFormat PixelFormat::masked(int bitsPerPixel, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                                std::uint32_t alpha)
{
    return PixelFormat{bitsPerPixel, red, green, blue, alpha};
}

std::uint64_t pngPixelValue(const PixelFormat& format, const std::array<std::uint16_t, 3>& samples)
{
    // Below 8 bits a PNG pixel has a single sample, whose stored value is the sample itself.
    if (format.bitDepth() < 8)
        return samples[0];
    // The samples go into a one-pixel bitmap in file byte order, 16-bit ones high byte first, and
    // are read back through pixel(), so the value matches a stored pixel of that colour.
    Bitmap one(1, 1, format);
    std::uint8_t* p = one.row(0);
    const int colours = format.samples == Samples::grey || format.samples == Samples::greyAlpha ? 1 : 3;
    for (int i = 0; i < colours; ++i) {
        const std::uint16_t v = samples[std::size_t(i)];
        if (format.bitDepth() == 16) {
            p[2 * i] = std::uint8_t(v >> 8);
            p[2 * i + 1] = std::uint8_t(v);
        } else {
            p[i] = std::uint8_t(v);
        }
    }
    return one.pixel(0, 0);
}

std::size_t Bitmap::strideFor(std::int32_t width, int bitsPerPixel)
{
    // Bits rounded up to whole 32-bit words, as bytes: 3 pixels of 24 bits are 72 bits, rounded to
    // 96, so 12 bytes; 5 one-bit pixels take 4.
    return (std::size_t(width) * std::size_t(bitsPerPixel) + 31) / 32 * 4;
}

Bitmap::Bitmap(std::int32_t width, std::int32_t height, PixelFormat format,
               std::vector<ColourEntry> colourTable)
    : m_width(width), m_height(height), m_format(format), m_colourTable(std::move(colourTable))
{
    assert(width >= 0 && height >= 0);
    m_stride = strideFor(width, format.bitsPerPixel);
    m_pixels = ByteBuffer(m_stride * std::size_t(height));
    m_step = std::ptrdiff_t(m_stride);
    // Built last, because whiteValue needs the format and colour table set above.
    buildWhiteRow();
}

void Bitmap::buildWhiteRow()
{
    // Zeroed first, so padding and unused trailing bits stay zero; only pixels are set to white.
    m_whiteRow.assign(m_stride, 0);
    const std::uint64_t white = whiteValue();
    for (std::int32_t x = 0; x < m_width; ++x)
        storePixel(m_whiteRow.data(), m_format.bitsPerPixel, x, white);
}

Bitmap Bitmap::adopt(std::int32_t width, std::int32_t height, PixelFormat format,
                     std::vector<ColourEntry> colourTable, ByteBuffer storage, std::size_t offset,
                     RowOrder order)
{
    Bitmap bitmap;
    bitmap.m_width = width;
    bitmap.m_height = height;
    bitmap.m_format = format;
    bitmap.m_colourTable = std::move(colourTable);
    bitmap.m_stride = strideFor(width, format.bitsPerPixel);
    assert(offset + bitmap.m_stride * std::size_t(height) <= storage.size());
    bitmap.m_pixels = std::move(storage);
    const auto stride = std::ptrdiff_t(bitmap.m_stride);
    const bool bottomUp = order == RowOrder::bottomUp;
    bitmap.m_step = bottomUp ? -stride : stride;
    // For bottom-up rows the top row is the last in storage: with offset 54, stride 12 and height
    // 3, row 0 starts at 78 and row 2 at 54.
    bitmap.m_top = std::ptrdiff_t(offset) + (bottomUp ? stride * (height - 1) : 0);
    bitmap.buildWhiteRow();
    return bitmap;
}

bool Bitmap::partIntact(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const
{
    // The part is clipped to the bitmap; one wholly outside reads nothing and so counts as intact.
    const std::int64_t left = std::clamp<std::int64_t>(x, 0, m_width);
    const std::int64_t right = std::clamp<std::int64_t>(x + width, 0, m_width);
    const std::int64_t top = std::clamp<std::int64_t>(y, 0, m_height);
    const std::int64_t bottom = std::clamp<std::int64_t>(y + height, 0, m_height);
    if (left >= right || top >= bottom)
        return true;
    // The part's last byte lies in its top row or its bottom one, whichever
    // comes later in memory.
    const std::ptrdiff_t lastRow = std::max(m_top + top * m_step, m_top + (bottom - 1) * m_step);
    // Bytes covering pixels up to `right`, rounded up: at 4 bits, right = 3 gives 2.
    const auto rightByte = std::ptrdiff_t((right * m_format.bitsPerPixel + 7) / 8);
    return m_pixels.intactBelow(std::size_t(lastRow + rightByte));
}

bool Bitmap::operator==(const Bitmap& other) const
{
    if (m_width != other.m_width || m_height != other.m_height || m_format != other.m_format ||
        m_colourTable != other.m_colourTable)
        return false;
    // Only each row's pixel bytes are compared, through row(), so a bottom-up adopted bitmap can
    // equal a top-down one; PNG chunks play no part.
    for (std::int32_t y = 0; y < m_height; ++y)
        if (std::memcmp(row(y), other.row(y), rowBytes()) != 0)
            return false;
    return true;
}

std::size_t Bitmap::rowBytes() const
{
    // 5 pixels of 4 bits are 20 bits, so 3 bytes; the rest of the stride is padding.
    return (std::size_t(m_width) * std::size_t(m_format.bitsPerPixel) + 7) / 8;
}

std::uint64_t Bitmap::pixel(std::int32_t x, std::int32_t y) const
{
    assert(x >= 0 && x < m_width && y >= 0 && y < m_height);
    return loadPixel(row(y), m_format.bitsPerPixel, x);
}

void Bitmap::setPixel(std::int32_t x, std::int32_t y, std::uint64_t value)
{
    assert(x >= 0 && x < m_width && y >= 0 && y < m_height);
    storePixel(row(y), m_format.bitsPerPixel, x, value);
}

std::uint64_t Bitmap::whiteValue() const
{
    if (!m_format.isIndexed()) {
        // Every colour mask bit set and the alpha mask left clear: 0xFFFFFF for bgr24, 0x7FFF for
        // rgb555.
        if (!m_format.isPng())
            return m_format.redMask | m_format.greenMask | m_format.blueMask;
        // Every colour sample at its maximum, the alpha sample (the last) 0.
        const int colourBits =
            m_format.hasAlpha() ? m_format.bitsPerPixel - m_format.bitDepth() : m_format.bitsPerPixel;
        // Read as a little-endian word, the first samples sit in the low bits and alpha above
        // them: RGBA at 8 bits gives 24 colour bits, so 0xFFFFFF.
        return colourBits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << colourBits) - 1;
    }
    // Nearest entry by squared distance to (255, 255, 255); ties keep the earlier entry, and an
    // empty table gives index 0.
    std::uint64_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < m_colourTable.size(); ++i) {
        const ColourEntry& c = m_colourTable[i];
        const int dr = 255 - c.red, dg = 255 - c.green, db = 255 - c.blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void Bitmap::fillRowWhite(std::uint8_t* r, std::int32_t fromX) const
{
    const int bpp = m_format.bitsPerPixel;
    std::size_t fromByte;
    if (bpp >= 8) {
        fromByte = std::size_t(fromX) * (bpp / 8);
    } else {
        // Pixels that share a byte with copied ones are set one at a time.
        const std::int32_t perByte = 8 / bpp;
        std::int32_t x = fromX;
        for (; x < m_width && x % perByte != 0; ++x)
            storePixel(r, bpp, x, loadPixel(m_whiteRow.data(), bpp, x));
        // At 4 bits from x = 3: pixel 3 is set alone, the loop stops at 4, and bytes from 2 on are
        // copied whole.
        fromByte = (std::size_t(x) + perByte - 1) / perByte;
    }
    const std::size_t end = rowBytes();
    // Stops at rowBytes, so the padding is left as it is.
    if (fromByte < end)
        std::memcpy(r + fromByte, m_whiteRow.data() + fromByte, end - fromByte);
}

void Bitmap::fillWhite()
{
    for (std::int32_t y = 0; y < m_height; ++y)
        fillRowWhite(row(y), 0);
}

void Bitmap::fill(std::uint64_t value)
{
    // An empty bitmap has no row 0 to build from.
    if (isEmpty())
        return;
    const int bpp = m_format.bitsPerPixel;
    // One row is built pixel by pixel, then copied to the rest.
    std::uint8_t* first = row(0);
    for (std::int32_t x = 0; x < m_width; ++x)
        storePixel(first, bpp, x, value);
    for (std::int32_t y = 1; y < m_height; ++y)
        std::memcpy(row(y), first, rowBytes());
}

void Bitmap::copyRectangle(const Bitmap& source, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, std::int32_t toX, std::int32_t toY)
{
    assert(source.m_format.bitsPerPixel == m_format.bitsPerPixel);
    assert(x >= 0 && y >= 0 && x + width <= source.m_width && y + height <= source.m_height);
    assert(toX >= 0 && toY >= 0 && toX + width <= m_width && toY + height <= m_height);
    const int bpp = m_format.bitsPerPixel;
    for (std::int32_t r = 0; r < height; ++r) {
        const std::uint8_t* in = source.row(y + r);
        std::uint8_t* out = row(toY + r);
        // Whole-byte pixels copy a row in one memcpy; smaller ones go pixel by pixel, since the
        // rectangle may start inside a byte.
        if (bpp >= 8) {
            const std::size_t size = std::size_t(bpp / 8);
            std::memcpy(out + std::size_t(toX) * size, in + std::size_t(x) * size, std::size_t(width) * size);
            continue;
        }
        for (std::int32_t c = 0; c < width; ++c)
            storePixel(out, bpp, toX + c, loadPixel(in, bpp, x + c));
    }
}

void Bitmap::copyFrom(const Bitmap& source, std::int64_t x, std::int64_t y)
{
    // The same bytes may be read under another format's name (a PNG palette as
    // a BMP colour table, say), so only the pixel size has to agree.
    assert(source.m_format.bitsPerPixel == m_format.bitsPerPixel);
    assert(x >= 0 && y >= 0);
    const int bpp = m_format.bitsPerPixel;
    // Columns and rows the source has from (x, y), capped at this bitmap's size, and 0 when (x, y)
    // lies past the source's edge.
    const std::int32_t columns =
        x < source.m_width ? std::int32_t(std::min<std::int64_t>(m_width, source.m_width - x)) : 0;
    const std::int32_t rows =
        y < source.m_height ? std::int32_t(std::min<std::int64_t>(m_height, source.m_height - y)) : 0;

    const std::size_t bitOffset = columns > 0 ? std::size_t(x) * bpp : 0;
    const std::size_t bits = std::size_t(columns) * bpp;
    const std::size_t bytes = (bits + 7) / 8;
    for (std::int32_t r = 0; r < rows; ++r) {
        std::uint8_t* out = row(r);
        const std::uint8_t* in = source.row(std::int32_t(y) + r) + bitOffset / 8;
        // Whole-byte pixels always give shift 0; sub-byte ones do when x times bpp is a multiple
        // of 8.
        const int shift = int(bitOffset % 8);
        if (shift == 0) {
            std::memcpy(out, in, bytes);
        } else {
            // Only reached for 1, 2 and 4-bit pixels that do not start on a byte.
            const std::size_t lastIn = (bitOffset + bits - 1) / 8 - bitOffset / 8;
            for (std::size_t i = 0; i < bytes; ++i) {
                // Each output byte joins the rest of one source byte with the high bits of the
                // next. At 1 bit, x = 3 and 10 columns: shift 3, 2 bytes, lastIn 1; byte 0 is
                // in[0] << 3 | in[1] >> 5, byte 1 is in[1] << 3 alone.
                unsigned value = unsigned(in[i]) << shift;
                if (i + 1 <= lastIn)
                    value |= in[i + 1] >> (8 - shift);
                out[i] = std::uint8_t(value);
            }
        }
        if (bits % 8 != 0)
            out[bytes - 1] &= std::uint8_t(0xFF << (8 - bits % 8));
        // The rest of the row, past the source's right edge, becomes white.
        if (columns < m_width)
            fillRowWhite(out, columns);
    }
    // Rows below the source's bottom edge are white throughout.
    for (std::int32_t r = rows; r < m_height; ++r)
        fillRowWhite(row(r), 0);
}

} // namespace tessarine
