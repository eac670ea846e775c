#include "graphics/byte_buffer.h"
#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "graphics/picture.h"
#include "graphics/png.h"
#include "tests/support/png_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tessarine {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::chunk;
using test::idat;
using test::ihdr;
using test::palette;
using test::pngOf;
using test::put32;

std::string refusal(const Bytes& file)
{
    try {
        readPng(file);
    } catch (const PngError& e) {
        return e.what();
    }
    return "decoded";
}

// Files that libpng and Pillow read, though they stretch the rules: read as they read them.
TEST(ReadPng, ReadsWhatLibpngReads)
{
    // An RGB image whose suggested palette, which no pixel uses, has 257 entries.
    const Bitmap rgb = readPng(pngOf({ihdr(2, 1, 8, 2), palette(257), idat({{1, 2, 3, 4, 5, 6}})}));
    EXPECT_EQ(rgb.format(), PixelFormat::png(Samples::rgb, 8));
    EXPECT_EQ(rgb.pixel(1, 0), 0x060504u);
    // A 1-bit palette image with 3 entries: the third, which no pixel can use, is dropped.
    const Bitmap oneBit = readPng(pngOf({ihdr(3, 1, 1, 3), palette(3), idat({{0b01000000}})}));
    ASSERT_EQ(oneBit.colourTable().size(), 2u);
    EXPECT_EQ(oneBit.colourTable()[1], (ColourEntry{1, 254, 40}));
    EXPECT_EQ(oneBit.pixel(1, 0), 1u);
}

TEST(ReadPng, RefusalsSayWhatIsWrong)
{
    const Bytes cgbi = chunk("CgBI", {0x50, 0, 0x20, 2});
    const struct {
        Bytes file;
        std::string message;
    } cases[] = {
        {pngOf({ihdr(2, 1, 8, 3), palette(257), idat({{0, 1}})}),
         "the palette has 771 bytes; a palette is 1 to 256 entries of 3 bytes"},
        {pngOf({ihdr(65536, 65536, 8, 0), idat({{0}})}),
         "the image is 65536 x 65536 pixels; a side may be at most 65535"},
        {pngOf({cgbi, ihdr(1, 1, 8, 6), idat({{0, 0, 0, 0}})}),
         "the file is an Apple-optimised PNG (CgBI) as iOS app bundles hold them, which only Apple's tools "
         "read; convert it back to a standard PNG first"},
        {pngOf({ihdr(2, 1, 1, 3), palette(1), idat({{0b01000000}})}),
         "the pixel at (1, 0) uses colour 1, beyond the palette of 1 entry"},
        {pngOf({ihdr(3, 1, 4, 3), palette(3), idat({{0x01, 0x50}})}),
         "the pixel at (2, 0) uses colour 5, beyond the palette of 3 entries"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.file), c.message);
}

TEST(LoadSheet, NamesAPngSignatureThatATextTransferDamaged)
{
    Bytes file = pngOf({ihdr(1, 1, 8, 0), idat({{7}})});
    file.erase(file.begin() + 4); // "\r\n" became "\n"
    const test::TempDir dir;
    const std::string path = (dir.path() / "sheet.png").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    try {
        loadSheet(path);
        FAIL() << "decoded";
    } catch (const LoadError& e) {
        EXPECT_STREQ(e.what(), "the PNG signature is damaged, as a transfer in text mode leaves it; copy the "
                               "file again in binary mode");
    }
}

// Frames keep only colour chunks that a strict reader takes: chromaticities
// in range, and one of sRGB and iCCP (the first), never both.
TEST(ReadPng, KeepsOnlyValidColourChunks)
{
    const auto chrm = [](std::uint32_t whiteX) {
        Bytes data;
        for (std::uint32_t v : {whiteX, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u})
            put32(data, v);
        return chunk("cHRM", data);
    };
    const Bytes row = {9};
    EXPECT_TRUE(readPng(pngOf({ihdr(1, 1, 8, 0), chrm(31270), idat({row})})).pngChunks()->chromaticities);
    EXPECT_FALSE(readPng(pngOf({ihdr(1, 1, 8, 0), chrm(131270), idat({row})})).pngChunks()->chromaticities);

    const Bytes icc = [] {
        const Bytes raw(132, 0);
        uLongf size = compressBound(uLong(raw.size()));
        Bytes data = {'p', 0, 0};
        Bytes packed(size);
        compress(packed.data(), &size, raw.data(), uLong(raw.size()));
        data.insert(data.end(), packed.begin(), packed.begin() + std::ptrdiff_t(size));
        return chunk("iCCP", data);
    }();
    const Bytes srgb = chunk("sRGB", {0});
    const auto srgbFirst = readPng(pngOf({ihdr(1, 1, 8, 0), srgb, icc, idat({row})})).pngChunks();
    EXPECT_TRUE(srgbFirst->srgbIntent);
    EXPECT_FALSE(srgbFirst->iccName);
    const auto iccFirst = readPng(pngOf({ihdr(1, 1, 8, 0), icc, srgb, idat({row})})).pngChunks();
    EXPECT_FALSE(iccFirst->srgbIntent);
    EXPECT_TRUE(iccFirst->iccName);
}

// Rows of every bitmap lie strideFor apart, padded with zeros, as the BMP
// writer and the frame copy rely on, whatever file they came from.
TEST(ReadPng, RowsAreBmpStridesApart)
{
    const Bitmap rgb =
        readPng(pngOf({ihdr(3, 2, 8, 2), idat({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}})}));
    ASSERT_EQ(rgb.stride(), 12u);
    EXPECT_EQ(rgb.row(1) - rgb.row(0), 12);
    EXPECT_EQ(rgb.pixel(2, 1), 0x010203u);
    EXPECT_EQ(std::vector<std::uint8_t>(rgb.row(0) + 9, rgb.row(0) + 12), std::vector<std::uint8_t>(3, 0));
}

ByteBuffer bufferOf(const Bytes& file)
{
    ByteBuffer buffer(file.size());
    std::memcpy(buffer.data(), file.data(), file.size());
    return buffer;
}

// Rows of 8 grey pixels, each row its number; one of the rows' filter byte
// may be damaged, and one of a palette image's pixels may be past its palette.
Bytes greyRows(int rows, std::size_t badFilterRow = ~std::size_t(0))
{
    std::vector<Bytes> data;
    for (int r = 0; r < rows; ++r)
        data.push_back(Bytes(8, std::uint8_t(r)));
    return pngOf({ihdr(8, std::uint32_t(rows), 8, 0), idat(data, badFilterRow)});
}

// Decoded a band at a time, the sheet is readPng's, row for row, with its
// chunks; the rows before a fault are given out, and the fault is the one
// readPng refuses the file for.
TEST(PngRowsDecoding, GivesReadPngsRowsAndItsFaultAfterTheRowsBeforeIt)
{
    std::vector<Bytes> paletteRows(100, Bytes{0, 1, 2, 1});
    paletteRows[70][3] = 7;
    const struct {
        const char* name;
        Bytes file;
        std::int32_t fineRows; // rows known good before the fault
        std::string fault;
        bool numberedRows; // each row's pixels its number; else the palette rows
    } cases[] = {
        {"whole", greyRows(200), 200, "", true},
        {"a row's filter damaged", greyRows(200, 120), 112,
         "the PNG data is damaged: invalid scanline filter", true},
        {"a pixel past the palette", pngOf({ihdr(4, 100, 8, 3), palette(4), idat(paletteRows)}), 64,
         "the pixel at (3, 70) uses colour 7, beyond the palette of 4 entries", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<PngRowsDecoding> decoding = PngRowsDecoding::start(bufferOf(c.file));
        ASSERT_NE(decoding, nullptr);
        const Bitmap& sheet = decoding->sheet();
        decoding->waitForRows(c.fineRows);
        if (c.fault.empty()) {
            decoding->finish();
            const Bitmap whole = readPng(c.file);
            ASSERT_EQ(sheet.format(), whole.format());
            for (std::int32_t y = 0; y < whole.height(); ++y)
                ASSERT_EQ(std::memcmp(sheet.row(y), whole.row(y), whole.stride()), 0) << y;
            continue;
        }
        EXPECT_EQ(refusal(c.file), c.fault);
        for (std::int32_t y = 0; y < c.fineRows; ++y)
            EXPECT_EQ(sheet.pixel(1, y), c.numberedRows ? std::uint64_t(y) : 1u) << y;
        try {
            decoding->waitForRows(sheet.height());
            ADD_FAILURE() << "the fault was not met";
        } catch (const PngError& e) {
            EXPECT_EQ(std::string(e.what()), c.fault);
        }
        EXPECT_THROW(decoding->finish(), PngError);
    }
}

// A file that a fault could stop late in a chunk after the rows, or whose
// rows come whole only at the last pass, is left to readPng, which refuses a
// damaged file before anything is written.
TEST(PngRowsDecoding, LeavesToReadPngWhatItMustReadWhole)
{
    const Bytes good = greyRows(20);
    Bytes interlaced = good;
    interlaced[8 + 8 + 12] = 1; // IHDR's interlace method
    const uLong crc = crc32(crc32(0, nullptr, 0), interlaced.data() + 12, 17);
    for (int k = 0; k < 4; ++k)
        interlaced[8 + 8 + 13 + std::size_t(k)] = std::uint8_t(crc >> (24 - 8 * k));
    Bytes badChecksum = good;
    badChecksum[good.size() - 20] ^= 1;             // in the image data
    const Bytes cut(good.begin(), good.end() - 12); // no IEND
    EXPECT_NE(PngRowsDecoding::start(bufferOf(good)), nullptr);
    for (const Bytes& file : {interlaced, badChecksum, cut})
        EXPECT_EQ(PngRowsDecoding::start(bufferOf(file)), nullptr);
}

} // namespace
} // namespace tessarine
