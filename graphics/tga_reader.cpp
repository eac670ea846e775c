/*
 * Reads a TGA file into a Bitmap with 8-bit samples. headerOf decodes the 18-byte header, and
 * plausible checks its type and depth; looksLikeTga sniffs with both, and readTga repeats them
 * before reading. readTga then builds a 256-entry palette from the colour map and checks that the
 * file can hold the pixel count before allocating. It expands raw or run-length packets into a
 * buffer in file order. Last, it places each pixel by the descriptor's direction bits as a palette
 * index, grey with optional alpha, or RGB with optional alpha.
 */
#include "graphics/error.h"
#include "graphics/limits.h"
#include "graphics/more_formats.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace tessarine {
namespace {

constexpr std::size_t headerBytes = 18;

struct TgaHeader {
    int idLength = 0;
    int colourMapType = 0;
    int imageType = 0;
    int mapFirst = 0;
    int mapLength = 0;
    int mapEntryBits = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int descriptor = 0;

    int alphaBits() const { return descriptor & 0x0F; }
    bool rightToLeft() const { return (descriptor & 0x10) != 0; }
    bool topDown() const { return (descriptor & 0x20) != 0; }
    // Types 9 to 11 are the run-length forms of 1 to 3, so the low three bits give the kind.
    bool rle() const { return imageType >= 9; }
    int kind() const { return imageType & 7; } // 1 colour-mapped, 2 true colour, 3 grey
};

// Little-endian; callers read only within the 18 header bytes they have already checked.
int u16(std::span<const std::uint8_t> f, std::size_t at)
{
    return f[at] | f[at + 1] << 8;
}

TgaHeader headerOf(std::span<const std::uint8_t> f)
{
    // Fields at offsets 0, 1, 2, 3, 5, 7, 12, 14, 16 and 17; bytes 8 to 11 are not read.
    return {f[0], f[1], f[2], u16(f, 3), u16(f, 5), f[7], u16(f, 12), u16(f, 14), f[16], f[17]};
}

bool plausible(const TgaHeader& h)
{
    // Accepts exactly the types 1, 2, 3, 9, 10 and 11: 10 & ~8 gives 2, while 4 has kind 4 and
    // fails.
    const bool typeKnown = h.kind() >= 1 && h.kind() <= 3 && (h.imageType & ~8) == h.kind();
    if (!typeKnown || h.colourMapType > 1)
        return false;
    switch (h.kind()) {
    case 1:
        return h.colourMapType == 1 && (h.depth == 8 || h.depth == 16);
    case 2:
        return h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32;
    default:
        // Grey takes 8 bits, or 16 bits with a second byte read as alpha.
        return h.depth == 8 || h.depth == 16;
    }
}

// A colour of `bits` bits, little-endian at `p`: 5-5-5 (with its top bit
// as alpha where `alphaBit`), or blue, green, red (and alpha).
ColourEntry colourAt(const std::uint8_t* p, int bits, bool alphaBit)
{
    // With 15 or 16 bits and alphaBit set, only 16 bits reads the top bit as alpha 0 or 255;
    // otherwise the pixel is opaque.
    if (bits == 15 || bits == 16) {
        const int v = p[0] | p[1] << 8;
        // Truncates: 31 gives 255 and 16 gives 4080 / 31 = 131.
        const auto five = [](int c) { return std::uint8_t(c * 255 / 31); };
        return {five(v & 31), five((v >> 5) & 31), five((v >> 10) & 31),
                std::uint8_t(alphaBit && bits == 16 ? ((v & 0x8000) ? 255 : 0) : 255)};
    }
    return {p[0], p[1], p[2], bits == 32 ? p[3] : std::uint8_t(255)};
}

} // namespace

bool looksLikeTga(std::span<const std::uint8_t> file)
{
    return file.size() >= headerBytes && plausible(headerOf(file));
}

Bitmap readTga(std::span<const std::uint8_t> file)
{
    if (file.size() < headerBytes)
        throw TgaError("the file ends inside its TGA header");
    const TgaHeader h = headerOf(file);
    if (!plausible(h))
        throw TgaError("the TGA header names no image type and depth that go together");
    // Checked before anything is allocated for the image.
    if (const std::optional<std::string> refusal = sizeRefusal(h.width, h.height))
        throw TgaError(*refusal);
    if (h.colourMapType == 1 && h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 &&
        h.mapEntryBits != 32)
        throw TgaError("the colour map's entries are " + std::to_string(h.mapEntryBits) +
                       " bits, and a colour takes 15, 16, 24 or 32");
    // The pixel data, or the colour map, starts after the header and the image ID.
    std::size_t at = headerBytes + std::size_t(h.idLength);
    // The colour map, where the file has one.
    std::vector<ColourEntry> map;
    if (h.colourMapType == 1) {
        const std::size_t entryBytes = std::size_t((h.mapEntryBits + 7) / 8);
        // 256 entries of 24 bits need 768 bytes.
        if (at + entryBytes * std::size_t(h.mapLength) > file.size())
            throw TgaError("the file ends inside its colour map");
        for (int i = 0; i < h.mapLength; ++i)
            map.push_back(
                colourAt(file.data() + at + entryBytes * std::size_t(i), h.mapEntryBits, h.alphaBits() == 1));
        at += entryBytes * std::size_t(h.mapLength);
    }
    const int pixelBytes = (h.depth + 7) / 8;
    const bool mapped = h.kind() == 1;
    if (mapped && h.mapFirst + h.mapLength > 256)
        throw TgaError("the colour map has more than 256 entries, which a palette cannot hold");
    // A 32-bit pixel's fourth byte is its alpha whatever the descriptor says, as readers take it.
    const bool alpha = h.kind() == 2 && (h.depth == 32 || (h.depth == 16 && h.alphaBits() == 1));
    // The output is always 8 bits per sample, so 16-bit grey becomes grey with alpha.
    const PixelFormat format = mapped ? PixelFormat::png(Samples::palette, 8)
                               : h.kind() == 3
                                   ? PixelFormat::png(h.depth == 16 ? Samples::greyAlpha : Samples::grey, 8)
                                   : PixelFormat::png(alpha ? Samples::rgba : Samples::rgb, 8);
    std::vector<ColourEntry> table;
    if (mapped) {
        // Indices before the map's first entry, and past its last, are black.
        table.assign(256, ColourEntry{});
        for (std::size_t i = 0; i < map.size(); ++i)
            table[std::size_t(h.mapFirst) + i] = map[i];
    }
    // Nothing is allocated for more pixels than the file can hold: each run
    // of at most 128 pixels takes a byte and a pixel.
    const std::uint64_t count = std::uint64_t(h.width) * std::uint64_t(h.height);
    // An offset past the end, from a long ID or map, leaves 0 bytes.
    const std::uint64_t rest = file.size() - std::min<std::size_t>(at, file.size());
    const std::uint64_t most =
        h.rle() ? rest / std::uint64_t(1 + pixelBytes) * 128 : rest / std::uint64_t(pixelBytes);
    if (count > most)
        throw TgaError("the file ends before its " + std::to_string(count) + " pixels");
    Bitmap sheet(h.width, h.height, format, std::move(table));
    const int outBytes = format.bitsPerPixel / 8;

    // The pixels in the file's order, run-length coded or not; runs may cross rows.
    std::vector<std::uint8_t> pixels(std::size_t(h.width) * std::size_t(h.height) * std::size_t(pixelBytes));
    if (!h.rle()) {
        if (at + pixels.size() > file.size())
            throw TgaError("the file ends inside its pixels");
        std::memcpy(pixels.data(), file.data() + at, pixels.size());
    } else {
        std::size_t done = 0;
        while (done < pixels.size()) {
            if (at >= file.size())
                throw TgaError("the file ends inside its run-length coded pixels");
            const int packet = file[at++];
            const std::size_t count = std::size_t(packet & 0x7F) + 1;
            // Cut to the space that is left, so a run reaching past the last pixel writes no
            // further; the file offset still moves by the whole packet.
            const std::size_t bytes = std::min(count * std::size_t(pixelBytes), pixels.size() - done);
            // With bit 7 set, one pixel is repeated count times; otherwise count literal pixels
            // follow.
            if (packet & 0x80) {
                if (at + std::size_t(pixelBytes) > file.size())
                    throw TgaError("the file ends inside its run-length coded pixels");
                for (std::size_t k = 0; k < bytes; k += std::size_t(pixelBytes))
                    std::memcpy(pixels.data() + done + k, file.data() + at, std::size_t(pixelBytes));
                at += std::size_t(pixelBytes);
            } else {
                if (at + count * std::size_t(pixelBytes) > file.size())
                    throw TgaError("the file ends inside its run-length coded pixels");
                std::memcpy(pixels.data() + done, file.data() + at, bytes);
                at += count * std::size_t(pixelBytes);
            }
            done += bytes;
        }
    }
    for (std::int32_t fileRow = 0; fileRow < h.height; ++fileRow) {
        // Bottom-up is the default, so file row 0 lands in the sheet's last row.
        const std::int32_t y = h.topDown() ? fileRow : h.height - 1 - fileRow;
        std::uint8_t* out = sheet.row(y);
        for (std::int32_t fileColumn = 0; fileColumn < h.width; ++fileColumn) {
            const std::int32_t x = h.rightToLeft() ? h.width - 1 - fileColumn : fileColumn;
            const std::uint8_t* p =
                pixels.data() + (std::size_t(fileRow) * std::size_t(h.width) + std::size_t(fileColumn)) *
                                    std::size_t(pixelBytes);
            std::uint8_t* o = out + std::size_t(x) * std::size_t(outBytes);
            if (mapped) {
                const int index = h.depth == 16 ? (p[0] | p[1] << 8) : p[0];
                // A 16-bit index is refused above 255, the palette's last slot.
                if (index > 255)
                    throw TgaError("a pixel's index " + std::to_string(index) + " is past the colour map");
                o[0] = std::uint8_t(index);
            } else if (h.kind() == 3) {
                // For 16-bit grey the second byte goes to the alpha sample.
                o[0] = p[0];
                if (h.depth == 16)
                    o[1] = p[1];
            } else {
                const ColourEntry c = colourAt(p, h.depth, alpha);
                o[0] = c.red;
                o[1] = c.green;
                o[2] = c.blue;
                if (alpha)
                    o[3] = c.alpha;
            }
        }
    }
    return sheet;
}

} // namespace tessarine
