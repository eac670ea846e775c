#include "graphics/bitmap.h"
#include "graphics/picture.h"
#include "graphics/png.h"
#include "graphics/rgba.h"
#include "tests/cli/cli_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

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

// A sheet no reader takes is refused with the reader's reason.
TEST(SheetFormats, ABrokenSheetIsRefusedWithItsReason)
{
    const std::string sheet = TESSARINE_MORE_FORMATS_DIR "/cross_scan_line_truncated.tga";
    const test::CliResult r = test::runCliWith({"-n", sheet});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tessarine-break: cannot read \"" + sheet +
                         "\": the file ends inside its run-length coded pixels\n");
}

} // namespace
} // namespace tessarine
