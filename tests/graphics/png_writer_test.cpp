#include "graphics/png.h"
#include "tests/support/bitmaps.h"
#include "tests/support/reference_png.h"

#include <gtest/gtest.h>

namespace tessarine {
namespace {

// Every chunk a sheet may hand its frames, where the pixel layout takes it.
std::shared_ptr<const PngChunks> everyChunk(const PixelFormat& format)
{
    auto chunks = std::make_shared<PngChunks>();
    if (format.samples == Samples::grey || format.samples == Samples::rgb)
        chunks->transparentColour = {{1, 2, 3}};
    chunks->gamma = 45455;
    chunks->chromaticities = {{31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000}};
    chunks->srgbIntent = 1;
    chunks->iccName = "a profile";
    chunks->iccProfile.assign(300, 7);
    chunks->iccProfile[5] = 99;
    chunks->density = PngChunks::Density{2835, 3780, 1};
    return chunks;
}

class PngWriterOfEachFormat : public ::testing::TestWithParam<test::FormatCase> {};

// The files say what libspng's said, chunk by chunk and row by row (the
// deflate streams differ): small and large (several IDAT chunks), with and
// without the kept chunks, at the levels that matter, from one encoder
// reused as a run reuses it.
TEST_P(PngWriterOfEachFormat, WritesTheFilesLibspngWrote)
{
    for (const int level : {0, 1, 6, 9}) {
        PngEncoder encoder(level);
        std::vector<std::uint8_t> file;
        for (const auto& [width, height] : {std::pair{1, 1}, {7, 3}, {64, 64}, {300, 200}}) {
            for (const bool chunks : {false, true}) {
                Bitmap bitmap =
                    test::patternedBitmap(width, height, GetParam(), std::uint32_t(width + level));
                if (chunks)
                    bitmap.setPngChunks(everyChunk(bitmap.format()));
                encoder.encode(bitmap, file);
                EXPECT_EQ(test::unpackedPng(file), test::unpackedPng(test::referencePng(bitmap, level)))
                    << width << " x " << height << " at level " << level << (chunks ? " with chunks" : "");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PngWriterOfEachFormat, ::testing::ValuesIn(test::pngFormats()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace tessarine
