/*
 * Walks a PNG file's chunks once before decoding, reading each length, type, data and checksum in
 * place, starting just after the 8-byte signature. IHDR supplies the side check and the bit depth
 * and colour type that a later PLTE is judged by. The order of sRGB and iCCP, the checksums and
 * IEND's place set the list's flags. The first palette that needs changing is remembered as a
 * Mend, and only after the walk does mendedFile build a copy of the file with that chunk cut or
 * left out. A chunk whose length runs past the file ends the walk, which leaves whole false.
 */
#include "graphics/png_chunk_list.h"

#include "graphics/error.h"
#include "graphics/limits.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace tessarine {
namespace {

constexpr std::size_t signatureBytes = 8;
constexpr std::uint8_t indexedColourType = 3;
constexpr std::uint32_t maxPaletteEntries = 256;

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void putBigEndian32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

struct Chunk {
    std::size_t at = 0; // where its length field starts
    std::uint32_t length = 0;
    char type[5] = {};
    const std::uint8_t* data = nullptr;
    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
    // Length, type and checksum take 12 bytes around the data, so an IHDR of 13 bytes at offset 8
    // ends at 33.
    std::size_t end() const { return at + 12 + length; }
};

// How the file changes: a chunk left out, or its data cut to `keep` bytes.
struct Mend {
    std::size_t at = 0;
    std::size_t end = 0;
    std::optional<std::uint32_t> keep;
};

// Copies the bytes before the chunk, then writes a shortened chunk with a new length and checksum
// when keep is set, then the bytes after the old chunk's end. With bit depth 2, a 16-entry palette
// of 48 bytes becomes a 12-byte chunk of 4 entries.
ByteBuffer mendedFile(std::span<const std::uint8_t> file, const Chunk& chunk, const Mend& mend)
{
    std::vector<std::uint8_t> bytes(file.begin(), file.begin() + std::ptrdiff_t(mend.at));
    if (mend.keep) {
        const std::size_t from = bytes.size();
        bytes.resize(from + 12 + *mend.keep);
        putBigEndian32(bytes.data() + from, *mend.keep);
        std::memcpy(bytes.data() + from + 4, chunk.type, 4);
        std::memcpy(bytes.data() + from + 8, chunk.data, *mend.keep);
        // The checksum covers the type and data but not the length field; crc32(0, nullptr, 0)
        // gives zlib's starting value.
        const uLong crc = crc32(crc32(0, nullptr, 0), bytes.data() + from + 4, uInt(4 + *mend.keep));
        putBigEndian32(bytes.data() + from + 8 + *mend.keep, std::uint32_t(crc));
    }
    bytes.insert(bytes.end(), file.begin() + std::ptrdiff_t(mend.end), file.end());
    ByteBuffer buffer(bytes.size());
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
    return buffer;
}

} // namespace

PngChunkList listPngChunks(std::span<const std::uint8_t> file)
{
    PngChunkList list;
    std::uint8_t colourType = 0;
    std::uint8_t bitDepth = 8;
    bool srgbSeen = false;
    std::optional<Mend> mend;
    Chunk mended;
    bool checksumsRight = true;
    for (std::size_t at = signatureBytes; at + 12 <= file.size();) {
        Chunk chunk;
        chunk.at = at;
        chunk.length = bigEndian32(file.data() + at);
        std::memcpy(chunk.type, file.data() + at + 4, 4);
        chunk.data = file.data() + at + 8;
        // This is written as a subtraction so that a huge length cannot overflow at + 12 + length.
        // The loop condition keeps the subtraction from wrapping.
        if (chunk.length > file.size() - at - 12)
            break; // cut short: the decoder says so
        // Once one checksum is wrong, the && skips computing the rest.
        checksumsRight =
            checksumsRight && crc32(crc32(0, nullptr, 0), file.data() + at + 4, uInt(4 + chunk.length)) ==
                                  bigEndian32(chunk.data + chunk.length);
        if (at == signatureBytes && chunk.is("CgBI"))
            throw PngError(
                "the file is an Apple-optimised PNG (CgBI) as iOS app bundles hold them, which only "
                "Apple's tools read; convert it back to a standard PNG first");
        // A shorter IHDR is passed over for the decoder to refuse. A PLTE that comes before any
        // IHDR is judged with colour type 0 and depth 8.
        if (chunk.is("IHDR") && chunk.length >= 13) {
            const std::uint32_t width = bigEndian32(chunk.data), height = bigEndian32(chunk.data + 4);
            if (width > maxPictureSide || height > maxPictureSide)
                throw PngError("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels; a side may be at most " + std::to_string(maxPictureSide));
            bitDepth = chunk.data[8];
            colourType = chunk.data[9];
        } else if (chunk.is("PLTE")) {
            const std::uint32_t entries = chunk.length / 3;
            const bool whole = chunk.length % 3 == 0;
            if (colourType == indexedColourType) {
                if (!whole || entries > maxPaletteEntries)
                    throw PngError("the palette has " + std::to_string(chunk.length) +
                                   " bytes; a palette is 1 to 256 entries of 3 bytes");
                // Depth 4 allows 16 entries, which is 48 bytes; a depth above 8 leaves the limit
                // at 256.
                const std::uint32_t usable = bitDepth <= 8 ? std::uint32_t(1) << bitDepth : maxPaletteEntries;
                // Only the first palette that needs a change is mended; any later one passes
                // through unchanged.
                if (entries > usable && !mend) {
                    mend = Mend{chunk.at, chunk.end(), usable * 3};
                    mended = chunk;
                }
            } else if ((!whole || entries > maxPaletteEntries) && !mend) {
                mend = Mend{chunk.at, chunk.end(), std::nullopt};
                mended = chunk;
            }
        } else if (chunk.is("sRGB")) {
            srgbSeen = true;
        } else if (chunk.is("iCCP")) {
            list.iccpBeforeSrgb = !srgbSeen;
        } else if (chunk.is("IEND")) {
            // Bytes after IEND make the file not whole, and a walk that never reaches IEND also
            // leaves whole false.
            list.whole = checksumsRight && chunk.end() == file.size();
            break;
        }
        at = chunk.end();
    }
    if (mend)
        list.mended = mendedFile(file, mended, *mend);
    return list;
}

} // namespace tessarine
