#include "graphics/bmp.h"
#include "graphics/file_bytes.h"
#include "tests/support/bitmaps.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace tessarine {
namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) { return std::uint16_t(b[at] | (b[at + 1] << 8)); }

class RoundTrip : public testing::TestWithParam<test::FormatCase> {};

TEST_P(RoundTrip, WrittenFileReadsBackIdentical)
{
    const test::FormatCase& format = GetParam();
    const Bitmap bitmap = test::patternedBitmap(13, 5, format);
    const std::vector<std::uint8_t> file = encodeBmp(bitmap);
    const Bitmap back = readBmp(file);

    const bool twoBit = format.format.bitsPerPixel == 2;
    EXPECT_EQ(back.format(), twoBit ? PixelFormat::indexed(4) : format.format);
    EXPECT_EQ(back.colourTable(), format.colourTable);
    ASSERT_EQ(back.width(), 13);
    ASSERT_EQ(back.height(), 5);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 13; ++x)
            ASSERT_EQ(back.pixel(x, y), bitmap.pixel(x, y)) << "at (" << x << ", " << y << ")";
}

TEST_P(RoundTrip, HeaderFieldsDescribeTheFile)
{
    const test::FormatCase& format = GetParam();
    const Bitmap bitmap = test::patternedBitmap(13, 5, format);
    const std::vector<std::uint8_t> file = encodeBmp(bitmap);
    const PixelFormat& f = format.format;
    const int writtenBits = f.bitsPerPixel == 2 ? 4 : f.bitsPerPixel;
    const std::uint32_t stride = (13 * writtenBits + 31) / 32 * 4;
    const bool masks = (f.bitsPerPixel == 16 && f != PixelFormat::rgb555()) ||
                       (f.bitsPerPixel == 32 && f != PixelFormat::xrgb32());
    const std::uint32_t headerSize = f.hasAlpha() ? 124 : 40;
    const std::uint32_t offset = 14 + headerSize + (masks && !f.hasAlpha() ? 12 : 0) +
                                 4 * std::uint32_t(format.colourTable.size());

    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32(file, 2), file.size());
    EXPECT_EQ(u32(file, 10), offset);
    EXPECT_EQ(u32(file, 14), headerSize);
    EXPECT_EQ(u32(file, 18), 13u);
    EXPECT_EQ(u32(file, 22), 5u); // positive: rows run bottom-up
    EXPECT_EQ(u16(file, 26), 1);
    EXPECT_EQ(u16(file, 28), writtenBits);
    EXPECT_EQ(u32(file, 30), masks ? 3u : 0u);
    EXPECT_EQ(u32(file, 34), stride * 5);
    EXPECT_EQ(u32(file, 46), format.colourTable.size());
    EXPECT_EQ(file.size(), offset + stride * 5);
    if (masks) {
        EXPECT_EQ(u32(file, 54), f.redMask);
        EXPECT_EQ(u32(file, 58), f.greenMask);
        EXPECT_EQ(u32(file, 62), f.blueMask);
    }
    if (f.hasAlpha()) {
        EXPECT_EQ(u32(file, 66), f.alphaMask);
    }
}

TEST_P(RoundTrip, WritingToAFileGivesTheEncodedBytes)
{
    const Bitmap bitmap = test::patternedBitmap(300, 70, GetParam());
    const test::TempDir dir;
    const std::string path = (dir / "out.bmp").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    writeBmp(bitmap, fd);
    ::close(fd);
    const ByteBuffer written = readFileBytes(path);
    EXPECT_EQ(std::vector<std::uint8_t>(written.data(), written.data() + written.size()), encodeBmp(bitmap));
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, testing::ValuesIn(test::allFormats()),
                         [](const auto& info) { return info.param.name; });

// Every suite file the reader decodes is written out and read back unchanged.
TEST(RoundTripSuite, DecodedSuiteFilesSurviveAWrite)
{
    int decoded = 0;
    for (const char* folder : {"g", "q"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(TESSARINE_BMPSUITE_DIR) + "/" + folder)) {
            Bitmap bitmap;
            try {
                bitmap = readBmp(readFileBytes(entry.path().string()));
            } catch (const std::exception&) {
                continue;
            }
            ++decoded;
            if (bitmap.format().bitsPerPixel == 2)
                continue; // widened to 4 bits, checked above
            EXPECT_EQ(readBmp(encodeBmp(bitmap)), bitmap) << entry.path();
        }
    }
    EXPECT_GT(decoded, 50);
}

} // namespace
} // namespace tessarine
