/*
 * Builds the pixel-format cases that the codec tests run over, and fills bitmaps with test pixels.
 * allFormats and pngFormats return named cases. Each case pairs a PixelFormat with a colour table
 * from greyTable where the format is indexed or a palette. patternedBitmap turns a case into a
 * Bitmap whose pixels come from a seeded linear congruential sequence, kept within the table's
 * size or the format's bit width. fillRectangle then overwrites a block of it with one stored
 * value.
 */
#include "tests/support/bitmaps.h"

namespace tessarine::test {

namespace {

// Entry i gets v = i * 255 / (size - 1) in its first three fields as {v, 255 - v, v / 2}, and the
// remaining fields keep their defaults. For size 4, v runs 0, 85, 170, 255. For size 1 the divisor
// is held at 1, so it never divides by zero.
std::vector<ColourEntry> greyTable(std::size_t size)
{
    std::vector<ColourEntry> table(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto v = std::uint8_t(i * 255 / (size > 1 ? size - 1 : 1));
        table[i] = ColourEntry{v, std::uint8_t(255 - v), std::uint8_t(v / 2)};
    }
    return table;
}

} // namespace

std::vector<FormatCase> allFormats()
{
    // indexed4 with 12 entries and indexed8short with 7 have tables shorter than their index width
    // allows, so patternedBitmap's indices cover only the entries that exist.
    return {
        {"indexed1", PixelFormat::indexed(1), greyTable(2)},
        {"indexed2", PixelFormat::indexed(2), greyTable(4)},
        {"indexed4", PixelFormat::indexed(4), greyTable(12)},
        {"indexed8", PixelFormat::indexed(8), greyTable(256)},
        {"indexed8short", PixelFormat::indexed(8), greyTable(7)},
        {"rgb555", PixelFormat::rgb555(), {}},
        {"rgb565", PixelFormat::masked(16, 0xF800, 0x07E0, 0x001F), {}},
        {"argb4444", PixelFormat::masked(16, 0x0F00, 0x00F0, 0x000F, 0xF000), {}},
        {"bgr24", PixelFormat::bgr24(), {}},
        {"xrgb32", PixelFormat::xrgb32(), {}},
        {"rgb101010", PixelFormat::masked(32, 0x3FF00000, 0x000FFC00, 0x000003FF), {}},
        {"argb32", PixelFormat::masked(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000), {}},
    };
}

std::vector<FormatCase> pngFormats()
{
    // The alphas run 0, 20, ..., 240 over the 13 entries and none is 255, so referencePng writes a
    // tRNS chunk covering all 13 for palette4trns.
    std::vector<ColourEntry> translucent = greyTable(13);
    for (std::size_t i = 0; i < translucent.size(); ++i)
        translucent[i].alpha = std::uint8_t(i * 20);
    return {
        {"grey1", PixelFormat::png(Samples::grey, 1), {}},
        {"grey2", PixelFormat::png(Samples::grey, 2), {}},
        {"grey4", PixelFormat::png(Samples::grey, 4), {}},
        {"grey8", PixelFormat::png(Samples::grey, 8), {}},
        {"grey16", PixelFormat::png(Samples::grey, 16), {}},
        {"rgb8", PixelFormat::png(Samples::rgb, 8), {}},
        {"rgb16", PixelFormat::png(Samples::rgb, 16), {}},
        {"palette1", PixelFormat::png(Samples::palette, 1), greyTable(2)},
        {"palette2", PixelFormat::png(Samples::palette, 2), greyTable(3)},
        {"palette4", PixelFormat::png(Samples::palette, 4), greyTable(16)},
        {"palette8", PixelFormat::png(Samples::palette, 8), greyTable(200)},
        {"palette4trns", PixelFormat::png(Samples::palette, 4), translucent},
        {"greyAlpha8", PixelFormat::png(Samples::greyAlpha, 8), {}},
        {"greyAlpha16", PixelFormat::png(Samples::greyAlpha, 16), {}},
        {"rgba8", PixelFormat::png(Samples::rgba, 8), {}},
        {"rgba16", PixelFormat::png(Samples::rgba, 16), {}},
    };
}

Bitmap patternedBitmap(std::int32_t width, std::int32_t height, const FormatCase& format, std::uint32_t seed)
{
    Bitmap bitmap(width, height, format.format, format.colourTable);
    const PixelFormat& f = format.format;
    // This is the mask of the format's bit width, e.g. 0xFFFFFF for 24 bits. At 64 bits or more
    // the shift would be undefined, so every bit is set instead.
    const std::uint64_t all =
        f.bitsPerPixel >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << f.bitsPerPixel) - 1;
    // The seed is scrambled once before the sequence starts, so a given seed always gives the same
    // bitmap. Formats wider than 32 bits take a second step per pixel, and that step's value sits
    // below the first's.
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            std::uint64_t value = state >> 3;
            if (f.bitsPerPixel > 32) {
                state = state * 1664525u + 1013904223u;
                value = (value << 32) | state;
            }
            // Indexed formats take the value modulo the table size, so each pixel names an
            // existing entry. Other formats are cut to the mask.
            if (f.isIndexed())
                value %= format.colourTable.size();
            else
                value &= all;
            bitmap.setPixel(x, y, value);
        }
    }
    return bitmap;
}

void fillRectangle(Bitmap& bitmap, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   std::uint64_t value)
{
    // Covers rows y to y + height - 1 and columns x to x + width - 1, with no clipping of its own.
    // A width or height of 0 or less sets nothing.
    for (std::int32_t row = y; row < y + height; ++row)
        for (std::int32_t column = x; column < x + width; ++column)
            bitmap.setPixel(column, row, value);
}

} // namespace tessarine::test
