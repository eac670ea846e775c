/*
 * Runs each .png file in two folders through the PNG reader as parameterised tests. A suite file
 * whose name starts with 'x' must be refused. Every other suite file must decode to the same size
 * and RGBA pixels as test::readPng gives, and must survive an encode-and-decode round trip with
 * its kept chunks intact. A crasher file must either decode and re-encode to a non-empty file or
 * be refused with a reason. filesIn lists each folder when the suites are instantiated, and
 * testName turns each file name into a legal test name.
 */
#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "graphics/png.h"
#include "graphics/rgba.h"
#include "tests/support/png_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tessarine {
namespace {

namespace fs = std::filesystem;

// Collects only the file names of the folder's .png entries, not their paths. The names are
// sorted, so the tests come in a stable order whatever order the directory iterator yields. The
// extension comparison is case-sensitive, so a file ending in ".PNG" is not listed.
std::vector<std::string> filesIn(const char* folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// gtest test names may hold only letters and digits with underscores, so every other character
// becomes '_'; for example, "a-b.png" gives "a_b_png".
std::string testName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Every suite image: those named "x..." are broken on purpose and refused with
// a reason; every other one decodes to what libpng gives, pixel for pixel, and
// survives being written again.
class PngSuite : public testing::TestWithParam<std::string> {};

TEST_P(PngSuite, DecodesAsLibpngDoesOrIsRefused)
{
    const std::string path = std::string(TESSARINE_PNGSUITE_DIR "/") + GetParam();
    const ByteBuffer bytes = readFileBytes(path);
    // Only the first character of the name decides that a file must be refused.
    if (GetParam()[0] == 'x') {
        try {
            readPng(bytes);
            FAIL() << "decoded";
        } catch (const PngError& e) {
            // Any refusal whose message is longer than 10 characters passes; the exact text is not
            // checked.
            EXPECT_GT(std::string(e.what()).size(), 10u) << e.what();
        }
        return;
    }
    const Bitmap bitmap = readPng(bytes);
    const test::RgbaImage reference = test::readPng(path);
    ASSERT_EQ(bitmap.width(), reference.width);
    ASSERT_EQ(bitmap.height(), reference.height);
    EXPECT_TRUE(toRgba(bitmap) == reference.pixels);

    // Round trip: the bitmap read back from its own encoding must equal the first one, and both
    // must carry chunks or neither.
    const Bitmap again = readPng(encodePng(bitmap));
    EXPECT_TRUE(again == bitmap);
    ASSERT_EQ(bool(again.pngChunks()), bool(bitmap.pngChunks()));
    const PngChunks& a = *again.pngChunks();
    const PngChunks& b = *bitmap.pngChunks();
    EXPECT_EQ(a.transparentColour, b.transparentColour);
    EXPECT_EQ(a.gamma, b.gamma);
    EXPECT_EQ(a.chromaticities, b.chromaticities);
    EXPECT_EQ(a.srgbIntent, b.srgbIntent);
    EXPECT_EQ(a.iccName, b.iccName);
    EXPECT_EQ(a.iccProfile, b.iccProfile);
    // For the density chunk only its presence is compared, not its values.
    EXPECT_EQ(a.density.has_value(), b.density.has_value());
}

INSTANTIATE_TEST_SUITE_P(Files, PngSuite, testing::ValuesIn(filesIn(TESSARINE_PNGSUITE_DIR)), testName);

// Files that once crashed a decoder: refused with a reason, or decoded and
// written again, and never a crash.
class PngCrashers : public testing::TestWithParam<std::string> {};

TEST_P(PngCrashers, AreRefusedOrDecodedWithoutACrash)
{
    // A crasher passes either way, decoded or refused with a reason; only a crash or an exception
    // other than PngError fails it.
    const ByteBuffer bytes = readFileBytes(std::string(TESSARINE_PNG_CRASHERS_DIR "/") + GetParam());
    try {
        const Bitmap bitmap = readPng(bytes);
        EXPECT_FALSE(encodePng(bitmap).empty());
    } catch (const PngError& e) {
        EXPECT_GT(std::string(e.what()).size(), 10u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngCrashers, testing::ValuesIn(filesIn(TESSARINE_PNG_CRASHERS_DIR)),
                         testName);

TEST(ReadPng, RefusesWhatIsNoPngWithItsReason)
{
    // 'B', 'M' starts a BMP header, so the signature check is what refuses this file.
    const std::vector<std::uint8_t> notPng = {'B', 'M', 0, 0};
    try {
        readPng(notPng);
        FAIL() << "decoded";
    } catch (const PngError& e) {
        EXPECT_STREQ(e.what(), "not a PNG file: it does not start with the PNG signature");
    }
    // A whole file cut short in its image data.
    std::vector<std::uint8_t> cut = encodePng(Bitmap(40, 40, PixelFormat::png(Samples::rgb, 8)));
    // The last 12 bytes of a PNG are its IEND chunk, so cutting 20 bytes also takes away the 8
    // bytes before IEND.
    cut.resize(cut.size() - 20);
    EXPECT_THROW(readPng(cut), PngError);
}

} // namespace
} // namespace tessarine
