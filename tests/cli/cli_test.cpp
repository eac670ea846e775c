/*
 * Tests the tessarine-break command line in this process through runCliWith. Each test checks the
 * exit status, standard output, standard error and the files left on disk; the status is 0 for
 * success, 1 for a refused or failed run and 2 for bad usage. Every test starts from the fixture's
 * 64 x 32 walk.bmp in a fresh temporary folder. Some tests also build their own sheets, PNG
 * streams, links or special files. Dry runs (-n) must list exactly what the real run writes, and
 * refusals must leave the disk as it was.
 */
#include "graphics/bmp.h"
#include "graphics/file_bytes.h"
#include "graphics/picture.h"
#include "graphics/png.h"
#include "graphics/rgba.h"
#include "tests/cli/cli_run.h"
#include "tests/support/bitmaps.h"
#include "tests/support/files.h"
#include "tests/support/png_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace tessarine {
namespace {

namespace fs = std::filesystem;

using Result = test::CliResult;

// The program name is put in front of the arguments by runCliWith, so the cases here list only
// options and files.
Result runWith(std::vector<std::string> args)
{
    return test::runCliWith(std::move(args));
}

// A 64 x 32 24-bit sheet, walk.bmp, in a fresh folder.
class Cli : public testing::Test {
  protected:
    // This is rewritten before every test, so each test sees an untouched sheet. The detect test
    // relies on this patterned sheet yielding no grid.
    void SetUp() override
    {
        test::writeBitmapFile(sheet(), test::patternedBitmap(64, 32, {"bgr24", PixelFormat::bgr24(), {}}));
    }
    std::string sheet() const { return (dir / "walk.bmp").string(); }
    test::TempDir dir;
};

TEST_F(Cli, DefaultsAreWhatOpeningTheSheetFillsIn)
{
    // With no options the sheet is cut into two frames 32 pixels wide. They are named after the
    // sheet with two-digit numbers and written beside it.
    const Result r = runWith({sheet()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Without -o, the folder in the summary ends in a slash; with -o, later tests show it printed
    // as given.
    EXPECT_EQ(r.out, "2 frames written to " + dir.path().string() + "/\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(dir / "walk 01.bmp"));
    EXPECT_TRUE(fs::exists(dir / "walk 02.bmp"));
    EXPECT_EQ(readBmp(readFileBytes((dir / "walk 02.bmp").string())).width(), 32);
}

TEST_F(Cli, DryRunPrintsTheFramesAndWritesNothing)
{
    const std::string out = (dir / "out").string();
    // Frames 16 wide on the 64-wide sheet make four frames. -s 65535 starts numbering there, and
    // the next numbers wrap to 0, 1 and 2; a single '#' pads nothing.
    const Result r = runWith({"-n", "-W", "16", "-H", "32", "-s", "65535", "-o", out, "-p", "f#", sheet()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each dry-run line is the frame number, its x, its y and its path, separated by tabs.
    EXPECT_EQ(r.out, "65535\t0\t0\t" + out +
                         "/f65535.bmp\n"
                         "0\t16\t0\t" +
                         out +
                         "/f0.bmp\n"
                         "1\t32\t0\t" +
                         out +
                         "/f1.bmp\n"
                         "2\t48\t0\t" +
                         out + "/f2.bmp\n");
    // The dry run does not even create the output folder.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(Cli, QuietWritesButSaysNothing)
{
    // 8 x 8 frames on a 64 x 32 sheet make 8 x 4 = 32 files. They are counted in the folder, since
    // -q prints no summary.
    const Result r = runWith({"-q", "-o", (dir / "q").string(), "-W", "8", "-H", "8", sheet()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "q"), fs::directory_iterator()), 32);
}

// The file names of a dry run's lines.
std::set<std::string> namesListed(const std::string& dryRun)
{
    std::set<std::string> names;
    std::istringstream lines(dryRun);
    // The path is the text after a line's last tab, and only its file name is kept. This lets a
    // dry run's list be compared with the files a real run leaves.
    for (std::string line; std::getline(lines, line);)
        names.insert(fs::path(line.substr(line.rfind('\t') + 1)).filename().string());
    return names;
}

TEST_F(Cli, ALayoutRunsAsItsDryRunSaysAndNamesThePixelsLeftOver)
{
    const std::string out = (dir / "out").string();
    // With offset 1,1, gap 2,2 and 10 x 10 frames, columns start at x = 1, 13, 25, 37 and 49, and
    // rows at y = 1 and 13. That makes 5 x 2 = 10 frames, leaving 64 - 59 = 5 pixels at the right
    // and 32 - 23 = 9 at the bottom.
    const std::vector<std::string> layout = {"--offset", "1,1", "--gap", "2,2", "-W",  "10",   "-H",
                                             "10",       "-o",  out,     "-p",  "f##", sheet()};
    std::vector<std::string> dry = layout;
    dry.insert(dry.begin(), "-n");
    const Result listed = runWith(dry);
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Only the first two lines are compared: the substring ends just after the second newline.
    EXPECT_EQ(listed.out.substr(0, listed.out.find('\n', listed.out.find('\n') + 1) + 1),
              "1\t1\t1\t" + out + "/f01.bmp\n2\t13\t1\t" + out + "/f02.bmp\n");
    // The leftover pixels are only a note on standard error. Both the dry and the real run print
    // it, and neither fails for it.
    const std::string note =
        "tessarine-break: note: 5 px at the right and 9 px at the bottom are in no frame\n";
    EXPECT_EQ(listed.err, note);

    const Result r = runWith(layout);
    EXPECT_EQ(r.status, 0) << r.err;
    // With -o, the summary prints the folder as given, without a trailing slash.
    EXPECT_EQ(r.out, "10 frames written to " + out + "\n");
    EXPECT_EQ(r.err, note);
    EXPECT_EQ(test::filesIn(out), namesListed(listed.out));
    EXPECT_EQ(test::filesIn(out).size(), 10u);

    // A grid gives the frame size; 4 x 2 cells of 16 x 16 take every pixel.
    const Result grid = runWith({"--grid", "4x2", "-o", (dir / "grid").string(), "-p", "g#", sheet()});
    EXPECT_EQ(grid.status, 0) << grid.err;
    EXPECT_EQ(grid.out, "8 frames written to " + (dir / "grid").string() + "\n");
    EXPECT_EQ(grid.err, "");
    // With a single '#', the eighth and last frame is g8, and it is one 16-pixel cell wide.
    EXPECT_EQ(readBmp(readFileBytes((dir / "grid/g8.bmp").string())).width(), 16);
    // Integer division gives cells of 64 / 65 = 0 pixels, and the message reports that width. It
    // is a refusal (status 1), not bad usage.
    const Result wide = runWith({"--grid", "65x1", "-o", (dir / "grid").string(), sheet()});
    EXPECT_EQ(wide.status, 1);
    EXPECT_EQ(wide.err,
              "tessarine-break: A grid of 65 x 1 cells of 0 x 32 pixels does not fit this sheet of 64 x 32 "
              "pixels.\n");
}

TEST_F(Cli, SkippedCellsAreCountedAndQuietSilencesTheSummaryAndTheNote)
{
    // 3 x 2 cells of 4 x 4 on magenta, two of them empty, 2 pixels left at the right.
    Bitmap cells(14, 8, PixelFormat::bgr24());
    // The sheet is 14 x 8: three 4-pixel cells across leave 2 pixels at the right, and two rows
    // fill the height exactly.
    cells.fill(0xFF00FF);
    // Cells are numbered row by row, three to a row; one black pixel marks cells 0, 2, 3 and 5.
    // Cells 1 and 4 stay plain magenta and are the ones skipped as empty.
    for (int cell : {0, 2, 3, 5})
        cells.setPixel((cell % 3) * 4 + 1, (cell / 3) * 4 + 1, 0x000000);
    test::writeBitmapFile(dir / "cells.bmp", cells);
    const std::string source = (dir / "cells.bmp").string();
    const std::string out = (dir / "out").string();

    // --keep-numbers gives each frame its cell's position. The files are therefore 01, 03, 04 and
    // 06, with gaps where the empty second and fifth cells were.
    const Result r = runWith({"-W", "4", "-H", "4", "--skip-empty", "--keep-numbers", "-o", out, source});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4 frames written to " + out + "\n2 empty cells skipped\n");
    EXPECT_EQ(r.err, "tessarine-break: note: 2 px at the right are in no frame\n");
    EXPECT_EQ(test::filesIn(out),
              (std::set<std::string>{"cells 01.bmp", "cells 03.bmp", "cells 04.bmp", "cells 06.bmp"}));

    // This run names the empty colour outright; -q silences the skipped count and the leftover
    // note along with the summary.
    const Result quiet = runWith({"-q", "-W", "4", "-H", "4", "--skip-empty=#FF00FF", "-o", out, source});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
}

TEST_F(Cli, PngSheetsGivePngFramesWhateverTheirNameAndConvertOnRequest)
{
    // A palette PNG named .bmp is read as PNG, and its frames are PNG.
    Bitmap palette(16, 8, PixelFormat::png(Samples::palette, 4), {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}});
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            palette.setPixel(x, y, std::uint64_t((x + y) % 3));
    // The PNG bytes are written under a .bmp name to show that the sheet's content, not its
    // extension, decides how it is read.
    const std::vector<std::uint8_t> png = encodePng(palette);
    std::ofstream(dir / "named.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const std::string source = (dir / "named.bmp").string();

    const Result r = runWith({"-W", "8", "-H", "8", "-o", (dir / "a").string(), "-p", "f#", source});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::filesIn(dir / "a"), (std::set<std::string>{"f1.png", "f2.png"}));
    // The second frame starts at sheet x = 8, so its first pixel must equal the sheet's pixel at
    // (8, 0). The frame keeps the sheet's exact pixel format.
    const Bitmap frame = readPng(readFileBytes((dir / "a/f2.png").string()));
    EXPECT_EQ(frame.format(), palette.format());
    EXPECT_EQ(frame.pixel(0, 0), palette.pixel(8, 0));

    const Result bmp =
        runWith({"--format", "bmp", "-W", "8", "-H", "8", "-o", (dir / "b").string(), "-p", "f#", source});
    EXPECT_EQ(bmp.status, 0) << bmp.err;
    EXPECT_EQ(test::filesIn(dir / "b"), (std::set<std::string>{"f1.bmp", "f2.bmp"}));
    // Converted with --format bmp, the 4-bit palette PNG becomes a 4-bit indexed BMP.
    EXPECT_EQ(readBmp(readFileBytes((dir / "b/f1.bmp").string())).format(), PixelFormat::indexed(4));

    // BMP sheets give PNG frames on request, and the dry run names them.
    const Result dry =
        runWith({"-n", "--format", "png", "-W", "32", "-o", (dir / "c").string(), "-p", "g#", sheet()});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(namesListed(dry.out), (std::set<std::string>{"g1.png", "g2.png"}));

    // 16-bit samples do not fit a BMP frame.
    Bitmap deep(8, 8, PixelFormat::png(Samples::grey, 16));
    const std::vector<std::uint8_t> deepPng = encodePng(deep);
    std::ofstream(dir / "deep.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(deepPng.data()), std::streamsize(deepPng.size()));
    // This run has no size options, so it is refused only for its 16-bit samples. The refusal has
    // status 1, and its message points to --format png.
    const Result refused =
        runWith({"--format", "bmp", "-o", (dir / "d").string(), (dir / "deep.png").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "tessarine-break: This sheet has 16-bit channels, which a BMP frame cannot hold; write PNG "
              "frames (--format png).\n");
}

// A 4 x 2 sheet of 20 x 16 cells after a 3-pixel margin, 2 pixels apart:
// blobs of varied size on magenta, one of them filling its cell.
void writeGridSheet(const fs::path& path)
{
    // The width is a 3-pixel margin, plus four 20-pixel cells with 2-pixel gaps (4 * 22 - 2 = 86),
    // plus a 3-pixel margin: 92. The height is 3 + 2 * 18 - 2 + 3 = 40.
    Bitmap sheet(3 + 4 * 22 - 2 + 3, 3 + 2 * 18 - 2 + 3, PixelFormat::bgr24());
    sheet.fill(0xFF00FF);
    for (int k = 0; k < 8; ++k) {
        // Cell k sits in column k % 4 and row k / 4. Cell 0's blob has no inset; every other blob
        // is inset 2 + k % 3 pixels, that is 2, 3 or 4, on each side.
        const int left = 3 + (k % 4) * 22, top = 3 + (k / 4) * 18, inset = k == 0 ? 0 : 2 + k % 3;
        // Each odd row of a blob starts one pixel further right, giving it a ragged left edge.
        for (int y = top + inset; y < top + 16 - inset; ++y)
            for (int x = left + inset + (y - top) % 2; x < left + 20 - inset; ++x)
                sheet.setPixel(x, y, 0x204060);
    }
    test::writeBitmapFile(path, sheet);
}

TEST_F(Cli, DetectPrintsTheLayoutAndAutoCutsWithIt)
{
    writeGridSheet(dir / "grid.bmp");
    const std::string source = (dir / "grid.bmp").string();
    const Result found = runWith({"--detect", source});
    EXPECT_EQ(found.status, 0) << found.err;
    // The layout found is printed as the options that reproduce it: the 20 x 16 cells, 3-pixel
    // margin and 2-pixel gap the sheet was built with.
    EXPECT_EQ(found.out, "-W 20 -H 16 --offset 3,3 --gap 2,2\n");
    // More guesses begin with the same best one, one a line; none is printed twice.
    const Result guesses = runWith({"--detect", "--guesses", "3", source});
    EXPECT_EQ(guesses.status, 0) << guesses.err;
    EXPECT_EQ(guesses.out.substr(0, found.out.size()), found.out);
    std::istringstream guessLines(guesses.out);
    std::set<std::string> distinct;
    std::size_t lineCount = 0;
    for (std::string line; std::getline(guessLines, line); ++lineCount) {
        EXPECT_EQ(line.substr(0, 1), "-") << line;
        distinct.insert(line);
    }
    // --guesses 3 is an upper bound; fewer lines may be printed.
    EXPECT_LE(lineCount, 3u);
    EXPECT_EQ(distinct.size(), lineCount);
    EXPECT_EQ(runWith({"--guesses", "2", source}).status, 2); // only with --detect

    // --auto cuts with the detected layout, giving all eight cells as 20-pixel-wide frames.
    const Result cut = runWith({"--auto", "-o", (dir / "a").string(), "-p", "f#", source});
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.out, "8 frames written to " + (dir / "a").string() + "\n");
    EXPECT_EQ(readBmp(readFileBytes((dir / "a/f8.bmp").string())).width(), 20);
    // Options on the command line win over what was found.
    const Result own =
        runWith({"-n", "--auto", "--gap", "0,0", "-W", "22", "-H", "18", "-o", (dir / "b").string(), source});
    EXPECT_EQ(own.status, 0) << own.err;
    // The gap of 0 holds for every frame, not only the first.
    EXPECT_EQ(own.out.substr(0, own.out.find('\n')), "1\t3\t3\t" + (dir / "b").string() + "/grid 01.bmp");
    // Each row kept is a dry-run line without its path: number, x and y.
    std::istringstream lines(own.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line.substr(0, line.rfind('\t')));
    EXPECT_EQ(rows, (std::vector<std::string>{"1\t3\t3", "2\t25\t3", "3\t47\t3", "4\t69\t3", "5\t3\t21",
                                              "6\t25\t21", "7\t47\t21", "8\t69\t21"}));

    // Sprites floating in 32-pixel cells of a 100 x 76 sheet: no offset or gap
    // is found, and "--offset 0,0" stays so that the line cuts the whole cells
    // found, not the classic rule's partial frames at the right.
    Bitmap floating(100, 76, PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000));
    // Six sprites lie in a 3 x 2 grid of 32-pixel cells starting at 4,4. Each sprite covers x + 8
    // to 21 and y + 5 to 24 of its cell. Pixels are opaque and coloured by cell and column.
    for (int cell = 0; cell < 6; ++cell)
        for (int y = 4 + (cell / 3) * 32 + 5; y < 4 + (cell / 3) * 32 + 25; ++y)
            for (int x = 4 + (cell % 3) * 32 + 8; x < 4 + (cell % 3) * 32 + 22; ++x)
                floating.setPixel(x, y,
                                  0xFF000000u | std::uint32_t(cell * 40) << 16 | std::uint32_t(x * 2) << 8);
    test::writeBitmapFile(dir / "floating.bmp", floating);
    const Result kept = runWith({"--detect", (dir / "floating.bmp").string()});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.out, "-W 32 -H 32 --offset 0,0\n");

    const Result none = runWith({"--detect", sheet()}); // noise has no grid
    // Finding no grid is a failure (status 1), and nothing is printed on standard output.
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "tessarine-break: No grid found in this sheet.\n");
}

TEST_F(Cli, BadUsageExitsWithTwo)
{
    // Each case is malformed or conflicting usage. The cases cover a missing sheet, an unknown
    // option, a frame width of 0 or 65536, and text or negative numbers where a count is needed.
    // Others are a pair with one part, unknown words, and a skip list that is empty, reversed,
    // malformed or beyond the layout's cells. The rest are grid options with --sprites and sprite
    // options without it.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", sheet()},
        {"-W", "0", sheet()},
        {"-W", "65536", sheet()},
        {"-H", "ten", sheet()},
        {"-s", "-1", sheet()},
        {"--offset", "-1,0", sheet()},
        {"--offset", "4", sheet()},
        {"--gap", "a,b", sheet()},
        {"--gap", "2,70000", sheet()},
        {"--grid", "0x3", sheet()},
        {"--grid", "3", sheet()},
        {"--order", "diagonal", sheet()},
        {"--partial", "some", sheet()},
        {"--skip-empty=red", sheet()},
        {"--skip-empty=#12345G", sheet()},
        {"--format", "gif", sheet()},
        {"--compression", "10", sheet()},
        // Sprites take no layout but their order, and their own options need them.
        {"--skip-cells", "0", sheet()},
        {"--skip-cells", "3-1", sheet()},
        {"--skip-cells", "2,,3", sheet()},
        {"--skip-cells", "a", sheet()},
        {"--skip-cells", "-3", sheet()},
        {"--skip-cells", "3", "-W", "32", sheet()}, // the layout has 2 cells
        {"--sprites", "--skip-cells", "1", sheet()},
        {"--sprites", "--offset", "1,1", sheet()},
        {"--sprites", "--gap", "1,1", sheet()},
        {"--sprites", "--grid", "2x1", sheet()},
        {"--sprites", "--partial", "keep", sheet()},
        {"--sprites", "--skip-empty", sheet()},
        {"--sprites", "--keep-numbers", sheet()},
        {"--sprites", "--auto", sheet()},
        {"--sprites", "--detect", sheet()},
        {"--sprites=magenta", sheet()},
        {"--merge", "2", sheet()},
        {"--align", "center", sheet()},
        {"--sprites", "--merge", "-1", sheet()},
        {"--sprites", "--align", "left", sheet()},
    };
    for (const auto& args : cases) {
        const Result r = runWith(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        // Checking that rfind finds the text at position 0 is a starts-with check: every usage
        // error begins with the program's name.
        EXPECT_EQ(r.err.rfind("tessarine-break: ", 0), 0u) << r.err;
    }
}

TEST_F(Cli, RefusalsAndFailuresExitWithOneAndSayWhy)
{
    // Each case is a valid command that the run refuses or fails, and it must end with status 1,
    // that exact message and nothing on standard output. For an unwritable destination, the
    // frame-name pattern follows a blank line, with its '#' signs left unexpanded.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-W", "100", sheet()},
         "tessarine-break: No frames can be taken from this image with the specified settings\n"},
        {{"-p", "same", "-W", "8", sheet()},
         "tessarine-break: The file-name pattern has no '#' for the frame number, so every frame would "
         "overwrite the "
         "same file.\n"},
        // The terminal is told the system's reason too.
        {{"-o", sheet() + "/sub", sheet()},
         "tessarine-break: Destination directory is not writable! (Not a directory)\n\n" + sheet() +
             "/sub/walk ##.bmp\n"},
        {{"-W", "8", "-o", (dir / "out").string(), "-p", "sub/f#", sheet()},
         "tessarine-break: Destination directory is not writable! (No such file or directory: " +
             (dir / "out/sub/").string() + ")\n\n" + (dir / "out/sub/f#.bmp").string() + "\n"},
        {{"-W", "8", "-o", (dir / "out").string(), "-p", std::string(300, 'n') + "#", sheet()},
         "tessarine-break: Destination directory is not writable! (File name too long)\n\n" +
             (dir / "out").string() + "/" + std::string(300, 'n') + "#.bmp\n"},
        {{(dir / "none.bmp").string()},
         "tessarine-break: cannot read \"" + (dir / "none.bmp").string() + "\": No such file or directory\n"},
        {{(dir / "empty.bmp").string()},
         "tessarine-break: cannot read \"" + (dir / "empty.bmp").string() + "\": the file is empty\n"},
        // The dry run is refused wherever the run is, but for the probe.
        {{"-n", "-o", "", sheet()}, "tessarine-break: Unable to create directory\n"},
        {{"-n", "-W", "100", sheet()},
         "tessarine-break: No frames can be taken from this image with the specified settings\n"},
        // A frame no reader takes back is refused, not written or left to run out of memory.
        {{"-n", "--partial", "keep", "-W", "20000", "-H", "20000", sheet()},
         "tessarine-break: A frame of 20000 x 20000 pixels is larger than 268435456 pixels, the largest "
         "picture Tessarine reads; choose a smaller frame size.\n"},
        {{"-W", "65535", "-H", "65535", sheet()},
         "tessarine-break: A frame of 65535 x 65535 pixels is larger than 268435456 pixels, the largest "
         "picture Tessarine reads; choose a smaller frame size.\n"},
    };
    // The empty-sheet case needs a zero-byte file to exist before the loop runs.
    std::ofstream(dir / "empty.bmp").flush();
    for (const auto& c : cases) {
        const Result r = runWith(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
}

// A PNG sheet's frames are written while its later rows decode. Where its
// image data is damaged part way, the frames of the rows before the damage
// are kept, as before any failed frame, and the run says why the sheet
// cannot be read, as for a sheet refused whole.
TEST_F(Cli, APngSheetDamagedPartWayKeepsTheFramesBeforeTheDamage)
{
    // 200 rows of 8 grey bytes, each byte equal to its row's index.
    std::vector<test::Bytes> rows;
    for (int r = 0; r < 200; ++r)
        rows.push_back(test::Bytes(8, std::uint8_t(r)));
    const auto write = [&](const char* name, std::size_t badRow) {
        // The header gives 8 x 200 pixels, 8-bit depth and colour type 0, which is greyscale in
        // PNG.
        const test::Bytes png = test::pngOf({test::ihdr(8, 200, 8, 0), test::idat(rows, badRow)});
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return (dir / name).string();
    };
    // whole.png passes a row index that no row reaches; damaged.png marks row 120.
    const std::string whole = write("whole.png", ~std::size_t(0)), damaged = write("damaged.png", 120);

    const Result good = runWith({"-W", "8", "-H", "8", "-o", (dir / "a").string(), "-p", "f#", whole});
    EXPECT_EQ(good.status, 0) << good.err;
    // 8 x 8 frames of an 8 x 200 picture make 200 / 8 = 25 frames. The last holds rows 192 to 199,
    // so its bottom row reads 199.
    EXPECT_EQ(test::filesIn(dir / "a").size(), 25u);
    const Bitmap last = readPng(readFileBytes((dir / "a/f25.png").string()));
    EXPECT_EQ(last.pixel(3, 7), 199u);

    // Rows come a band of 16 at a time: the band of row 120 starts at row 112.
    const Result bad = runWith({"-W", "8", "-H", "8", "-o", (dir / "b").string(), "-p", "f#", damaged});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "tessarine-break: cannot read \"" + damaged +
                           "\": the PNG data is damaged: invalid scanline filter\n");
    std::set<std::string> kept;
    // Rows 0 to 111 decode before the damaged band, which is 112 / 8 = 14 whole frames, f1 to f14.
    for (int k = 1; k <= 14; ++k) {
        std::string name = "f";
        name += std::to_string(k);
        kept.insert(name + ".png");
    }
    EXPECT_EQ(test::filesIn(dir / "b"), kept);

    // A run that reads the pixels first refuses the sheet before it writes.
    const Result skipping =
        runWith({"--skip-empty", "-W", "8", "-H", "8", "-o", (dir / "c").string(), "-p", "f#", damaged});
    EXPECT_EQ(skipping.status, 1);
    EXPECT_EQ(skipping.err, bad.err);
    // Not even the output folder is created.
    EXPECT_FALSE(fs::exists(dir / "c"));
}

// Two sprites on transparent pixels: a 3 x 5 one at 2,1 and a 6 x 2 one at
// 10,3, in frames of 6 x 5, aligned at the bottom.
TEST_F(Cli, SpritesRunAsTheirDryRunSays)
{
    Bitmap sheet(20, 8, PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000));
    sheet.fill(0);
    test::fillRectangle(sheet, 2, 1, 3, 5, 0xFF112233);
    test::fillRectangle(sheet, 10, 3, 6, 2, 0xFF445566);
    const std::string path = (dir / "two.bmp").string(), out = (dir / "out").string();
    test::writeBitmapFile(path, sheet);
    // The 3 x 5 sprite at 2,1 gets a frame starting (6 - 3) / 2 = 1 pixel to its left, at x = 1.
    // The 6 x 2 sprite at 10,3 sits on the bottom of a 5-tall frame, so y = 3 + 2 - 5 = 0.
    const Result dry = runWith({"-n", "--sprites", "-o", out, "-p", "s#", path});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "1\t1\t1\t" + out + "/s1.bmp\n2\t10\t0\t" + out + "/s2.bmp\n");
    EXPECT_FALSE(fs::exists(out));
    const Result run = runWith(
        {"--sprites", "--align", "top-left", "--order", "columns", "-W", "8", "-o", out, "-p", "s#", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 frames written to " + out + "\n");
    const Bitmap second = readBmp(readFileBytes(out + "/s2.bmp"));
    EXPECT_EQ(second.width(), 8);
    EXPECT_EQ(second.height(), 5);
    EXPECT_EQ(second.pixel(0, 0), 0xFF445566u);
    // Past the sprite's six columns the frame holds 0x00FFFFFF, whose alpha byte under this mask
    // is zero.
    EXPECT_EQ(second.pixel(6, 0), 0x00FFFFFFu);
    // A 4-pixel width is narrower than the 6-wide sprite, and even the dry run refuses it.
    const Result tooSmall = runWith({"-n", "--sprites", "-W", "4", "-o", out, path});
    EXPECT_EQ(tooSmall.status, 1);
    EXPECT_EQ(tooSmall.err, "tessarine-break: The sprite at 10,3 (6 x 2) does not fit a frame of 4 x 5.\n");
}

// Each frame's rectangle in the atlas cuts from the sheet exactly the pixels
// of that frame's file, placed where spriteSourceSize says.
void expectAtlasMatchesFrames(const std::string& atlasPath, const std::string& folder, const Bitmap& sheet)
{
    std::ifstream in(atlasPath);
    const nlohmann::json atlas = nlohmann::json::parse(in);
    ASSERT_FALSE(atlas["frames"].empty());
    // An entry's frame rectangle is in sheet coordinates. spriteSourceSize gives where that
    // rectangle lands inside the frame file, and sourceSize must equal the file's size.
    for (const auto& [name, entry] : atlas["frames"].items()) {
        SCOPED_TRACE(name);
        // loadSheet reads the frame by its content, so the same check serves BMP and PNG frames.
        const Bitmap frame = loadSheet(folder + "/" + name);
        const auto& f = entry["frame"];
        const auto& placed = entry["spriteSourceSize"];
        EXPECT_EQ(entry["sourceSize"]["w"], frame.width());
        EXPECT_EQ(entry["sourceSize"]["h"], frame.height());
        for (int y = 0; y < f["h"].get<int>(); ++y)
            for (int x = 0; x < f["w"].get<int>(); ++x) {
                // By colour, as a PNG frame of a BMP sheet stores it otherwise.
                const PixelColour got =
                    colourAt(frame, placed["x"].get<int>() + x, placed["y"].get<int>() + y);
                const PixelColour want = colourAt(sheet, f["x"].get<int>() + x, f["y"].get<int>() + y);
                ASSERT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue &&
                            got.alpha == want.alpha)
                    << x << "," << y;
            }
    }
}

TEST_F(Cli, TheAtlasDescribesTheFramesOfAGridOrOfSprites)
{
    // The 64 x 32 sheet in 24 x 24 cells kept past the edge: trimmed frames, as BMP and as PNG.
    const Bitmap walk = readBmp(readFileBytes(sheet()));
    const std::string out = (dir / "grid").string(), atlas = (dir / "grid.json").string();
    // 24 x 24 cells of a 64 x 32 sheet with --partial keep make the last column and row reach past
    // the sheet's edge. The atlas must still place exactly the pixels the files hold.
    for (const char* format : {"bmp", "png"}) {
        const Result r = runWith({"-q", "-W", "24", "-H", "24", "--partial", "keep", "--format", format,
                                  "--atlas", atlas, "-o", out, "-p", "g#", sheet()});
        ASSERT_EQ(r.status, 0) << r.err;
        expectAtlasMatchesFrames(atlas, out, walk);
    }
    // Sprites on transparent pixels.
    Bitmap sprites(30, 12, PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000));
    sprites.fill(0);
    // A 4 x 7 sprite at 1,2 and an 8 x 2 sprite at 12,6, each pixel coloured by its position so
    // that any misplacement shows.
    for (int y = 2; y < 9; ++y)
        for (int x = 1; x < 5; ++x)
            sprites.setPixel(x, y, 0xFF000000u | std::uint32_t(x * 40 + y));
    for (int y = 6; y < 8; ++y)
        for (int x = 12; x < 20; ++x)
            sprites.setPixel(x, y, 0xFF00FF00u | std::uint32_t(x));
    const std::string path = (dir / "sprites.bmp").string(), spriteOut = (dir / "sprites").string();
    test::writeBitmapFile(path, sprites);
    const Result r =
        runWith({"-q", "--sprites", "--atlas", (dir / "s.json").string(), "-o", spriteOut, path});
    ASSERT_EQ(r.status, 0) << r.err;
    expectAtlasMatchesFrames((dir / "s.json").string(), spriteOut, sprites);
}

TEST_F(Cli, TheDryRunWritesTheAtlasAndAPlaceWhereItCannotBeMadeFailsTheRunFirst)
{
    const std::string out = (dir / "out").string(), atlas = (dir / "walk.json").string();
    // A dry run writes the atlas, here with the two frames of 32-wide cells, but no frames.
    const Result dry = runWith({"-n", "-q", "-W", "32", "--atlas", atlas, "-o", out, sheet()});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_FALSE(fs::exists(out));
    std::ifstream in(atlas);
    EXPECT_EQ(nlohmann::json::parse(in)["frames"].size(), 2u);

    const std::string nowhere = (dir / "missing" / "walk.json").string();
    // The atlas's folder does not exist, so the run fails on the atlas with status 1 and creates
    // no folder for it.
    const Result r = runWith({"-q", "-W", "32", "--atlas", nowhere, "-o", out, sheet()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("tessarine-break: Cannot create file", 0), 0u) << r.err;
    EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)); // no frame written, nothing half-written
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(Cli, CellsLeftOutAreNotWrittenAndTheDryRunSaysSo)
{
    const std::string out = (dir / "out").string();
    // -W 16 gives four cells, and --skip-cells 1,3-4 leaves out the first, third and fourth. Only
    // the cell at x = 16 is listed, and it is still numbered 1.
    const Result r = runWith({"-n", "-W", "16", "--skip-cells", "1,3-4", "-o", out, "-p", "f#", sheet()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\t16\t0\t" + out + "/f1.bmp\n");
}

TEST_F(Cli, HelpAndVersionExitWithZero)
{
    const Result help = runWith({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--dry-run"), std::string::npos);
    EXPECT_NE(help.out.find("--sprites [=#RRGGBB]"), std::string::npos);
    const Result version = runWith({"--version"});
    EXPECT_EQ(version.status, 0);
    // TESSARINE_VERSION is a string-literal macro, joined to the expected text at compile time.
    EXPECT_EQ(version.out, "tessarine-break " TESSARINE_VERSION "\n");
}

// What a run may replace: nothing but regular files, links as links, and
// never its own sheet; each refused before any frame is written.
TEST_F(Cli, ARunReplacesOnlyRegularFilesAndNeverItsSheet)
{
    const fs::path out = dir / "out";
    fs::create_directory(out);
    // The FIFO takes the name the f# pattern gives the second frame.
    ASSERT_EQ(::mkfifo((out / "f2.bmp").c_str(), 0644), 0);
    // The hard link w3.bmp shares the sheet's file under the name the w# pattern gives the third
    // frame.
    fs::create_hard_link(sheet(), dir / "w3.bmp");
    // Making a character device needs root. Otherwise the device case keeps an empty message and
    // the loop skips it.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod((out / "d1.bmp").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"a FIFO at a frame's name",
         {"-W", "8", "-o", out.string(), "-p", "f#", sheet()},
         "Cannot create file \"" + (out / "f2.bmp").string() +
             "\". It is a FIFO, which a run never replaces."},
        {"a device at a frame's name",
         {"-W", "8", "-o", out.string(), "-p", "d#", sheet()},
         root ? "Cannot create file \"" + (out / "d1.bmp").string() +
                    "\". It is a device, which a run never replaces."
              : ""},
        {"a frame named as the sheet",
         {"-W", "64", "-p", "walk", sheet()},
         "The frame \"" + sheet() +
             "\" would replace the sheet itself; choose another name or folder for it."},
        {"a frame named as a hard link of the sheet",
         {"-W", "8", "-p", "w#", sheet()},
         "The frame \"" + (dir / "w3.bmp").string() +
             "\" would replace the sheet itself; choose another name or folder for it."},
        {"an atlas named as the sheet",
         {"-n", "--atlas", sheet(), sheet()},
         "The atlas \"" + sheet() +
             "\" would replace the sheet itself; choose another name or folder for it."},
        {"an atlas naming a folder",
         {"-W", "8", "-o", out.string(), "-p", "a#", "--atlas", out.string(), sheet()},
         "Cannot create file \"" + out.string() + "\". It is a folder, which a run never replaces."},
        {"an atlas naming a FIFO",
         {"-W", "8", "-o", out.string(), "-p", "a#", "--atlas", (out / "f2.bmp").string(), sheet()},
         "Cannot create file \"" + (out / "f2.bmp").string() +
             "\". It is a FIFO, which a run never replaces."},
    };
    const std::set<std::string> before = test::filesIn(out);
    const Bitmap sheetPixels = readBmp(readFileBytes(sheet()));
    for (const auto& c : cases) {
        if (c.message.empty())
            continue;
        // Each case is run both for real and as a dry run, and both must refuse it with the same
        // message.
        for (const bool dry : {false, true}) {
            std::vector<std::string> args = c.args;
            if (dry)
                args.insert(args.begin(), "-n");
            const Result r = runWith(args);
            EXPECT_EQ(r.status, 1) << c.name;
            EXPECT_EQ(r.err, "tessarine-break: " + c.message + "\n") << c.name;
            EXPECT_EQ(r.out, "") << c.name;
        }
        // After each case, out and the test folder hold just what they held before, with nothing
        // written and nothing left behind.
        EXPECT_EQ(test::filesIn(out), before) << c.name;
        EXPECT_EQ(test::filesIn(dir.path()), (std::set<std::string>{"out", "walk.bmp", "w3.bmp"})) << c.name;
    }
    EXPECT_TRUE(fs::is_fifo(out / "f2.bmp"));
    // The FIFO is still a FIFO and the sheet's pixels are unchanged.
    EXPECT_EQ(readBmp(readFileBytes(sheet())), sheetPixels);
}

// A link at a frame's name is replaced as a link: what it points to stays.
TEST_F(Cli, ALinkAtAFramesNameIsReplacedNotWrittenThrough)
{
    std::ofstream(dir / "target.txt") << "keep";
    // f1.bmp links to a text file and f2.bmp to the sheet. -W 32 writes frames under both names.
    fs::create_symlink(dir / "target.txt", dir / "f1.bmp");
    fs::create_symlink(sheet(), dir / "f2.bmp");
    const Result r = runWith({"-W", "32", "-p", "f#", sheet()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::is_symlink(dir / "f1.bmp"));
    EXPECT_FALSE(fs::is_symlink(dir / "f2.bmp"));
    // f2.bmp is now a 32-wide frame, while the sheet it pointed to stays 64 wide.
    EXPECT_EQ(readBmp(readFileBytes((dir / "f2.bmp").string())).width(), 32);
    std::ifstream target(dir / "target.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "keep");
    EXPECT_EQ(readBmp(readFileBytes(sheet())).width(), 64);
}

// The temporary files of a run that was killed are removed by the next run
// into that folder; those of a live process stay.
TEST_F(Cli, ARunRemovesTheTemporariesOfRunsThatAreGone)
{
    // The forked child exits at once and is reaped, which leaves a process id for a run that is
    // gone.
    pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // Temporaries are named .tessarine-PID-N.tmp. The stale one carries the reaped child's id and
    // the live one this test process's id.
    const std::string stale = ".tessarine-" + std::to_string(gone) + "-0.tmp";
    const std::string live = ".tessarine-" + std::to_string(::getpid()) + "-0.tmp";
    const fs::path out = dir / "out";
    fs::create_directory(out);
    // .tessarine-notes.tmp does not have that form, so it must stay.
    for (const std::string& name : {stale, live, std::string(".tessarine-notes.tmp")})
        std::ofstream(out / name) << "x";
    ASSERT_EQ(runWith({"-W", "32", "-o", out.string(), "-p", "f#", sheet()}).status, 0);
    EXPECT_EQ(test::filesIn(out), (std::set<std::string>{live, ".tessarine-notes.tmp", "f1.bmp", "f2.bmp"}));
}

TEST_F(Cli, TheSummaryNamesTheFolderTheFramesAreIn)
{
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "out/sub");
    const struct {
        const char* pattern;
        std::string folder;
    } cases[] = {
        {"f#", (dir / "out").string()},
        {"../up#", dir.path().string()},
        {"sub/f#", (dir / "out/sub").string()},
    };
    // The summary names the folder the pattern's path leads to, printed without '..': ../up# gives
    // the test folder and sub/f# gives out/sub.
    for (const auto& c : cases) {
        const Result r = runWith({"-W", "32", "-o", (dir / "out").string(), "-p", c.pattern, sheet()});
        EXPECT_EQ(r.out, "2 frames written to " + c.folder + "\n") << c.pattern;
    }
    EXPECT_TRUE(fs::exists(dir / "up2.bmp"));
}

// One line is one frame, whatever its name holds.
TEST_F(Cli, TheDryRunEscapesNewlinesTabsAndBackslashesInNames)
{
    // The pattern holds a newline, a tab and a backslash. The dry run prints them as \n, \t and
    // \\, so each frame stays one tab-separated line.
    const Result r = runWith({"-n", "-W", "32", "-o", "o", "-p", "a\nb\tc\\#", sheet()});
    EXPECT_EQ(r.out, "1\t0\t0\to/a\\nb\\tc\\\\1.bmp\n2\t32\t0\to/a\\nb\\tc\\\\2.bmp\n");
}

} // namespace
} // namespace tessarine
