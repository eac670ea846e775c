#include "graphics/bmp.h"

#include "graphics/byte_reader.h"
#include "graphics/error.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string>

namespace tessarine {
namespace {

enum class Compression { rgb, rle8, rle4, bitfields, alphaBitfields };

constexpr std::uint64_t fileHeaderSize = 14;

std::string str(std::uint64_t value) { return std::to_string(value); }

bool isKnownHeaderSize(std::uint32_t size)
{
    switch (size) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
    }
}

Compression compressionOf(std::uint32_t code, bool os2v2)
{
    switch (code) {
    case 0: return Compression::rgb;
    case 1: return Compression::rle8;
    case 2: return Compression::rle4;
    case 3:
        if (os2v2)
            throw BmpError("OS/2 Huffman-compressed images are not supported");
        return Compression::bitfields;
    case 4:
        if (os2v2)
            throw BmpError("RLE24-compressed images are not supported");
        throw BmpError("BMP files with an embedded JPEG image are not supported");
    case 5: throw BmpError("BMP files with an embedded PNG image are not supported");
    case 6: return Compression::alphaBitfields;
    default: throw BmpError("unknown compression " + str(code));
    }
}

void checkBitCount(std::uint16_t bpp, Compression compression)
{
    bool fits = false;
    switch (compression) {
    case Compression::rgb:
        if (bpp == 64)
            throw BmpError("64-bit images are not supported");
        fits = bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
        break;
    case Compression::rle8: fits = bpp == 8; break;
    case Compression::rle4: fits = bpp == 4; break;
    case Compression::bitfields:
    case Compression::alphaBitfields: fits = bpp == 16 || bpp == 32; break;
    }
    if (!fits)
        throw BmpError("a bit count of " + str(bpp) + " does not fit the image's compression");
}

bool isContiguous(std::uint32_t mask)
{
    if (mask == 0)
        return true;
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

void checkMasks(const PixelFormat& format)
{
    const struct {
        const char* name;
        std::uint32_t mask;
    } masks[] = {{"red", format.redMask}, {"green", format.greenMask}, {"blue", format.blueMask},
                 {"alpha", format.alphaMask}};
    const std::uint64_t pixelBits = (std::uint64_t(1) << format.bitsPerPixel) - 1;
    std::uint32_t seen = 0;
    for (const auto& [name, mask] : masks) {
        if (mask == 0 && std::string(name) != "alpha")
            throw BmpError(std::string("the ") + name + " mask is empty");
        if (!isContiguous(mask))
            throw BmpError(std::string("the ") + name + " mask is not one run of bits");
        if (mask > pixelBits)
            throw BmpError(std::string("the ") + name + " mask does not fit in a " +
                           str(format.bitsPerPixel) + "-bit pixel");
        if (seen & mask)
            throw BmpError(std::string("the ") + name + " mask overlaps another mask");
        seen |= mask;
    }
}

void rejectIndex(std::uint32_t index, std::int32_t x, std::int32_t y, std::size_t tableSize)
{
    throw BmpError("the pixel at (" + std::to_string(x) + ", " + std::to_string(y) +
                   ") uses colour " + str(index) + ", beyond the colour table of " +
                   str(tableSize) + " entries");
}

void checkIndices(const Bitmap& bitmap)
{
    const std::size_t tableSize = bitmap.colourTable().size();
    if (tableSize >= (std::size_t(1) << bitmap.format().bitsPerPixel))
        return;
    for (std::int32_t y = 0; y < bitmap.height(); ++y) {
        if (bitmap.format().bitsPerPixel == 8) {
            const std::uint8_t* row = bitmap.row(y);
            const std::uint8_t* bad = std::find_if(row, row + bitmap.width(),
                                                   [&](std::uint8_t v) { return v >= tableSize; });
            if (bad != row + bitmap.width())
                rejectIndex(*bad, std::int32_t(bad - row), y, tableSize);
            continue;
        }
        for (std::int32_t x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y) >= tableSize)
                rejectIndex(bitmap.pixel(x, y), x, y, tableSize);
    }
}

// Clears what the file leaves undefined in each row: the bits after the last
// pixel and the padding, so that the rows can serve as the bitmap's own.
void clearRowTails(std::uint8_t* rows, std::size_t stride, std::int32_t height, std::int32_t width, int bpp)
{
    const std::size_t bits = std::size_t(width) * std::size_t(bpp);
    const std::size_t rowBytes = (bits + 7) / 8;
    for (std::int32_t i = 0; i < height; ++i) {
        std::uint8_t* row = rows + std::size_t(i) * stride;
        if (bits % 8 != 0)
            row[rowBytes - 1] &= std::uint8_t(0xFF << (8 - bits % 8));
        std::memset(row + rowBytes, 0, stride - rowBytes);
    }
}

// RLE rows run bottom-up; `line` counts from the bottom row.
void readRle(const ByteReader& in, std::uint64_t offset, bool rle4, Bitmap& bitmap)
{
    const std::int32_t width = bitmap.width();
    const std::int32_t height = bitmap.height();
    const std::size_t tableSize = bitmap.colourTable().size();
    std::int32_t x = 0;
    std::int32_t line = 0;
    std::uint64_t pos = offset;

    auto put = [&](std::uint32_t index) {
        const std::int32_t y = height - 1 - line;
        if (index >= tableSize)
            rejectIndex(index, x, y, tableSize);
        bitmap.setPixel(x, y, index);
        ++x;
    };
    auto requireRow = [&] {
        if (line >= height)
            throw BmpError("the RLE data runs past the last row");
    };

    for (;;) {
        if (!in.has(pos, 2))
            throw BmpError("the RLE data ends without an end-of-bitmap marker");
        const std::uint8_t count = in.u8(pos);
        const std::uint8_t value = in.u8(pos + 1);
        pos += 2;
        if (count > 0) {
            requireRow();
            // A run too long for its row is clipped at the row's end.
            const std::int32_t n = std::min<std::int32_t>(count, width - x);
            for (std::int32_t i = 0; i < n; ++i)
                put(rle4 ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++line;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (!in.has(pos, 2))
                throw BmpError("the RLE data ends inside a delta");
            x += in.u8(pos);
            line += in.u8(pos + 1);
            pos += 2;
            if (x > width)
                throw BmpError("an RLE delta moves past the end of its row");
            if (line > height || (line == height && x > 0))
                throw BmpError("an RLE delta moves past the last row");
        } else {
            requireRow();
            const std::uint32_t n = value;
            if (x + std::int64_t(n) > width)
                throw BmpError("an RLE literal run goes past the end of its row");
            const std::uint64_t bytes = rle4 ? (n + 1) / 2 : n;
            if (!in.has(pos, bytes))
                throw BmpError("the RLE data ends inside a literal run");
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint8_t byte = in.u8(pos + (rle4 ? i / 2 : i));
                put(rle4 ? ((i % 2 == 0) ? byte >> 4 : byte & 0x0F) : byte);
            }
            pos += (bytes + 1) / 2 * 2;
        }
    }
}

} // namespace

Bitmap readBmp(std::span<const std::uint8_t> file)
{
    ByteBuffer copy(file.size());
    if (!file.empty())
        std::memcpy(copy.data(), file.data(), file.size());
    return readBmp(std::move(copy));
}

Bitmap readBmp(ByteBuffer file)
{
    const ByteReader in(file);
    if (!in.has(0, 2) || in.u8(0) != 'B' || in.u8(1) != 'M')
        throw BmpError("not a BMP file: it does not start with \"BM\"");
    in.require(0, fileHeaderSize + 4, "file header");
    const std::uint32_t pixelOffset = in.u32(10);
    const std::uint32_t headerSize = in.u32(14);
    if (!isKnownHeaderSize(headerSize))
        throw BmpError("unknown header size " + str(headerSize));
    in.require(fileHeaderSize, headerSize, "information header");

    const std::uint64_t h = fileHeaderSize;
    const bool os2v1 = headerSize == 12;
    const bool os2v2 = headerSize == 16 || headerSize == 64;
    std::int64_t width, height;
    std::uint16_t planes, bpp;
    std::uint32_t compressionCode = 0, coloursUsed = 0;
    PixelFormat format;
    if (os2v1) {
        width = in.u16(h + 4);
        height = in.u16(h + 6);
        planes = in.u16(h + 8);
        bpp = in.u16(h + 10);
    } else {
        width = in.i32(h + 4);
        height = in.i32(h + 8);
        planes = in.u16(h + 12);
        bpp = in.u16(h + 14);
        if (headerSize >= 20)
            compressionCode = in.u32(h + 16);
        if (headerSize >= 36)
            coloursUsed = in.u32(h + 32);
    }
    if (planes != 1)
        throw BmpError("the plane count is " + str(planes) + ", not 1");
    const Compression compression = compressionOf(compressionCode, os2v2);
    checkBitCount(bpp, compression);
    if (width <= 0)
        throw BmpError("the width, " + std::to_string(width) + ", is not positive");
    if (height == 0)
        throw BmpError("the height is 0");
    if (height == INT_MIN)
        throw BmpError("the height is out of range");
    const bool topDown = height < 0;
    height = topDown ? -height : height;
    if (width > maxBmpSide || height > maxBmpSide)
        throw BmpError("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels; a side may be at most " + std::to_string(maxBmpSide));
    if (width * height > maxBmpPixels)
        throw BmpError("the image has " + std::to_string(width * height) +
                       " pixels; at most " + std::to_string(maxBmpPixels) + " are accepted");
    const bool rle = compression == Compression::rle8 || compression == Compression::rle4;
    if (rle && topDown)
        throw BmpError("RLE-compressed rows cannot run top-down");

    std::uint64_t headersEnd = h + headerSize;
    format.bitsPerPixel = bpp;
    if (compression == Compression::bitfields || compression == Compression::alphaBitfields) {
        const std::uint64_t maskAt = h + 40;
        if (headerSize == 40) {
            const std::uint64_t maskBytes = compression == Compression::alphaBitfields ? 16 : 12;
            in.require(headersEnd, maskBytes, "colour masks");
            headersEnd += maskBytes;
        }
        format.redMask = in.u32(maskAt);
        format.greenMask = in.u32(maskAt + 4);
        format.blueMask = in.u32(maskAt + 8);
        if (headerSize >= 56 || (headerSize == 40 && compression == Compression::alphaBitfields))
            format.alphaMask = in.u32(maskAt + 12);
        checkMasks(format);
    } else if (bpp == 16) {
        format = PixelFormat::rgb555();
    } else if (bpp == 24) {
        format = PixelFormat::bgr24();
    } else if (bpp == 32) {
        format = PixelFormat::xrgb32();
    }

    if (pixelOffset < headersEnd)
        throw BmpError("the pixel data offset, " + str(pixelOffset) +
                       ", lies inside the headers, which end at " + str(headersEnd));
    if (pixelOffset > in.size())
        throw BmpError("the pixel data offset, " + str(pixelOffset) +
                       ", lies past the end of the file, at " + str(in.size()));

    std::vector<ColourEntry> table;
    if (format.isIndexed()) {
        const std::uint64_t entryBytes = os2v1 ? 3 : 4;
        const std::uint64_t room = (pixelOffset - headersEnd) / entryBytes;
        const std::uint64_t fullSize = std::uint64_t(1) << bpp;
        if (coloursUsed > room)
            throw BmpError("the colour table of " + str(coloursUsed) +
                           " entries does not fit before the pixel data (room for " + str(room) + ")");
        const std::uint64_t count = std::min(coloursUsed != 0 ? coloursUsed : fullSize, std::min(room, fullSize));
        if (count == 0)
            throw BmpError("the image has no colour table");
        table.resize(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t at = headersEnd + i * entryBytes;
            table[i] = ColourEntry{in.u8(at), in.u8(at + 1), in.u8(at + 2)};
        }
    }

    if (rle) {
        const std::uint64_t streamBytes = in.size() - pixelOffset;
        if (std::uint64_t(width * height) > streamBytes * maxRlePixelsPerByte)
            throw BmpError("the RLE data, " + str(streamBytes) + " bytes, is too short for an image of " +
                           std::to_string(width) + " x " + std::to_string(height) + " pixels");
        Bitmap bitmap(std::int32_t(width), std::int32_t(height), format, std::move(table));
        readRle(in, pixelOffset, compression == Compression::rle4, bitmap);
        return bitmap;
    }
    const std::uint64_t stride = Bitmap::strideFor(std::int32_t(width), bpp);
    const std::uint64_t needed = stride * std::uint64_t(height);
    const std::uint64_t available = in.size() - pixelOffset;
    if (needed > available)
        throw BmpError("the pixel data is cut short: it needs " + str(needed) + " bytes and the file has " +
                       str(available));
    clearRowTails(file.data() + pixelOffset, stride, std::int32_t(height), std::int32_t(width), bpp);
    Bitmap bitmap = Bitmap::adopt(std::int32_t(width), std::int32_t(height), format, std::move(table),
                                  std::move(file), pixelOffset, !topDown);
    if (format.isIndexed())
        checkIndices(bitmap);
    return bitmap;
}

} // namespace tessarine
