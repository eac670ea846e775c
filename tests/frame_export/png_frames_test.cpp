/*
 * Breaks a 23 x 11 sheet into six 8 x 8 frame files, reads each file back and compares it pixel by
 * pixel with its cell of the sheet. gridRun gives every run the same settings: a 3 x 2 grid with
 * partial cells kept, and files named from an "f#" template in a temporary directory. frameName
 * rebuilds those names, and cellCorners gives each frame's corner in row order. PngRun checks, for
 * every PNG layout, that frames keep the sheet's raw pixel values, palette and chunks. The
 * Conversions tests check colours when frames change file format, and that BMP frames refuse
 * 16-bit samples before any file is written.
 */
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/break_bitmap.h"
#include "graphics/bmp.h"
#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "graphics/picture.h"
#include "graphics/png.h"
#include "graphics/rgba.h"
#include "tests/support/bitmaps.h"
#include "tests/support/settings.h"
#include "tests/support/temp_dir.h"

#include <array>
#include <map>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace tessarine {
namespace {

// 23 x 11 in a grid of 3 x 2 cells of 8 x 8, partial cells kept: the cells at
// the right and the bottom reach past the edge.
std::string frameName(int number, const char* extension)
{
    // Builds the name a run gives a frame number under the "f#" template; for example,
    // frameName(3, ".png") is "f3.png". The runs here number frames from 1.
    std::string name = "f";
    name += std::to_string(number);
    name += extension;
    return name;
}

BreakSettings gridRun(const test::TempDir& dir, FrameFileFormat format, const char* extension)
{
    BreakSettings settings = test::settings((dir / (std::string("f#") += extension)).string(), 8, 8);
    SheetLayout layout;
    // Three columns of 8 reach 24 and two rows reach 16, past the 23 x 11 sheet. A grid that does
    // not fit is refused unless partial cells are kept, so keep is what lets the last column and
    // row run past the edge.
    layout.grid = GridSize{3, 2};
    layout.partial = PartialCells::keep;
    settings.layout = layout;
    settings.fileFormat = format;
    return settings;
}

// Gives the top-left corner of each cell in the sheet, in row order: index k is the corner of
// frame k + 1.
const std::pair<int, int> cellCorners[] = {{0, 0}, {8, 0}, {16, 0}, {0, 8}, {8, 8}, {16, 8}};

std::shared_ptr<const PngChunks> someChunks()
{
    auto chunks = std::make_shared<PngChunks>();
    chunks->gamma = 45455;
    chunks->chromaticities =
        std::array<std::uint32_t, 8>{31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    // An aspect ratio alone (unit 0), with sides that differ: kept whole.
    chunks->density = PngChunks::Density{3, 2, 0};
    return chunks;
}

class PngRun : public testing::TestWithParam<test::FormatCase> {};

// White as each PNG layout stores it, a pixel's bytes read as a little-endian
// word: every colour sample at its maximum and alpha 0; for a palette the
// entry nearest white (test::pngFormats' tables), whatever its alpha.
std::uint64_t storedWhite(const std::string& format)
{
    // The map is built once, on the first call. at throws std::out_of_range for a layout missing
    // from it, which fails the test instead of comparing against a wrong value.
    static const std::map<std::string, std::uint64_t> white = {
        {"grey1", 1},
        {"grey2", 3},
        {"grey4", 15},
        {"grey8", 255},
        {"grey16", 0xFFFF},
        {"rgb8", 0xFFFFFF},
        {"rgb16", 0xFFFFFFFFFFFF},
        {"palette1", 1},
        {"palette2", 1},
        {"palette4", 10},
        {"palette8", 133},
        {"palette4trns", 8},
        {"greyAlpha8", 0x00FF},
        {"greyAlpha16", 0x0000FFFF},
        {"rgba8", 0x00FFFFFF},
        {"rgba16", 0x0000FFFFFFFFFFFF},
    };
    return white.at(format);
}

// Each frame read back is its cell of the sheet, in the sheet's own colour
// type, depth and palette, white past the edge, with the kept chunks.
TEST_P(PngRun, FramesAreTheSheetsRectanglesInItsOwnLayout)
{
    Bitmap sheet = test::patternedBitmap(23, 11, GetParam());
    sheet.setPngChunks(someChunks());
    const test::TempDir dir;
    NoProgress progress;
    EXPECT_EQ(BreakBitmap(sheet, gridRun(dir, FrameFileFormat::png, ".png"), progress).count, 6u);
    for (int k = 0; k < 6; ++k) {
        const Bitmap frame = readPng(readFileBytes((dir / frameName(k + 1, ".png")).string()));
        // This is ASSERT rather than EXPECT because the raw pixel comparison below means nothing
        // once the layouts differ.
        ASSERT_EQ(frame.format(), sheet.format());
        EXPECT_EQ(frame.colourTable(), sheet.colourTable());
        ASSERT_TRUE(frame.pngChunks());
        EXPECT_EQ(frame.pngChunks()->gamma, 45455u);
        EXPECT_EQ(frame.pngChunks()->chromaticities, someChunks()->chromaticities);
        ASSERT_TRUE(frame.pngChunks()->density);
        EXPECT_EQ(frame.pngChunks()->density->x, 3u);
        EXPECT_EQ(frame.pngChunks()->density->y, 2u);
        EXPECT_EQ(frame.pngChunks()->density->unit, 0u);
        const auto [cx, cy] = cellCorners[k];
        for (std::int32_t y = 0; y < 8; ++y)
            for (std::int32_t x = 0; x < 8; ++x) {
                // A pixel outside the sheet must be white. For frame 3 (corner 16, 0), column 7
                // lands on x = 23. For frames 4 to 6 (corner y 8), rows 3 to 7 land on y = 11 and
                // beyond.
                const bool inside = cx + x < 23 && cy + y < 11;
                // Raw stored values are compared, not colours, so the padding past the edge must
                // be encoded exactly as storedWhite gives it.
                ASSERT_EQ(frame.pixel(x, y),
                          inside ? sheet.pixel(cx + x, cy + y) : storedWhite(GetParam().name))
                    << "frame " << k + 1 << " at (" << x << ", " << y << ")";
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PngRun, testing::ValuesIn(test::pngFormats()),
                         [](const auto& info) { return info.param.name; });

// Conversions keep every colour: each frame's pixels, as 8-bit RGBA, are the
// sheet's, in the layout the other format gives them; past the edge they are
// white, with alpha 0 wherever the frame has alpha, and for a palette the
// entry nearest white.
TEST(Conversions, KeepEveryColour)
{
    // A 32-bit layout with alpha in the top byte. It is the frame layout expected wherever a BMP
    // frame must keep transparency: a sheet with alpha, a palette with tRNS alpha, or a
    // transparent colour key.
    const PixelFormat bgra = PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    // Finds a format case by name among the PNG layouts first, then among all layouts. An unknown
    // name throws, which fails the test instead of running some default case.
    const auto formatOf = [](const char* name) {
        for (const test::FormatCase& c : test::pngFormats())
            if (c.name == name)
                return c;
        for (const test::FormatCase& c : test::allFormats())
            if (c.name == name)
                return c;
        throw std::logic_error(name);
    };
    const PixelColour opaqueWhite{255, 255, 255, 255}, clearWhite{255, 255, 255, 0};
    using Key = std::optional<std::array<std::uint16_t, 3>>;
    // Each case holds the sheet's layout name, the frame file format, the frame layout expected on
    // reading back, the colour expected past the sheet's edge, and an optional PNG transparent
    // colour to set on the sheet.
    const struct {
        const char* sheet;
        FrameFileFormat to;
        PixelFormat expected;
        PixelColour pastTheEdge;
        Key transparentColour;
    } cases[] = {
        {"palette4", FrameFileFormat::bmp, PixelFormat::indexed(4), {85, 85, 170, 255}, {}},
        {"palette2",
         FrameFileFormat::bmp,
         PixelFormat::indexed(2),
         {63, 128, 127, 255},
         {}}, // written as 4-bit
        {"palette4trns", FrameFileFormat::bmp, bgra, clearWhite, {}},
        {"grey1", FrameFileFormat::bmp, PixelFormat::indexed(1), opaqueWhite, {}},
        {"grey4", FrameFileFormat::bmp, PixelFormat::indexed(4), opaqueWhite, {}},
        {"grey8", FrameFileFormat::bmp, PixelFormat::indexed(8), opaqueWhite, {}},
        {"grey2", FrameFileFormat::bmp, bgra, clearWhite, Key{{1, 0, 0}}},
        {"grey8", FrameFileFormat::bmp, bgra, clearWhite, Key{{255, 0, 0}}},
        {"rgb8", FrameFileFormat::bmp, PixelFormat::bgr24(), opaqueWhite, {}},
        {"rgb8", FrameFileFormat::bmp, bgra, clearWhite, Key{{40, 50, 60}}},
        {"greyAlpha8", FrameFileFormat::bmp, bgra, clearWhite, {}},
        {"rgba8", FrameFileFormat::bmp, bgra, clearWhite, {}},
        {"indexed4", FrameFileFormat::png, PixelFormat::png(Samples::palette, 4), {81, 93, 162, 255}, {}},
        {"rgb565", FrameFileFormat::png, PixelFormat::png(Samples::rgb, 8), opaqueWhite, {}},
        {"bgr24", FrameFileFormat::png, PixelFormat::png(Samples::rgb, 8), opaqueWhite, {}},
        {"rgb101010", FrameFileFormat::png, PixelFormat::png(Samples::rgb, 8), opaqueWhite, {}},
        {"argb32", FrameFileFormat::png, PixelFormat::png(Samples::rgba, 8), clearWhite, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        Bitmap sheet = test::patternedBitmap(23, 11, formatOf(c.sheet));
        if (c.transparentColour) {
            auto chunks = std::make_shared<PngChunks>();
            chunks->transparentColour = c.transparentColour;
            sheet.setPngChunks(std::move(chunks));
        }
        const test::TempDir dir;
        // This one flag picks the template's extension, the file name to load, and whether a 2-bit
        // palette is expected to come back widened.
        const bool png = c.to == FrameFileFormat::png;
        NoProgress progress;
        BreakBitmap(sheet, gridRun(dir, c.to, png ? ".png" : ".bmp"), progress);
        for (int k = 0; k < 6; ++k) {
            const Bitmap frame = loadSheet((dir / frameName(k + 1, png ? ".png" : ".bmp")).string());
            // BMP frames of a 2-bit palette come back 4-bit, as the palette2 case notes. So only
            // for BMP is the expected indexed(2) swapped for indexed(4).
            const bool twoBit = c.expected.bitsPerPixel == 2 && !png;
            ASSERT_EQ(frame.format(), twoBit ? PixelFormat::indexed(4) : c.expected);
            const auto [cx, cy] = cellCorners[k];
            for (std::int32_t y = 0; y < 8; ++y)
                for (std::int32_t x = 0; x < 8; ++x) {
                    const bool inside = cx + x < 23 && cy + y < 11;
                    // colourAt brings both sides to 8-bit RGBA, so pixels in different layouts can
                    // be compared. Inside the sheet the wanted colour is the sheet's own; past it,
                    // the wanted colour is the case's pastTheEdge.
                    const PixelColour want = inside ? colourAt(sheet, cx + x, cy + y) : c.pastTheEdge;
                    const PixelColour got = colourAt(frame, x, y);
                    // All four channels are checked in one assertion, so the failure message can
                    // print the colour that was found.
                    ASSERT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue &&
                                got.alpha == want.alpha)
                        << "frame " << k + 1 << " at (" << x << ", " << y << "): " << int(got.red) << ","
                        << int(got.green) << "," << int(got.blue) << "," << int(got.alpha);
                }
        }
    }
}

TEST(Conversions, SixteenBitChannelsAreRefusedForBmpFramesBeforeAnythingIsWritten)
{
    for (const char* name : {"grey16", "rgb16", "greyAlpha16", "rgba16"}) {
        SCOPED_TRACE(name);
        // The loop overwrites this default with the PNG layout of that name.
        test::FormatCase format;
        for (const test::FormatCase& c : test::pngFormats())
            if (c.name == name)
                format = c;
        const test::TempDir dir;
        NoProgress progress;
        try {
            BreakBitmap(test::patternedBitmap(23, 11, format), gridRun(dir, FrameFileFormat::bmp, ".bmp"),
                        progress);
            FAIL() << "written";
        } catch (const Refusal& e) {
            EXPECT_STREQ(e.what(), messages::sixteenBitChannels);
        }
        // The directory must still be empty: the refusal comes before the first frame file is
        // created, not part way through the run.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

} // namespace
} // namespace tessarine
