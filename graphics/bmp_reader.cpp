/*
 * Decodes a BMP file held in memory into a Bitmap, checking each header field and failing with a
 * BmpError that names the first fault. readBmp reads the file header, decodes either the OS/2 1.x
 * core header or the larger Windows/OS/2 2.x header into one DibHeader, and checks planes,
 * compression, bit count and sides. It then derives the pixel format and, for indexed images, the
 * colour table. RLE data is decoded pixel by pixel into a new bitmap. Uncompressed rows stay where
 * they are: their unused bits are cleared and the whole buffer is moved into the bitmap. The pixel
 * format must be found before the pixel offset is checked, because masks after a 40-byte header
 * move the end of the headers.
 */
#include "graphics/bmp.h"

#include "graphics/byte_reader.h"
#include "graphics/colour_indices.h"
#include "graphics/error.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string>

namespace tessarine {
namespace {

// Only the codes this reader decodes; compressionOf rejects every other code before a Compression
// is formed.
enum class Compression { rgb, rle8, rle4, bitfields, alphaBitfields };

// Field offsets of the 14-byte file header.
namespace fileHeader {
constexpr std::uint64_t size = 14;
constexpr std::uint64_t pixelOffset = 10;
} // namespace fileHeader

// Field offsets of the information headers, from the header's start.
namespace coreHeader { // OS/2 1.x, 12 bytes: 16-bit sides
constexpr std::uint64_t width = 4;
constexpr std::uint64_t height = 6;
constexpr std::uint64_t planes = 8;
constexpr std::uint64_t bitCount = 10;
} // namespace coreHeader
namespace infoHeader { // Windows 40 bytes and up, and OS/2 2.x (16 or 64 bytes)
constexpr std::uint64_t width = 4;
constexpr std::uint64_t height = 8;
constexpr std::uint64_t planes = 12;
constexpr std::uint64_t bitCount = 14;
constexpr std::uint64_t compression = 16;
constexpr std::uint64_t coloursUsed = 32;
constexpr std::uint64_t masks = 40; // red, green, blue, alpha: in the header from 52 bytes on
} // namespace infoHeader

// What the information header says, whatever its family.
struct DibHeader {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // as stored: negative for rows that run top-down
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compressionCode = 0;
    std::uint32_t coloursUsed = 0;
    // 3 for the OS/2 1.x core header, whose colour-table entries have no fourth byte; 4 for every
    // other header.
    std::uint64_t colourEntryBytes = 4;
    bool os2v2 = false;
};

std::string str(std::uint64_t value)
{
    return std::to_string(value);
}

// 12 is read with the core layout and every other accepted size with the info layout, so only
// sizes those two decoders can read pass.
bool isKnownHeaderSize(std::uint32_t size)
{
    switch (size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

// Codes 3 and 4 mean different things under OS/2 2.x headers, so both are refused there, while for
// Windows headers 3 selects bit-field masks.
Compression compressionOf(std::uint32_t code, bool os2v2)
{
    switch (code) {
    case 0:
        return Compression::rgb;
    case 1:
        return Compression::rle8;
    case 2:
        return Compression::rle4;
    case 3:
        if (os2v2)
            throw BmpError("OS/2 Huffman-compressed images are not supported");
        return Compression::bitfields;
    case 4:
        if (os2v2)
            throw BmpError("RLE24-compressed images are not supported");
        throw BmpError("BMP files with an embedded JPEG image are not supported");
    case 5:
        throw BmpError("BMP files with an embedded PNG image are not supported");
    case 6:
        return Compression::alphaBitfields;
    default:
        throw BmpError("unknown compression " + str(code));
    }
}

void checkBitCount(std::uint16_t bpp, Compression compression)
{
    bool fits = false;
    switch (compression) {
    case Compression::rgb:
        if (bpp == 64)
            throw BmpError("64-bit images are not supported");
        // 2-bit counts are accepted here; pixelFormatOf treats every count except 16, 24 and 32 as
        // indexed.
        fits = bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
        break;
    case Compression::rle8:
        fits = bpp == 8;
        break;
    case Compression::rle4:
        fits = bpp == 4;
        break;
    case Compression::bitfields:
    case Compression::alphaBitfields:
        fits = bpp == 16 || bpp == 32;
        break;
    }
    if (!fits)
        throw BmpError("a bit count of " + str(bpp) + " does not fit the image's compression");
}

bool isContiguous(std::uint32_t mask)
{
    if (mask == 0)
        return true;
    // Shifting out the trailing zeros leaves a run of ones only if the mask is one run, and adding
    // 1 then carries through every bit. For example, 0xF0 becomes 0xF, and 0xF & 0x10 is 0, so it
    // passes. 0x0A becomes 0x5, and 0x5 & 0x6 is 4, so it fails. For 0xFFFFFFFF the addition wraps
    // to 0, which still passes.
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

void checkMasks(const PixelFormat& format)
{
    const struct {
        const char* name;
        std::uint32_t mask;
    } masks[] = {{"red", format.redMask},
                 {"green", format.greenMask},
                 {"blue", format.blueMask},
                 {"alpha", format.alphaMask}};
    // Computed in 64 bits so that a 32-bit pixel gives 0xFFFFFFFF without a 32-bit shift by 32; a
    // 16-bit pixel gives 0xFFFF, so a mask of 0x10000 fails.
    const std::uint64_t pixelBits = (std::uint64_t(1) << format.bitsPerPixel) - 1;
    std::uint32_t seen = 0;
    for (const auto& [name, mask] : masks) {
        // Only the alpha mask may be empty; an empty mask passes the run and size checks below and
        // never overlaps another.
        if (mask == 0 && std::string(name) != "alpha")
            throw BmpError(std::string("the ") + name + " mask is empty");
        if (!isContiguous(mask))
            throw BmpError(std::string("the ") + name + " mask is not one run of bits");
        if (mask > pixelBits)
            throw BmpError(std::string("the ") + name + " mask does not fit in a " +
                           str(format.bitsPerPixel) + "-bit pixel");
        // seen holds every earlier mask, so red 0xF800 followed by green 0x0FE0 would collide at
        // 0x0800.
        if (seen & mask)
            throw BmpError(std::string("the ") + name + " mask overlaps another mask");
        seen |= mask;
    }
}

// Clears what the file leaves undefined in each row: the bits after the last
// pixel and the padding, so that the rows can serve as the bitmap's own.
void clearRowTails(std::uint8_t* rows, std::size_t stride, std::int32_t height, std::int32_t width, int bpp)
{
    const std::size_t bits = std::size_t(width) * std::size_t(bpp);
    const std::size_t rowBytes = (bits + 7) / 8;
    // Only bytes that change are written, so that a mapped file's pages stay shared.
    const auto mask = std::uint8_t(0xFF << (8 - bits % 8));
    for (std::int32_t i = 0; i < height; ++i) {
        std::uint8_t* row = rows + std::size_t(i) * stride;
        if (bits % 8 != 0 && (row[rowBytes - 1] & ~mask) != 0)
            row[rowBytes - 1] &= mask;
        // Padding from rowBytes up to the stride is zeroed; with a stride of 4 and rowBytes 1,
        // that is bytes 1 to 3.
        for (std::size_t b = rowBytes; b < stride; ++b)
            if (row[b] != 0)
                row[b] = 0;
    }
}

enum class RleCodes { fourBit, eightBit };

// RLE rows run bottom-up, or top-down when the height is negative; `line`
// counts rows in the order the stream gives them.
void readRle(const ByteReader& in, std::uint64_t offset, RleCodes codes, RowOrder order, Bitmap& bitmap)
{
    const bool rle4 = codes == RleCodes::fourBit;
    const bool topDown = order == RowOrder::topDown;
    const std::int32_t width = bitmap.width();
    const std::int32_t height = bitmap.height();
    const std::size_t tableSize = bitmap.colourTable().size();
    std::int32_t x = 0;
    std::int32_t line = 0;
    std::uint64_t pos = offset;

    // Maps the stream's line to a bitmap row and rejects any index the colour table lacks before
    // storing it, so every stored pixel is a valid index; x moves on by one per pixel.
    auto put = [&](std::uint32_t index) {
        const std::int32_t y = topDown ? line : height - 1 - line;
        if (index >= tableSize)
            throw BmpError(indexBeyondTable(x, y, index, tableSize, "colour table"));
        bitmap.setPixel(x, y, index);
        ++x;
    };
    auto nibble = [](std::uint8_t byte, std::uint32_t i) -> std::uint32_t {
        // Four-bit codes alternate high and low nibbles, starting high: a run of 3 with value 0x12
        // gives 1, 2, 1.
        return (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
    };

    // Data that stops after a whole code ends the bitmap there, and codes after
    // the last row are ignored, as other readers do.
    while (line < height && pos < in.size()) {
        // Every code is two bytes, so a single byte left over is a cut-off code.
        if (!in.has(pos, 2))
            throw BmpError("the RLE data ends inside a run");
        const std::uint8_t count = in.u8(pos);
        const std::uint8_t value = in.u8(pos + 1);
        pos += 2;
        if (count > 0) {
            // Checked in 64 bits before any of the run's pixels is stored, so a run that overflows
            // its row stores none of them.
            if (x + std::int64_t(count) > width)
                throw BmpError("an RLE run goes past the end of its row");
            for (std::uint32_t i = 0; i < count; ++i)
                put(rle4 ? nibble(value, i) : value);
            continue;
        }
        // A zero count starts an escape: 0 ends the line, 1 ends the bitmap, 2 is a delta of two
        // unsigned bytes, and any larger value starts a literal run of that many pixels.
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
            // x may reach width exactly, and line may reach height only with x at 0, which then
            // ends the loop; both delta bytes are unsigned, so the position only moves right and
            // onward.
            if (x > width)
                throw BmpError("an RLE delta moves past the end of its row");
            if (line > height || (line == height && x > 0))
                throw BmpError("an RLE delta moves past the last row");
        } else {
            const std::uint32_t n = value;
            if (x + std::int64_t(n) > width)
                throw BmpError("an RLE literal run goes past the end of its row");
            // 4-bit literal data packs two pixels per byte, so 5 pixels take 3 bytes.
            const std::uint64_t bytes = rle4 ? (n + 1) / 2 : n;
            if (!in.has(pos, bytes))
                throw BmpError("the RLE data ends inside a literal run");
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint8_t byte = in.u8(pos + (rle4 ? i / 2 : i));
                put(rle4 ? nibble(byte, i) : byte);
            }
            // Literal data is padded to an even byte count: 3 bytes advance pos by 4, and 2 bytes
            // advance it by 2.
            pos += (bytes + 1) / 2 * 2;
        }
    }
}

// The 14-byte file header and the size of the information header after it.
std::uint32_t readFileHeader(const ByteReader& in)
{
    // The checks follow the file's order so that the error names the first part missing; a file of
    // exactly 14 bytes fails as having no information header.
    if (in.size() == 0)
        throw BmpError("the file is empty");
    if (!in.has(0, 2) || in.u8(0) != 'B' || in.u8(1) != 'M')
        throw BmpError("not a BMP file: it does not start with \"BM\"");
    in.require(0, fileHeader::size, "file header");
    if (in.size() == fileHeader::size)
        throw BmpError("the information header is missing");
    in.require(fileHeader::size, 4, "information header");
    const std::uint32_t headerSize = in.u32(fileHeader::size);
    if (!isKnownHeaderSize(headerSize))
        throw BmpError("unknown header size " + str(headerSize));
    // The whole header must lie in the file, so the decoders' reads at offsets below headerSize
    // stay inside it.
    in.require(fileHeader::size, headerSize, "information header");
    return headerSize;
}

// OS/2 1.x: 16-bit sides, 3-byte colour-table entries, no compression.
DibHeader decodeCoreHeader(const ByteReader& in, std::uint64_t h)
{
    DibHeader dib;
    dib.size = in.u32(h);
    // Sides are unsigned 16-bit here, so the height is never negative and core-header images
    // always run bottom-up.
    dib.width = in.u16(h + coreHeader::width);
    dib.height = in.u16(h + coreHeader::height);
    dib.planes = in.u16(h + coreHeader::planes);
    dib.bitCount = in.u16(h + coreHeader::bitCount);
    dib.colourEntryBytes = 3;
    return dib;
}

// Windows headers and OS/2 2.x ones share the first 40 bytes' layout; a short
// OS/2 2.x header stops after any field, and the rest read as 0.
DibHeader decodeInfoHeader(const ByteReader& in, std::uint64_t h)
{
    DibHeader dib;
    dib.size = in.u32(h);
    // The 16- and 64-byte sizes are the OS/2 2.x ones, for which compressionOf reads codes 3 and 4
    // differently.
    dib.os2v2 = dib.size == 16 || dib.size == 64;
    dib.width = in.i32(h + infoHeader::width);
    dib.height = in.i32(h + infoHeader::height);
    dib.planes = in.u16(h + infoHeader::planes);
    dib.bitCount = in.u16(h + infoHeader::bitCount);
    // A 16-byte header ends before the compression field, so its code stays 0 (uncompressed); a
    // header of 40 bytes or more reads both fields.
    if (dib.size >= infoHeader::compression + 4)
        dib.compressionCode = in.u32(h + infoHeader::compression);
    if (dib.size >= infoHeader::coloursUsed + 4)
        dib.coloursUsed = in.u32(h + infoHeader::coloursUsed);
    return dib;
}

// The sides, within the limits; the height comes back positive.
void checkSides(DibHeader& dib)
{
    if (dib.width <= 0)
        throw BmpError("the width, " + std::to_string(dib.width) + ", is not positive");
    if (dib.height == 0)
        throw BmpError("the height is 0");
    // Refused because its negation does not fit the 32-bit height that readBmp casts to.
    if (dib.height == INT_MIN)
        throw BmpError("the height is out of range");
    const std::int64_t height = dib.height < 0 ? -dib.height : dib.height;
    if (dib.width > maxPictureSide || height > maxPictureSide)
        throw BmpError("the image is " + std::to_string(dib.width) + " x " + std::to_string(height) +
                       " pixels; a side may be at most " + std::to_string(maxPictureSide));
    if (dib.width * height > maxPicturePixels)
        throw BmpError("the image has " + std::to_string(dib.width * height) + " pixels; at most " +
                       std::to_string(maxPicturePixels) + " are accepted");
}

// The pixel format, with masks read from the header or after a 40-byte one;
// `headersEnd` moves past masks that follow the header.
PixelFormat pixelFormatOf(const ByteReader& in, const DibHeader& dib, Compression compression,
                          std::uint64_t& headersEnd)
{
    const std::uint16_t bpp = dib.bitCount;
    if (compression != Compression::bitfields && compression != Compression::alphaBitfields) {
        switch (bpp) {
        case 16:
            return PixelFormat::rgb555();
        case 24:
            return PixelFormat::bgr24();
        case 32:
            return PixelFormat::xrgb32();
        default:
            return PixelFormat::indexed(bpp);
        }
    }
    // Masks start 40 bytes into the information header, at byte 54 of the file, whether they lie
    // inside the header or just after a 40-byte one.
    const std::uint64_t maskAt = fileHeader::size + infoHeader::masks;
    // A 52-byte header holds only the three colour masks; an alpha mask comes from a header of 56
    // bytes or more, or from the 16 bytes after a 40-byte header when the compression asks for
    // alpha.
    const bool alphaMask = dib.size >= 56 || (dib.size == 40 && compression == Compression::alphaBitfields);
    // Only a 40-byte header keeps its masks after it: with alpha bitfields headersEnd moves from
    // 54 to 70, and otherwise to 66.
    if (dib.size == 40) {
        const std::uint64_t maskBytes = alphaMask ? 16 : 12;
        in.require(headersEnd, maskBytes, "colour masks");
        headersEnd += maskBytes;
    }
    PixelFormat format = PixelFormat::masked(bpp, in.u32(maskAt), in.u32(maskAt + 4), in.u32(maskAt + 8),
                                             alphaMask ? in.u32(maskAt + 12) : 0);
    checkMasks(format);
    return format;
}

std::vector<ColourEntry> readColourTable(const ByteReader& in, const DibHeader& dib, std::uint64_t headersEnd,
                                         std::uint32_t pixelOffset)
{
    // readBmp has already checked that pixelOffset is not below headersEnd, so the subtraction
    // cannot wrap; room counts the whole entries that fit before the pixels.
    const std::uint64_t room = (pixelOffset - headersEnd) / dib.colourEntryBytes;
    const std::uint64_t fullSize = std::uint64_t(1) << dib.bitCount;
    if (dib.coloursUsed > room)
        throw BmpError("the colour table of " + str(dib.coloursUsed) +
                       " entries does not fit before the pixel data (room for " + str(room) + ")");
    // A coloursUsed of 0 means a full table, and the count never exceeds 1 << bitCount or the
    // room. For example, 4 bits with coloursUsed 20 and room 64 gives min(20, 16) = 16, and 8 bits
    // with coloursUsed 0 and room 16 gives 16.
    const std::uint64_t count =
        std::min(dib.coloursUsed != 0 ? dib.coloursUsed : fullSize, std::min(room, fullSize));
    // The count is 0 only when the room is 0, that is, when the pixel data starts where the
    // headers end.
    if (count == 0)
        throw BmpError("the image has no colour table");
    std::vector<ColourEntry> table(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = headersEnd + i * dib.colourEntryBytes;
        // Only the first three bytes of each entry are read; the fourth byte of a 4-byte entry is
        // skipped.
        table[i] = ColourEntry{in.u8(at), in.u8(at + 1), in.u8(at + 2)};
    }
    return table;
}

} // namespace

Bitmap readBmp(std::span<const std::uint8_t> file)
{
    // The span is read-only, while the other overload clears bytes in its buffer and hands the
    // buffer to the bitmap, so the bytes are copied first; memcpy is skipped for an empty span,
    // whose data pointer may be null.
    ByteBuffer copy(file.size());
    if (!file.empty())
        std::memcpy(copy.data(), file.data(), file.size());
    return readBmp(std::move(copy));
}

Bitmap readBmp(ByteBuffer file)
{
    const ByteReader in(file);
    const std::uint32_t headerSize = readFileHeader(in);
    const std::uint32_t pixelOffset = in.u32(fileHeader::pixelOffset);
    DibHeader dib =
        headerSize == 12 ? decodeCoreHeader(in, fileHeader::size) : decodeInfoHeader(in, fileHeader::size);

    if (dib.planes != 1)
        throw BmpError("the plane count is " + str(dib.planes) + ", not 1");
    const Compression compression = compressionOf(dib.compressionCode, dib.os2v2);
    checkBitCount(dib.bitCount, compression);
    checkSides(dib);
    const bool topDown = dib.height < 0;
    const auto width = std::int32_t(dib.width);
    // The height is made positive; topDown keeps its sign for the row order.
    const auto height = std::int32_t(topDown ? -dib.height : dib.height);

    std::uint64_t headersEnd = fileHeader::size + headerSize;
    // Must run before the offset checks below, because masks after a 40-byte header move
    // headersEnd past them.
    const PixelFormat format = pixelFormatOf(in, dib, compression, headersEnd);
    // These two checks keep both pixelOffset - headersEnd in readColourTable and in.size() -
    // pixelOffset below from going negative.
    if (pixelOffset < headersEnd)
        throw BmpError("the pixel data offset, " + str(pixelOffset) +
                       ", lies inside the headers, which end at " + str(headersEnd));
    if (pixelOffset > in.size())
        throw BmpError("the pixel data offset, " + str(pixelOffset) + ", lies past the end of the file, at " +
                       str(in.size()));
    std::vector<ColourEntry> table;
    // Only indexed formats carry a table; for the others the vector stays empty.
    if (format.isIndexed())
        table = readColourTable(in, dib, headersEnd, pixelOffset);

    // RLE data has no fixed size per row, so its pixels are decoded into a bitmap of their own
    // rather than adopting the buffer.
    if (compression == Compression::rle8 || compression == Compression::rle4) {
        Bitmap bitmap(width, height, format, std::move(table));
        readRle(in, pixelOffset, compression == Compression::rle4 ? RleCodes::fourBit : RleCodes::eightBit,
                topDown ? RowOrder::topDown : RowOrder::bottomUp, bitmap);
        return bitmap;
    }
    const std::uint64_t stride = Bitmap::strideFor(width, dib.bitCount);
    const std::uint64_t needed = stride * std::uint64_t(height);
    const std::uint64_t available = in.size() - pixelOffset;
    // Every row must lie in the file before the buffer is adopted, since the bitmap then reads the
    // rows where they are.
    if (needed > available)
        throw BmpError("the pixel data is cut short: it needs " + str(needed) + " bytes and the file has " +
                       str(available));
    // The clearing is done in the file buffer before it is moved into the bitmap, so the bitmap's
    // rows never show leftover bits.
    clearRowTails(file.data() + pixelOffset, stride, height, width, dib.bitCount);
    Bitmap bitmap = Bitmap::adopt(width, height, format, std::move(table), std::move(file), pixelOffset,
                                  topDown ? RowOrder::topDown : RowOrder::bottomUp);
    // Indices are checked after adopting, against the table the bitmap now holds; RLE pixels were
    // already checked one by one in put.
    if (format.isIndexed())
        checkColourIndices<BmpError>(bitmap, "colour table");
    return bitmap;
}

} // namespace tessarine
