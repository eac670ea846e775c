#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "graphics/more_formats.h"
#include "graphics/picture.h"
#include "graphics/rgba.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tessarine {
namespace {

// What a reference reader read from each file of tests/fixtures/more-formats:
// its size and a hash of its RGBA pixels, or none where it refuses the file.
struct Expected {
    std::string file;
    bool refused = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t hash = 0;
};

std::vector<Expected> expectedReadings()
{
    std::vector<Expected> all;
    std::ifstream in(TESSARINE_MORE_FORMATS_DIR "/expected.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        Expected e;
        std::string second;
        fields >> e.file >> second;
        if (second == "refused") {
            e.refused = true;
        } else {
            e.width = std::stoi(second);
            fields >> e.height >> std::hex >> e.hash;
        }
        all.push_back(e);
    }
    return all;
}

// FNV-1a over the pixels as red, green, blue, alpha bytes, a transparent pixel as four zeros.
std::uint64_t rgbaHash(const Bitmap& picture)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::int32_t y = 0; y < picture.height(); ++y)
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            const PixelColour c = colourAt(picture, x, y);
            const std::uint8_t bytes[4] = {c.alpha ? c.red : std::uint8_t(0),
                                           c.alpha ? c.green : std::uint8_t(0),
                                           c.alpha ? c.blue : std::uint8_t(0), c.alpha};
            for (const std::uint8_t b : bytes)
                hash = (hash ^ b) * 0x100000001b3ull;
        }
    return hash;
}

// Every GIF, TGA and WebP file decodes to the pixels Pillow reads, or is
// refused with a reason where Pillow or giflib refuses it.
TEST(MoreFormats, EachFileIsReadAsTheReferenceReadsItOrRefused)
{
    const std::vector<Expected> all = expectedReadings();
    ASSERT_EQ(all.size(), 88u);
    for (const Expected& e : all) {
        SCOPED_TRACE(e.file);
        const std::string path = std::string(TESSARINE_MORE_FORMATS_DIR "/") + e.file;
        if (e.refused) {
            try {
                loadSheet(path);
                ADD_FAILURE() << "read, not refused";
            } catch (const LoadError& error) {
                EXPECT_GT(std::string(error.what()).size(), 10u);
            }
            continue;
        }
        const Bitmap sheet = loadSheet(path);
        EXPECT_EQ(sheet.width(), e.width);
        EXPECT_EQ(sheet.height(), e.height);
        EXPECT_TRUE(sheet.format().isPng());
        EXPECT_EQ(rgbaHash(sheet), e.hash);
    }
}

// Each image of an animated GIF, composed, is the picture Pillow composes;
// a disposed image's place is clear, as browsers show it.
TEST(MoreFormats, AnAnimatedGifsImagesAreComposedAsBrowsersShowThem)
{
    std::ifstream in(TESSARINE_MORE_FORMATS_DIR "/expected-gif-frames.txt");
    int files = 0;
    for (std::string line; std::getline(in, line); ++files) {
        std::istringstream fields(line);
        std::string file, second;
        fields >> file >> second;
        SCOPED_TRACE(file);
        const ByteBuffer bytes = readFileBytes(std::string(TESSARINE_MORE_FORMATS_DIR "/") + file);
        if (second == "refused") {
            EXPECT_THROW(readGifFrames(bytes), GifError);
            continue;
        }
        if (second == "either") {
            try {
                EXPECT_GT(readGifFrames(bytes).strip.height(), 0);
            } catch (const GifError&) {
            }
            continue;
        }
        const std::int32_t width = std::stoi(second);
        std::int32_t height = 0;
        fields >> height;
        std::vector<std::uint64_t> expected;
        for (std::string hash; fields >> hash;)
            expected.push_back(std::stoull(hash, nullptr, 16));
        const GifFrames frames = readGifFrames(bytes);
        ASSERT_EQ(frames.width, width);
        ASSERT_EQ(frames.height, height);
        ASSERT_EQ(frames.strip.height(), height * std::int32_t(expected.size()));
        for (std::size_t k = 0; k < expected.size(); ++k) {
            Bitmap frame(width, height, frames.strip.format());
            frame.copyRectangle(frames.strip, 0, std::int32_t(k) * height, width, height, 0, 0);
            EXPECT_EQ(rgbaHash(frame), expected[k]) << "image " << k + 1;
        }
    }
    EXPECT_EQ(files, 34);
    // Disposal to the background clears the image's place.
    const GifFrames disposed = readGifFrames(readFileBytes(TESSARINE_MORE_FORMATS_DIR "/dispose_bgnd.gif"));
    ASSERT_EQ(disposed.strip.height(), disposed.height * 5);
    EXPECT_EQ(colourAt(disposed.strip, 5, disposed.height * 2 + 10).alpha, 0);
}

// A GIF's palette and transparent index stay a palette, so that its frames are palette PNGs.
TEST(MoreFormats, AGifStaysAPaletteWithItsTransparentIndex)
{
    const Bitmap sheet = loadSheet(TESSARINE_MORE_FORMATS_DIR "/transparent.gif");
    EXPECT_EQ(sheet.format(), PixelFormat::png(Samples::palette, 8));
    ASSERT_EQ(sheet.colourTable().size(), 256u);
    EXPECT_EQ(std::count_if(sheet.colourTable().begin(), sheet.colourTable().end(),
                            [](const ColourEntry& c) { return c.alpha == 0; }),
              1);
}

// Cut files and sizes past the limits are refused before anything is allocated for them.
TEST(MoreFormats, CutAndOversizedFilesAreRefusedWithTheirReason)
{
    // A TGA that claims 65535 x 4096 RLE pixels in 30 bytes.
    std::vector<std::uint8_t> tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x10, 24, 0x20};
    tga.insert(tga.end(), {0xFF, 1, 2, 3, 0xFF, 1, 2, 3});
    try {
        readTga(tga);
        FAIL() << "read";
    } catch (const TgaError& e) {
        EXPECT_STREQ(e.what(), "the file ends before its 268431360 pixels");
    }
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
    EXPECT_THROW(readGif(gif), GifError);
    const std::vector<std::uint8_t> webp = {'R', 'I', 'F', 'F', 4,   0,   0,  0,
                                            'W', 'E', 'B', 'P', 'V', 'P', '8'};
    EXPECT_THROW(readWebp(webp), WebpError);
    EXPECT_THROW(readTga(std::vector<std::uint8_t>(10, 0)), TgaError);
}

} // namespace
} // namespace tessarine
