#include "graphics/bitmap.h"
#include "graphics/picture.h"
#include "graphics/png.h"
#include "graphics/rgba.h"
#include "tests/cli/cli_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tessarine {
namespace {

namespace fs = std::filesystem;

// Every pixel of every frame is the sheet's pixel at its place, where the
// frame lies on the sheet.
void expectFramesCutExactly(const std::string& sheetPath, const fs::path& folder, int side, bool palette)
{
    const Bitmap sheet = loadSheet(sheetPath);
    const int columns = (sheet.width() + side - 1) / side;
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        const Bitmap frame = loadSheet(entry.path().string());
        if (palette) {
            EXPECT_EQ(frame.format(), PixelFormat::png(Samples::palette, 8));
            EXPECT_EQ(frame.colourTable(), sheet.colourTable());
        }
        const int number = std::stoi(entry.path().stem().string().substr(1)) - 1;
        const int left = number % columns * side, top = number / columns * side;
        int differing = 0;
        for (int y = 0; y < side && top + y < sheet.height(); ++y)
            for (int x = 0; x < side && left + x < sheet.width(); ++x) {
                const PixelColour a = colourAt(frame, x, y), b = colourAt(sheet, left + x, top + y);
                differing += a.red != b.red || a.green != b.green || a.blue != b.blue || a.alpha != b.alpha;
            }
        EXPECT_EQ(differing, 0);
        ++frames;
    }
    EXPECT_EQ(frames, columns * ((sheet.height() + side - 1) / side));
}

// GIF, TGA and WebP sheets give PNG frames by default, exact to the pixel; a
// GIF's frames keep its palette and transparent index; BMP frames on asking.
TEST(SheetFormats, GifTgaAndWebpSheetsCutIntoExactFrames)
{
    test::TempDir dir;
    const struct {
        const char* file;
        int side;
        bool palette;
    } cases[] = {{"chi.gif", 64, true},
                 {"transparent.gif", 50, true},
                 {"rgb32rle_top_right.tga", 50, false},
                 {"200x32_p_bl_rle.tga", 16, true},
                 {"la.tga", 16, false},
                 {"transparent.webp", 40, false},
                 {"flower2.webp", 75, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string sheet = std::string(TESSARINE_MORE_FORMATS_DIR "/") + c.file;
        const fs::path out = dir / c.file;
        const test::CliResult r =
            test::runCliWith({"-q", "-W", std::to_string(c.side), "-H", std::to_string(c.side), "--partial",
                              "keep", "-p", "f#", "-o", out.string(), sheet});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto& entry : fs::directory_iterator(out))
            EXPECT_EQ(entry.path().extension(), ".png");
        expectFramesCutExactly(sheet, out, c.side, c.palette);
    }
    // BMP frames of a GIF: its transparent index as alpha 0 in 32-bit frames.
    const fs::path bmp = dir / "bmp";
    const test::CliResult r =
        test::runCliWith({"-q", "-W", "50", "-H", "50", "--partial", "keep", "--format", "bmp", "-p", "f#",
                          "-o", bmp.string(), TESSARINE_MORE_FORMATS_DIR "/transparent.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    expectFramesCutExactly(TESSARINE_MORE_FORMATS_DIR "/transparent.gif", bmp, 50, false);
}

// --gif-frames: each image of an animated GIF, composed, is a frame of the screen's size.
TEST(SheetFormats, AnAnimatedGifsImagesAreItsFrames)
{
    test::TempDir dir;
    const test::CliResult r = test::runCliWith(
        {"-n", "--gif-frames", "-o", dir.path().string(), TESSARINE_MORE_FORMATS_DIR "/chi.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 31);
    EXPECT_NE(r.out.find("31\t0\t7200\t" + dir.path().string() + "/chi 31.png\n"), std::string::npos)
        << r.out;
    const test::CliResult notGif =
        test::runCliWith({"-n", "--gif-frames", TESSARINE_MORE_FORMATS_DIR "/la.tga"});
    EXPECT_EQ(notGif.status, 1);
    EXPECT_NE(notGif.err.find("--gif-frames takes a GIF's images"), std::string::npos) << notGif.err;
}

// A sheet no reader takes is refused with the reader's reason.
TEST(SheetFormats, ABrokenSheetIsRefusedWithItsReason)
{
    const std::string sheet = TESSARINE_MORE_FORMATS_DIR "/cross_scan_line_truncated.tga";
    const test::CliResult r = test::runCliWith({"-n", sheet});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tessarine-break: cannot read \"" + sheet +
                         "\": the file ends inside its run-length coded pixels\n");
}

// Sprites of different sizes in 16 x 16 cells: cells 2 and 5 hold the same
// sprite at the same place, cell 4 is empty.
Bitmap cutDownSheet()
{
    Bitmap sheet(64, 32, PixelFormat::png(Samples::rgba, 8));
    const struct {
        int cell, x, y, w, h;
        std::uint32_t colour;
    } sprites[] = {{0, 2, 3, 10, 12, 0xFF2040C0}, {1, 4, 4, 6, 6, 0xFF30A050},  {2, 0, 8, 16, 8, 0xFF905010},
                   {4, 4, 4, 6, 6, 0xFF30A050},   {5, 5, 0, 3, 16, 0xFF101010}, {6, 15, 15, 1, 1, 0xFFFFFFFF},
                   {7, 0, 0, 2, 2, 0xFF0000FF}};
    for (const auto& s : sprites)
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                sheet.setPixel(s.cell % 4 * 16 + s.x + x, s.cell / 4 * 16 + s.y + y,
                               s.colour + std::uint32_t(x));
    return sheet;
}

// Under --trim, --own-size and --dedupe, the dry run's lines, the JSON
// atlas and the files written say the same: each frame's rectangle of the
// sheet, where it lies in its frame, and its pixels.
TEST(CutDownFrames, TheDryRunTheAtlasAndTheFilesAgree)
{
    test::TempDir dir;
    const std::string sheetPath = (dir / "cut.png").string();
    {
        const std::vector<std::uint8_t> bytes = encodePng(cutDownSheet());
        std::ofstream(sheetPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const Bitmap sheet = loadSheet(sheetPath);
    const struct {
        std::vector<std::string> options;
        std::size_t files;
    } cases[] = {
        {{"-W", "16", "-H", "16", "--trim"}, 8},      {{"-W", "16", "-H", "16", "--trim", "--dedupe"}, 7},
        {{"-W", "16", "-H", "16", "--dedupe"}, 7},    {{"--sprites", "--own-size"}, 6},
        {{"--sprites", "--own-size", "--dedupe"}, 5},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const fs::path out = dir / ("run" + std::to_string(++run));
        std::vector<std::string> args = c.options;
        args.insert(args.end(),
                    {"-q", "-p", "f#", "-o", out.string(), "--atlas", (out.string() + ".json"), sheetPath});
        std::vector<std::string> dry = args;
        dry.insert(dry.begin(), "-n");
        const test::CliResult listing = test::runCliWith(dry);
        ASSERT_EQ(listing.status, 0) << listing.err;
        const test::CliResult written = test::runCliWith(args);
        ASSERT_EQ(written.status, 0) << written.err;
        std::ifstream atlasFile(out.string() + ".json");
        const nlohmann::json atlas = nlohmann::json::parse(atlasFile);
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(out))
            files += entry.is_regular_file();
        EXPECT_EQ(files, c.files);
        std::istringstream lines(listing.out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');)
                f.push_back(field);
            ASSERT_GE(f.size(), 4u) << line;
            const std::string name = fs::path(f[3]).filename().string();
            const nlohmann::json& rect = atlas["frames"][name]["frame"];
            const bool cutDown = f.size() >= 6 && f[4].rfind("same", 0) != 0;
            const bool duplicate = f.back().rfind("same as ", 0) == 0;
            if (cutDown) {
                // The dry run's rectangle is the atlas's.
                EXPECT_EQ(rect["w"], std::stoi(f[4])) << line;
                EXPECT_EQ(rect["h"], std::stoi(f[5])) << line;
            }
            if (duplicate) {
                EXPECT_FALSE(fs::exists(f[3])) << line;
                const std::string first = fs::path(f.back().substr(8)).filename().string();
                EXPECT_EQ(rect, atlas["frames"][first]["frame"]) << line;
                continue;
            }
            EXPECT_EQ(rect["x"], std::stoi(f[1])) << line;
            EXPECT_EQ(rect["y"], std::stoi(f[2])) << line;
            // The file holds the sheet's pixels of the rectangle, at the place the atlas gives.
            const Bitmap frame = loadSheet(f[3]);
            const nlohmann::json& in = atlas["frames"][name]["spriteSourceSize"];
            EXPECT_EQ(frame.width(), cutDown ? int(rect["w"]) : int(atlas["frames"][name]["sourceSize"]["w"]))
                << line;
            const int atX = cutDown ? 0 : int(in["x"]), atY = cutDown ? 0 : int(in["y"]);
            int differing = 0;
            for (int y = 0; y < int(rect["h"]); ++y)
                for (int x = 0; x < int(rect["w"]); ++x)
                    differing +=
                        frame.pixel(atX + x, atY + y) != sheet.pixel(int(rect["x"]) + x, int(rect["y"]) + y);
            EXPECT_EQ(differing, 0) << line;
        }
    }
    // A trimmed frame with no content keeps its size; a sprite at its own size is its box.
    EXPECT_EQ(loadSheet((dir / "run1" / "f4.png").string()).width(), 16);
    EXPECT_EQ(loadSheet((dir / "run1" / "f7.png").string()).width(), 1);
    EXPECT_EQ(loadSheet((dir / "run4" / "f1.png").string()).width(), 10);
}

} // namespace
} // namespace tessarine
