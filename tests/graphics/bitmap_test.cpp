#include "graphics/bitmap.h"
#include "graphics/byte_reader.h"
#include "graphics/error.h"
#include "tests/support/bitmaps.h"

#include <gtest/gtest.h>

namespace tessarine {
namespace {

struct Window {
    std::int32_t sourceWidth, sourceHeight, frameWidth, frameHeight, x, y;
};

class CopyFrom : public testing::TestWithParam<std::tuple<test::FormatCase, Window>> {};

// Every pixel of the frame is its source pixel where that exists and white
// elsewhere, and the bytes after the last pixel of each row stay zero.
TEST_P(CopyFrom, CopiesExistingPixelsAndWhitensTheRest)
{
    const auto& [format, w] = GetParam();
    const Bitmap source = test::patternedBitmap(w.sourceWidth, w.sourceHeight, format);
    Bitmap frame = test::patternedBitmap(w.frameWidth, w.frameHeight, format, 99); // stale content
    frame.copyFrom(source, w.x, w.y);
    const std::uint32_t white = frame.whiteValue();
    for (std::int32_t y = 0; y < w.frameHeight; ++y) {
        for (std::int32_t x = 0; x < w.frameWidth; ++x) {
            const bool inside = w.x + x < w.sourceWidth && w.y + y < w.sourceHeight;
            const std::uint32_t expected = inside ? source.pixel(w.x + x, w.y + y) : white;
            ASSERT_EQ(frame.pixel(x, y), expected) << "at (" << x << ", " << y << ")";
        }
        const std::size_t bits = std::size_t(w.frameWidth) * format.format.bitsPerPixel;
        const std::uint8_t* row = frame.row(y);
        if (bits % 8 != 0) {
            ASSERT_EQ(row[bits / 8] & (0xFF >> (bits % 8)), 0) << "unused bits of row " << y;
        }
        for (std::size_t i = frame.rowBytes(); i < frame.stride(); ++i)
            ASSERT_EQ(row[i], 0) << "padding of row " << y;
    }
}

const Window windows[] = {
    {13, 7, 5, 3, 0, 0},  // inside, aligned
    {13, 7, 5, 3, 3, 2},  // inside, not byte-aligned for small pixels
    {13, 7, 5, 3, 1, 4},  // past the bottom edge
    {13, 7, 5, 3, 11, 1}, // past the right edge, unaligned
    {13, 7, 5, 3, 12, 6}, // one source pixel
    {13, 7, 13, 7, 0, 0}, // the whole source
    {13, 7, 20, 9, 0, 0}, // larger than the source
    {40, 3, 17, 2, 7, 1}, // several bytes per row, shifted
};

INSTANTIATE_TEST_SUITE_P(Formats, CopyFrom,
                         testing::Combine(testing::ValuesIn(test::allFormats()), testing::ValuesIn(windows)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" + std::to_string(info.index);
                         });

TEST(WhiteValue, IsTheNearestColourOrAllColourBitsWithoutAlpha)
{
    const std::vector<ColourEntry> table = {{0, 0, 0}, {250, 240, 245}, {255, 0, 255}};
    EXPECT_EQ(Bitmap(1, 1, PixelFormat::indexed(8), table).whiteValue(), 1u);
    EXPECT_EQ(Bitmap(1, 1, PixelFormat::bgr24()).whiteValue(), 0xFFFFFFu);
    EXPECT_EQ(Bitmap(1, 1, PixelFormat::rgb555()).whiteValue(), 0x7FFFu);
    EXPECT_EQ(Bitmap(1, 1, PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)).whiteValue(),
              0x00FFFFFFu);
}

// Every read is checked, whatever order the reader's calls come in.
TEST(ByteReader, NoReadPassesTheEnd)
{
    const std::uint8_t bytes[] = {1, 2, 3};
    const ByteReader in(bytes);
    EXPECT_EQ(in.u16(1), 0x0302);
    EXPECT_THROW(in.u32(0), BmpError);
    EXPECT_THROW(in.u16(2), BmpError);
    EXPECT_THROW(in.u8(3), BmpError);
}

} // namespace
} // namespace tessarine
