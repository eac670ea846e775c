/*
 * Tests how a pattern's last run of '#' becomes a frame number padded with zeros to the run's
 * length. It also covers the printf-style format that PatternToFormat makes from a pattern, and
 * FrameNames, which parses a pattern once and then gives the name or the bare number for any
 * index.
 */
#include "frame_export/sheet/frame_file_name.h"

#include <gtest/gtest.h>

namespace tessarine {
namespace {

struct NameCase {
    const char* pattern;
    std::uint16_t index;
    const char* name;
};

TEST(FrameFileName, ExpandsTheLastRunOfHashes)
{
    // Longer numbers are never cut ("Frame 100"), and only the last run expands ("a#b#"). 16
    // hashes pad to 16 digits, while 17 give the bare number. '%' and '/' are copied as they
    // stand.
    const NameCase cases[] = {
        {"Frame ##", 1, "Frame 01"},
        {"Frame ##", 10, "Frame 10"},
        {"Frame ##", 100, "Frame 100"},
        {"#", 7, "7"},
        {"img###.bmp", 42, "img042.bmp"},
        {"Frame", 1, "Frame"},
        {"Frame", 100, "Frame"},
        {"", 3, ""},
        {"a#b#", 3, "a#b3"},
        {"#a##", 5, "#a05"},
        {"################", 5, "0000000000000005"},
        {"#################", 5, "5"},
        {"##", 0, "00"},
        {"###", 65535, "65535"},
        {"/out#/f.bmp", 2, "/out2/f.bmp"},
        {"100% ##", 4, "100% 04"},
        {"%s %d %n %%.##", 9, "%s %d %n %%.09"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(FrameFileName(c.pattern, c.index), c.name) << c.pattern << " with " << c.index;
}

TEST(PatternToFormat, ReplacesTheSlotWithAPrecisionDirective)
{
    // A run of n hashes becomes "%.nd", whose precision pads with zeros. Earlier hashes stay
    // literal.
    EXPECT_EQ(PatternToFormat("walk ##"), "walk %.2d");
    EXPECT_EQ(PatternToFormat("#a###b"), "#a%.3db");
    EXPECT_EQ(PatternToFormat("walk"), "walk");
}

TEST(FrameNames, ReusesOneParseForManyNames)
{
    FrameNames names("/tmp/walk ###.bmp");
    EXPECT_TRUE(names.hasNumberSlot());
    // 1234 needs more than three digits and is printed whole.
    EXPECT_EQ(names.name(7), "/tmp/walk 007.bmp");
    EXPECT_EQ(names.name(1234), "/tmp/walk 1234.bmp");
    EXPECT_EQ(names.number(7), "007");
    EXPECT_FALSE(FrameNames("/tmp/walk.bmp").hasNumberSlot());
    EXPECT_EQ(FrameNames("/tmp/walk.bmp").number(7), "");
}

} // namespace
} // namespace tessarine
