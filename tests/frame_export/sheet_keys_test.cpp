/*
 * Checks SheetKeys, which gives each pixel of a sheet a key so that two pixels share a key exactly
 * when they show one colour, and which finds the key a given RGB colour has. Each case builds a
 * tiny bitmap of raw pixel values, then compares what read (a whole row), at (one pixel) and keyOf
 * return. The tables pin down what counts as colour. Padding bytes do not count, and neither does
 * the level of any alpha above 0. Pixels with alpha 0 all match one another. 16-bit samples that
 * differ only in their low byte share a key.
 */
#include "frame_export/sheet/sheet_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tessarine {
namespace {

// Two pixels of a sheet, and whether they get one key: the same colour.
struct KeyCase {
    const char* name;
    PixelFormat format;
    std::vector<ColourEntry> table;
    std::uint64_t first, second;
    bool sameKey;
};

TEST(SheetKeys, TwoPixelsShareAKeyExactlyWhenTheyAreOneColour)
{
    const PixelFormat argb = PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    // Entries 0 and 1 are one colour; entry 2 is a step away in one field.
    const std::vector<ColourEntry> twins = {{10, 20, 30}, {10, 20, 30}, {11, 20, 30}};
    std::vector<ColourEntry> clear = twins;
    // Entries 0 and 2 differ in colour, but both have alpha 0, so they share a key. Entry 1 keeps
    // entry 0's colour but stays opaque.
    clear[0].alpha = clear[2].alpha = 0;
    std::vector<ColourEntry> half = twins;
    half[0].alpha = 128;
    // Take 0x3412'7856'BC9A: its bytes are 9A BC 56 78 12 34, so red is 0x9ABC. Changing BC to BD
    // moves red by 1 of 65535 and keeps the key; changing 9A to 9B moves it by 256 and gives a new
    // key.
    const KeyCase cases[] = {
        {"24-bit, one colour", PixelFormat::bgr24(), {}, 0x102030, 0x102030, true},
        {"24-bit, blue apart", PixelFormat::bgr24(), {}, 0x102030, 0x102031, false},
        {"24-bit, green apart", PixelFormat::bgr24(), {}, 0x102030, 0x102130, false},
        {"24-bit, red apart", PixelFormat::bgr24(), {}, 0x102030, 0x112030, false},
        {"32-bit BI_RGB, the unused byte apart", PixelFormat::xrgb32(), {}, 0x00102030, 0xFF102030, true},
        {"alpha, both transparent, colours apart", argb, {}, 0x00102030, 0x00FFFFFF, true},
        {"alpha, one transparent", argb, {}, 0x00102030, 0xFF102030, false},
        {"alpha, opaque, blue apart", argb, {}, 0xFF102030, 0xFF102031, false},
        {"alpha, half and whole, one colour", argb, {}, 0x80102030, 0xFF102030, true},
        {"alpha, a step above transparent", argb, {}, 0x01000000, 0x00000000, false},
        {"palette, two entries of one colour", PixelFormat::indexed(8), twins, 0, 1, true},
        {"palette, entries a step apart", PixelFormat::indexed(8), twins, 1, 2, false},
        {"PNG palette, both entries clear", PixelFormat::png(Samples::palette, 8), clear, 0, 2, true},
        {"PNG palette, one entry clear", PixelFormat::png(Samples::palette, 8), clear, 0, 1, false},
        {"PNG palette, half and whole, one colour", PixelFormat::png(Samples::palette, 8), half, 0, 1, true},
        {"16-bit RGBA, alpha 1 of 65535 and 0",
         PixelFormat::png(Samples::rgba, 16),
         {},
         0x0100'0000'0000'0000,
         0,
         false},
        // Samples are big-endian in the pixel's bytes: red's high byte first, its low byte second.
        {"16-bit RGB, a 65536th apart",
         PixelFormat::png(Samples::rgb, 16),
         {},
         0x3412'7856'BC9A,
         0x3412'7856'BD9A,
         true},
        {"16-bit RGB, a 256th apart",
         PixelFormat::png(Samples::rgb, 16),
         {},
         0x3412'7856'BC9A,
         0x3412'7856'BC9B,
         false},
    };
    for (const KeyCase& c : cases) {
        // Two pixels side by side on a 2 x 1 sheet. The table is the palette for the indexed
        // layouts and is empty otherwise.
        Bitmap sheet(2, 1, c.format, c.table);
        sheet.setPixel(0, 0, c.first);
        sheet.setPixel(1, 0, c.second);
        const SheetKeys keys(sheet);
        std::vector<SheetKeys::Key> row(2);
        // read fills row 0 into a buffer as wide as the sheet (2 keys here); at must then agree
        // with it pixel by pixel.
        keys.read(0, row.data());
        EXPECT_EQ(row[0] == row[1], c.sameKey) << c.name;
        EXPECT_EQ(keys.at(0, 0), row[0]) << c.name;
        EXPECT_EQ(keys.at(1, 0), row[1]) << c.name;
    }
}

// A colour given, as for empty cells or the sprites' background, and whether
// a pixel is of it.
struct GivenCase {
    const char* name;
    PixelFormat format;
    std::vector<ColourEntry> table;
    std::uint64_t pixel;
    Rgb colour;
    bool isIt;
};

TEST(SheetKeys, AColourGivenIsThePixelsOfThatColour)
{
    const PixelFormat argb = PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    // Each entry is the colour {10, 20, 30} that the cases ask for, its fields running the other
    // way round to Rgb's. Entry 0 is then made fully transparent.
    std::vector<ColourEntry> table = {{30, 20, 10}, {30, 20, 10}};
    table[0].alpha = 0;
    const Rgb colour{10, 20, 30};
    // In the 5-5-5 case, 10, 20 and 30 scaled by 31/255 are 1.2, 2.4 and 3.6, which round to the
    // 1, 2 and 4 in the pixel. At 2 bits, grey's steps are 0, 85, 170 and 255, so 85 is step 1.
    const GivenCase cases[] = {
        {"24-bit", PixelFormat::bgr24(), {}, 0x0A141E, colour, true},
        {"24-bit, blue apart", PixelFormat::bgr24(), {}, 0x0A141F, colour, false},
        {"5-5-5, scaled to its bits", PixelFormat::rgb555(), {}, (1 << 10) | (2 << 5) | 4, colour, true},
        {"32-bit BI_RGB, the unused byte set", PixelFormat::xrgb32(), {}, 0xFF0A141E, colour, true},
        {"alpha, half transparent", argb, {}, 0x800A141E, colour, true},
        {"alpha, transparent", argb, {}, 0x000A141E, colour, false},
        {"palette, the opaque entry of it", PixelFormat::png(Samples::palette, 8), table, 1, colour, true},
        {"palette, a clear entry of it", PixelFormat::png(Samples::palette, 8), table, 0, colour, false},
        {"grey, a grey colour", PixelFormat::png(Samples::grey, 8), {}, 0x80, {128, 128, 128}, true},
        {"grey, a colour no grey pixel has",
         PixelFormat::png(Samples::grey, 8),
         {},
         0x80,
         {128, 128, 129},
         false},
        {"grey of 2 bits, the nearest step", PixelFormat::png(Samples::grey, 2), {}, 1, {85, 85, 85}, true},
        // 8-bit v is v x 257 at 16 bits.
        {"16-bit RGB", PixelFormat::png(Samples::rgb, 16), {}, 0x1E1E'1414'0A0A, colour, true},
    };
    for (const GivenCase& c : cases) {
        // A 1 x 1 sheet, so the only pixel is the one keyOf's answer is compared with.
        Bitmap sheet(1, 1, c.format, c.table);
        sheet.setPixel(0, 0, c.pixel);
        const SheetKeys keys(sheet);
        const std::optional<SheetKeys::Key> key = keys.keyOf(c.colour);
        // An empty optional from keyOf compares unequal to any key, so a colour with no key counts
        // as not this pixel's colour.
        EXPECT_EQ(key == keys.at(0, 0), c.isIt) << c.name;
    }
}

} // namespace
} // namespace tessarine
