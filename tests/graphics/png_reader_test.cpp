#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "graphics/picture.h"
#include "graphics/png.h"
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

void put32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

Bytes chunk(const char* type, const Bytes& data)
{
    Bytes out;
    put32(out, std::uint32_t(data.size()));
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(type[i]));
    for (std::uint8_t byte : data)
        out.push_back(byte);
    const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + 4, uInt(4 + data.size()));
    put32(out, std::uint32_t(crc));
    return out;
}

Bytes ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType)
{
    Bytes data;
    put32(data, width);
    put32(data, height);
    for (std::uint8_t field : {depth, colourType, std::uint8_t(0), std::uint8_t(0), std::uint8_t(0)})
        data.push_back(field);
    return chunk("IHDR", data);
}

Bytes palette(int entries)
{
    Bytes data;
    for (int i = 0; i < entries; ++i)
        for (int channel : {i * 40, 255 - i, i})
            data.push_back(std::uint8_t(channel));
    return chunk("PLTE", data);
}

// The image data of unfiltered rows.
Bytes idat(const std::vector<Bytes>& rows)
{
    Bytes raw;
    for (const Bytes& row : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    uLongf size = compressBound(uLong(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    return chunk("IDAT", packed);
}

Bytes pngOf(const std::vector<Bytes>& chunks)
{
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& c : chunks)
        file.insert(file.end(), c.begin(), c.end());
    const Bytes end = chunk("IEND", {});
    file.insert(file.end(), end.begin(), end.end());
    return file;
}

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

} // namespace
} // namespace tessarine
