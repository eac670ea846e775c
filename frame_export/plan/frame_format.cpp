/*
 * Picks the pixel layout a sheet's frames are written in for BMP or PNG, and copies pixels into
 * it. frameLayoutFor keeps the sheet's own layout when the file family already matches. Otherwise
 * one of the two cross-format helpers chooses: indexed data stays indexed with its colour table
 * where the target can hold it (sameBytes set), and everything else falls back to direct colour.
 * convertFrame is the per-pixel copy for those direct-colour layouts, reading each pixel through
 * colourAt.
 */
#include "frame_export/plan/frame_format.h"

#include "frame_export/sheet/messages.h"
#include "graphics/error.h"
#include "graphics/rgba.h"

#include <algorithm>

namespace tessarine {
namespace {

// The fallback BMP layout for any PNG with alpha: 32 bits per pixel with an alpha mask.
const PixelFormat bgra32 = PixelFormat::masked(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);

// Maps each grey level to an equal colour entry spread over 0 to 255. For depth 2, max is 3, and
// levels 0..3 give 0, 85, 170 and 255.
std::vector<ColourEntry> greyTable(int depth)
{
    const int max = (1 << depth) - 1;
    std::vector<ColourEntry> table(std::size_t(max) + 1);
    for (int v = 0; v <= max; ++v) {
        const auto grey = std::uint8_t(v * 255 / max);
        table[std::size_t(v)] = ColourEntry{grey, grey, grey};
    }
    return table;
}

bool anyAlpha(const std::vector<ColourEntry>& table)
{
    return std::any_of(table.begin(), table.end(), [](const ColourEntry& c) { return c.alpha != 255; });
}

FrameLayout bmpLayoutOfPng(const Bitmap& sheet)
{
    const PixelFormat& f = sheet.format();
    if (f.bitDepth() == 16)
        throw Refusal(messages::sixteenBitChannels);
    // A tRNS transparent colour means grey or RGB pixels carry alpha, so those cases skip their
    // indexed or 24-bit branch and end in BGRA.
    const bool keyed = sheet.pngChunks() && sheet.pngChunks()->transparentColour;
    // A palette keeps its indices and table only when every entry is opaque; any translucent entry
    // sends it to BGRA.
    if (f.samples == Samples::palette && !anyAlpha(sheet.colourTable())) {
        std::vector<ColourEntry> table = sheet.colourTable();
        return {PixelFormat::indexed(f.bitsPerPixel), std::move(table), true};
    }
    if (f.samples == Samples::grey && !keyed)
        return {PixelFormat::indexed(f.bitsPerPixel), greyTable(f.bitsPerPixel), true};
    if (f.samples == Samples::rgb && !keyed)
        return {PixelFormat::bgr24(), {}, false};
    return {bgra32, {}, false};
}

FrameLayout pngLayoutOfBmp(const Bitmap& sheet)
{
    const PixelFormat& f = sheet.format();
    if (f.isIndexed())
        return {PixelFormat::png(Samples::palette, f.bitsPerPixel), sheet.colourTable(), true};
    return {PixelFormat::png(f.hasAlpha() ? Samples::rgba : Samples::rgb, 8), {}, false};
}

} // namespace

FrameLayout frameLayoutFor(const Bitmap& sheet, FrameFileFormat fileFormat)
{
    const bool png = fileFormat == FrameFileFormat::png;
    if (sheet.format().isPng() == png)
        return {sheet.format(), sheet.colourTable(), true};
    return png ? pngLayoutOfBmp(sheet) : bmpLayoutOfPng(sheet);
}

void convertFrame(const Bitmap& from, Bitmap& to, std::int32_t width, std::int32_t height)
{
    const PixelFormat& f = to.format();
    // The frame is blanked first only when the copied area is smaller than it, so the pixels past
    // the sheet's edge stay white.
    if (width < to.width() || height < to.height())
        to.fillWhite();
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = to.row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const PixelColour c = colourAt(from, x, y);
            if (f.isPng()) { // RGB 8 or RGBA 8
                std::uint8_t* p = row + std::size_t(x) * (f.hasAlpha() ? 4 : 3);
                p[0] = c.red;
                p[1] = c.green;
                p[2] = c.blue;
                if (f.hasAlpha())
                    p[3] = c.alpha;
            } else { // BGR 24 or BGRA 32
                std::uint8_t* p = row + std::size_t(x) * (f.bitsPerPixel / 8);
                p[0] = c.blue;
                p[1] = c.green;
                p[2] = c.red;
                if (f.bitsPerPixel == 32)
                    p[3] = c.alpha;
            }
        }
    }
}

} // namespace tessarine
