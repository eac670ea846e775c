/*
 * Checks that encodeBmp, writeBmp and readBmp agree with one another for every pixel format in
 * test::allFormats(). Each format's 13 x 5 patterned bitmap is encoded, and its header fields are
 * compared with a table of values worked out by hand. The encoded bytes are read back pixel by
 * pixel, and writing to a real file descriptor must give the same bytes. Last, every bmpsuite file
 * that readBmp accepts must survive being encoded and read again.
 */
#include "graphics/bmp.h"
#include "graphics/file_bytes.h"
#include "tests/support/bitmaps.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>

namespace tessarine {
namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The top byte is widened to 32 bits before its shift, because after promotion to int a set
    // top bit shifted left by 24 would overflow.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

class RoundTrip : public testing::TestWithParam<test::FormatCase> {};

TEST_P(RoundTrip, WrittenFileReadsBackIdentical)
{
    const test::FormatCase& format = GetParam();
    const Bitmap bitmap = test::patternedBitmap(13, 5, format);
    const std::vector<std::uint8_t> file = encodeBmp(bitmap);
    const Bitmap back = readBmp(file);

    const bool twoBit = format.format.bitsPerPixel == 2;
    // The encoder has no 2-bit form, so a 2-bit bitmap comes back as a 4-bit indexed one with the
    // same indices and table.
    EXPECT_EQ(back.format(), twoBit ? PixelFormat::indexed(4) : format.format);
    EXPECT_EQ(back.colourTable(), format.colourTable);
    ASSERT_EQ(back.width(), 13);
    ASSERT_EQ(back.height(), 5);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 13; ++x)
            ASSERT_EQ(back.pixel(x, y), bitmap.pixel(x, y)) << "at (" << x << ", " << y << ")";
}

// The header fields of a 13 x 5 file of each format, worked out by hand.
struct Header {
    std::uint32_t headerSize, pixelOffset, bitCount, compression, imageSize, colours, fileSize;
};

// For example, indexed1 has 13 one-bit pixels, which is 2 bytes padded to 4 per row, so 5 rows
// make 20 bytes. The pixel offset is 14 + 40 + 2 entries × 4 = 62, and the file size is 62 + 20 =
// 82. For bgr24, a row is 39 bytes padded to 40, which gives 200 bytes and a file size of 54 + 200
// = 254.
const std::map<std::string, Header> expectedHeaders = {
    {"indexed1", {40, 62, 1, 0, 20, 2, 82}},
    {"indexed2", {40, 70, 4, 0, 40, 4, 110}}, // written as 4-bit
    {"indexed4", {40, 102, 4, 0, 40, 12, 142}},
    {"indexed8", {40, 1078, 8, 0, 80, 256, 1158}},
    {"indexed8short", {40, 82, 8, 0, 80, 7, 162}},
    {"rgb555", {40, 54, 16, 0, 140, 0, 194}},
    {"rgb565", {40, 66, 16, 3, 140, 0, 206}},     // masks after the header
    {"argb4444", {124, 138, 16, 3, 140, 0, 278}}, // masks in the V5 header
    {"bgr24", {40, 54, 24, 0, 200, 0, 254}},
    {"xrgb32", {40, 54, 32, 0, 260, 0, 314}},
    {"rgb101010", {40, 66, 32, 3, 260, 0, 326}},
    {"argb32", {124, 138, 32, 3, 260, 0, 398}},
};

TEST_P(RoundTrip, HeaderFieldsDescribeTheFile)
{
    const test::FormatCase& format = GetParam();
    const std::vector<std::uint8_t> file = encodeBmp(test::patternedBitmap(13, 5, format));
    // The map's at() throws for a format name that has no entry, so a new format in allFormats()
    // needs a row here.
    const Header& h = expectedHeaders.at(format.name);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32(file, 2), h.fileSize);
    EXPECT_EQ(file.size(), h.fileSize);
    EXPECT_EQ(u32(file, 10), h.pixelOffset);
    EXPECT_EQ(u32(file, 14), h.headerSize);
    EXPECT_EQ(u32(file, 18), 13u);
    EXPECT_EQ(u32(file, 22), 5u); // positive: rows run bottom-up
    EXPECT_EQ(u16(file, 26), 1);
    EXPECT_EQ(u16(file, 28), h.bitCount);
    EXPECT_EQ(u32(file, 30), h.compression);
    EXPECT_EQ(u32(file, 34), h.imageSize);
    EXPECT_EQ(u32(file, 46), h.colours);
    // Compression 3 carries bit masks. With a 40-byte header they follow it at 14 + 40 = 54; with
    // a V5 header they sit inside it at the same place.
    if (h.compression == 3) {
        EXPECT_EQ(u32(file, 54), format.format.redMask);
        EXPECT_EQ(u32(file, 58), format.format.greenMask);
        EXPECT_EQ(u32(file, 62), format.format.blueMask);
    }
    // Only the 124-byte header has an alpha mask, which comes after the red, green and blue masks
    // at 54 + 12.
    if (h.headerSize == 124) {
        EXPECT_EQ(u32(file, 66), format.format.alphaMask);
    }
}

TEST_P(RoundTrip, WritingToAFileGivesTheEncodedBytes)
{
    const Bitmap bitmap = test::patternedBitmap(300, 70, GetParam());
    const test::TempDir dir;
    const std::string path = (dir / "out.bmp").string();
    // O_TRUNC empties any earlier out.bmp, so the file holds only what writeBmp puts there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    writeBmp(bitmap, fd);
    ::close(fd);
    const ByteBuffer written = readFileBytes(path);
    EXPECT_EQ(std::vector<std::uint8_t>(written.data(), written.data() + written.size()), encodeBmp(bitmap));
}

// Each case's name becomes its test-name suffix, which is also the key into expectedHeaders.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, testing::ValuesIn(test::allFormats()),
                         [](const auto& info) { return info.param.name; });

// Every suite file the reader decodes is written out and read back unchanged.
TEST(RoundTripSuite, DecodedSuiteFilesSurviveAWrite)
{
    int decoded = 0;
    for (const char* folder : {"g", "q"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(TESSARINE_BMPSUITE_DIR) + "/" + folder)) {
            Bitmap bitmap;
            try {
                // Files that readBmp refuses are skipped. Only pictures the reader accepts must
                // round-trip.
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
    // This keeps the test from passing with nothing checked when the suite folders are missing or
    // empty.
    EXPECT_GT(decoded, 50);
}

} // namespace
} // namespace tessarine
