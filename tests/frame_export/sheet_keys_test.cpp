#include "frame_export/sheet/sheet_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tessarine {
namespace {

// Two pixels of a sheet, and whether they get one key: the same look.
struct KeyCase {
    const char* name;
    PixelFormat format;
    std::vector<ColourEntry> table;
    std::uint64_t first, second;
    bool sameKey;
};

TEST(SheetKeys, TwoPixelsShareAKeyExactlyWhenTheyLookTheSame)
{
    const PixelFormat argb = PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    const std::vector<ColourEntry> twins = {{10, 20, 30}, {10, 20, 30}, {11, 20, 30}};
    std::vector<ColourEntry> clear = twins;
    clear[0].alpha = clear[2].alpha = 0;
    const KeyCase cases[] = {
        {"24-bit, one colour", PixelFormat::bgr24(), {}, 0x102030, 0x102030, true},
        {"24-bit, blue apart", PixelFormat::bgr24(), {}, 0x102030, 0x102031, false},
        {"24-bit, green apart", PixelFormat::bgr24(), {}, 0x102030, 0x102130, false},
        {"24-bit, red apart", PixelFormat::bgr24(), {}, 0x102030, 0x112030, false},
        {"32-bit BI_RGB, the unused byte apart", PixelFormat::xrgb32(), {}, 0x00102030, 0xFF102030, true},
        {"alpha, both transparent, colours apart", argb, {}, 0x00102030, 0x00FFFFFF, true},
        {"alpha, one transparent", argb, {}, 0x00102030, 0xFF102030, false},
        {"alpha, opaque, blue apart", argb, {}, 0xFF102030, 0xFF102031, false},
        {"alpha, half and whole, one colour", argb, {}, 0x80102030, 0xFF102030, false},
        {"palette, two entries of one colour", PixelFormat::indexed(8), twins, 0, 1, true},
        {"palette, entries a step apart", PixelFormat::indexed(8), twins, 1, 2, false},
        {"PNG palette, both entries clear", PixelFormat::png(Samples::palette, 8), clear, 0, 2, true},
        {"PNG palette, one entry clear", PixelFormat::png(Samples::palette, 8), clear, 0, 1, false},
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
        Bitmap sheet(2, 1, c.format, c.table);
        sheet.setPixel(0, 0, c.first);
        sheet.setPixel(1, 0, c.second);
        const SheetKeys keys(sheet);
        std::vector<SheetKeys::Key> row(2);
        keys.read(0, row.data());
        EXPECT_EQ(row[0] == row[1], c.sameKey) << c.name;
        EXPECT_EQ(keys.at(0, 0), row[0]) << c.name;
        EXPECT_EQ(keys.at(1, 0), row[1]) << c.name;
    }
}

} // namespace
} // namespace tessarine
