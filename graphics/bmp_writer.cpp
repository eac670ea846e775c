/*
 * Encodes a Bitmap as a BMP file, either into a byte vector or straight to a file descriptor.
 * appendHeaders writes the 14-byte file header and then either a 40-byte info header or, for
 * formats with alpha, a 124-byte V5 header, followed by any masks and the colour table. The rows
 * follow bottom-up under a positive height. A 2-bit bitmap is first widened into a 4-bit copy, and
 * a bitmap of PNG samples is refused. Large bitmaps go through BmpPartFiles, which gathers the
 * headers, rows and padding from their own memory into one vectored write instead of copying them.
 */
#include "graphics/bmp.h"

#include "graphics/file_calls.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace tessarine {
namespace {

constexpr std::uint32_t biRgb = 0;
constexpr std::uint32_t biBitfields = 3;
constexpr std::uint32_t v5HeaderSize = 124;
constexpr std::uint32_t infoHeaderSize = 40;
constexpr std::int32_t pixelsPerMetre = 2835; // 72 dots per inch
constexpr std::uint32_t lcsSrgb = 0x73524742; // 'sRGB'
constexpr std::uint32_t lcsGmImages = 4;

// Appends little-endian fields to a file being built.
class HeaderBuilder {
  public:
    explicit HeaderBuilder(std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    void u16(std::uint32_t v)
    {
        m_bytes.push_back(std::uint8_t(v));
        m_bytes.push_back(std::uint8_t(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void zeros(std::size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }

  private:
    std::vector<std::uint8_t>& m_bytes;
};

bool needsMasks(const PixelFormat& f)
{
    // Only 16- and 32-bit formats other than 555 and xrgb need masks, since the reader's
    // pixelFormatOf assumes those two for uncompressed 16 and 32 bits.
    if (f.bitsPerPixel == 16)
        return f != PixelFormat::rgb555();
    if (f.bitsPerPixel == 32)
        return f != PixelFormat::xrgb32();
    return false;
}

// A 2-bit bitmap is written as a 4-bit one with the same colour table.
Bitmap widenedTo4Bits(const Bitmap& bitmap)
{
    Bitmap wide(bitmap.width(), bitmap.height(), PixelFormat::indexed(4), bitmap.colourTable());
    for (std::int32_t y = 0; y < bitmap.height(); ++y)
        for (std::int32_t x = 0; x < bitmap.width(); ++x)
            wide.setPixel(x, y, bitmap.pixel(x, y));
    return wide;
}

// The headers and colour table of a BMP file of `width` x `height` pixels.
void appendHeaders(std::int32_t width, std::int32_t height, const PixelFormat& f,
                   const std::vector<ColourEntry>& colourTable, std::vector<std::uint8_t>& out)
{
    const bool alpha = f.hasAlpha();
    const bool masks = needsMasks(f);
    const std::uint32_t headerSize = alpha ? v5HeaderSize : infoHeaderSize;
    // A V5 header holds its masks itself, so the 12 extra bytes follow only a 40-byte header.
    const std::uint32_t maskBytes = masks && !alpha ? 12 : 0;
    const std::uint32_t tableEntries = f.isIndexed() ? std::uint32_t(colourTable.size()) : 0;
    // For example, 8 bits with 256 entries gives 14 + 40 + 1024 = 1078, and a masked 16-bit format
    // gives 14 + 40 + 12 = 66.
    const std::uint32_t pixelOffset = 14 + headerSize + maskBytes + 4 * tableEntries;
    const std::uint64_t imageSize =
        std::uint64_t(Bitmap::strideFor(width, f.bitsPerPixel)) * std::uint64_t(height);

    HeaderBuilder b(out);
    b.u16('B' | ('M' << 8));
    // The file-size field is 32 bits, so a larger file stores UINT32_MAX rather than a wrapped
    // value.
    b.u32(std::uint32_t(std::min<std::uint64_t>(pixelOffset + imageSize, UINT32_MAX)));
    b.u32(0);
    b.u32(pixelOffset);

    b.u32(headerSize);
    b.u32(std::uint32_t(width));
    // A positive height declares bottom-up rows, which appendRows and BmpPartFiles::write both
    // produce.
    b.u32(std::uint32_t(height));
    b.u16(1);
    b.u16(std::uint32_t(f.bitsPerPixel));
    b.u32(masks ? biBitfields : biRgb);
    b.u32(std::uint32_t(std::min<std::uint64_t>(imageSize, UINT32_MAX)));
    b.u32(pixelsPerMetre);
    b.u32(pixelsPerMetre);
    b.u32(tableEntries);
    b.u32(0);
    if (alpha || masks) {
        b.u32(f.redMask);
        b.u32(f.greenMask);
        b.u32(f.blueMask);
    }
    // 40 header bytes, 16 of masks, 4 for the colour space, 48 of zeros, 4 for the intent and 12
    // of zeros make up the 124 bytes of a V5 header.
    if (alpha) {
        b.u32(f.alphaMask);
        b.u32(lcsSrgb);
        b.zeros(36 + 12); // colour-space endpoints and gammas, unused for sRGB
        b.u32(lcsGmImages);
        b.zeros(12); // no profile
    }
    for (std::uint32_t i = 0; i < tableEntries; ++i) {
        const ColourEntry& c = colourTable[i];
        // Stored little-endian, this writes blue, green, red and a zero byte, the byte order the
        // reader's 4-byte entries use.
        b.u32(c.blue | (c.green << 8) | (std::uint32_t(c.red) << 16));
    }
}

void appendHeaders(const Bitmap& bitmap, std::vector<std::uint8_t>& out)
{
    appendHeaders(bitmap.width(), bitmap.height(), bitmap.format(), bitmap.colourTable(), out);
}

void appendRows(const Bitmap& bitmap, std::vector<std::uint8_t>& out)
{
    for (std::int32_t y = bitmap.height() - 1; y >= 0; --y)
        out.insert(out.end(), bitmap.row(y), bitmap.row(y) + bitmap.stride());
}

// A BMP file holds BMP pixels; PNG samples must be converted first
// (frame_export's frame layouts), or the file would be wrong.
void requireBmpPixels(const Bitmap& bitmap)
{
    if (bitmap.format().isPng())
        throw std::invalid_argument(
            "a bitmap of PNG samples cannot be written as a BMP file without converting it");
}

} // namespace

void encodeBmp(const Bitmap& bitmap, std::vector<std::uint8_t>& file)
{
    requireBmpPixels(bitmap);
    if (bitmap.format().bitsPerPixel == 2)
        return encodeBmp(widenedTo4Bits(bitmap), file);
    file.clear();
    appendHeaders(bitmap, file);
    appendRows(bitmap, file);
}

std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap)
{
    std::vector<std::uint8_t> file;
    encodeBmp(bitmap, file);
    return file;
}

void writeBmp(const Bitmap& bitmap, int fd, std::vector<std::uint8_t>& scratch, FileCalls& calls)
{
    requireBmpPixels(bitmap);
    if (bitmap.format().bitsPerPixel == 2)
        return writeBmp(widenedTo4Bits(bitmap), fd, scratch, calls);
    // Small files are encoded into the caller's scratch vector, which can be reused across calls,
    // and written in one call; larger ones skip the copy.
    if (std::uint64_t(bitmap.stride()) * std::uint64_t(bitmap.height()) <= gatheredFileLimit) {
        encodeBmp(bitmap, scratch);
        iovec whole{scratch.data(), scratch.size()};
        writeAll(calls, fd, &whole, 1);
        return;
    }
    // The whole bitmap is written as one part at 0, 0.
    BmpPartFiles(bitmap, bitmap.width(), bitmap.height()).write(bitmap, 0, 0, fd, calls);
}

BmpPartFiles::BmpPartFiles(const Bitmap& source, std::int32_t width, std::int32_t height)
    : m_height(height), m_bitsPerPixel(source.format().bitsPerPixel)
{
    requireBmpPixels(source);
    // write points into the source's own rows, which a widened 2-bit copy would not provide.
    if (m_bitsPerPixel == 2)
        throw std::invalid_argument("2-bit pixels are written as 4-bit ones, which needs a copy");
    m_rowBytes = std::size_t((std::uint64_t(width) * std::uint64_t(m_bitsPerPixel) + 7) / 8);
    // Each row's padding up to the stride is written from a zero array rather than read from the
    // source.
    m_padding = Bitmap::strideFor(width, m_bitsPerPixel) - m_rowBytes;
    appendHeaders(width, height, source.format(), source.colourTable(), m_headers);
}

void BmpPartFiles::write(const Bitmap& source, std::int64_t x, std::int64_t y, int fd, FileCalls& calls)
{
    static const std::uint8_t zeros[4] = {};
    m_vectors.clear();
    // The headers built by the constructor lead every write, so one BmpPartFiles serves each part
    // of its size.
    m_vectors.push_back({m_headers.data(), m_headers.size()});
    // Byte offset of column x within each source row: x = 3 at 24 bits skips 9 bytes.
    const std::size_t skip = std::size_t(x * m_bitsPerPixel / 8);
    // File rows run bottom-up.
    for (std::int64_t r = m_height - 1; r >= 0; --r) {
        // An iovec's base is a non-const pointer, hence the casts on the source rows and the zero
        // padding.
        m_vectors.push_back({const_cast<std::uint8_t*>(source.row(std::int32_t(y + r))) + skip, m_rowBytes});
        if (m_padding != 0)
            m_vectors.push_back({const_cast<std::uint8_t*>(zeros), m_padding});
    }
    writeAll(calls, fd, m_vectors.data(), int(m_vectors.size()));
}

void writeBmp(const Bitmap& bitmap, int fd)
{
    std::vector<std::uint8_t> scratch;
    writeBmp(bitmap, fd, scratch, FileCalls::system());
}

} // namespace tessarine
