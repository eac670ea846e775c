#include "cli/terminal_progress.h"
#include "graphics/bitmap.h"
#include "graphics/png.h"
#include "tests/cli/cli_run.h"
#include "tests/support/bitmaps.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessarine {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of sheets: two BMPs of 64 x 32 and, in a subfolder, a PNG of 48 x 16;
// beside them a text file and a file that says it is a BMP and is not.
class ManySheets : public testing::Test {
  protected:
    void SetUp() override
    {
        fs::create_directories(dir / "in" / "sub");
        test::writeBitmapFile(dir / "in" / "walk.bmp",
                              test::patternedBitmap(64, 32, {"bgr24", PixelFormat::bgr24(), {}}));
        test::writeBitmapFile(dir / "in" / "run.bmp",
                              test::patternedBitmap(64, 32, {"bgr24", PixelFormat::bgr24(), {}}));
        // Four sprites in cells of 16 on a transparent background, a grid to find.
        Bitmap jump(64, 16, PixelFormat::png(Samples::rgba, 8));
        for (int cell = 0; cell < 4; ++cell)
            test::fillRectangle(jump, cell * 16 + 3, 2, 9, 12, 0xFF2040C0u + std::uint64_t(cell) * 0x30);
        const std::vector<std::uint8_t> png = encodePng(jump);
        std::ofstream(dir / "in" / "sub" / "jump.sheet", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        std::ofstream(dir / "in" / "notes.txt") << "not a sheet\n";
    }
    std::string in(const std::string& name = "") const { return (dir / "in" / name).string(); }
    test::TempDir dir;
};

// A folder gives its sheets in name order, told by content; each keeps its
// own defaults (its folder, its name and " ##", frames of its height).
TEST_F(ManySheets, AFolderCutsEachSheetWithItsOwnDefaults)
{
    // -r takes the subfolder's PNG too, named .sheet; -o gives each sheet a folder of its name.
    const std::string out = (dir / "out").string();
    const test::CliResult all = test::runCliWith({"-r", "-q", "-W", "16", "-o", out, in()});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "");
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"jump", "run", "walk"}));
    EXPECT_EQ(filesIn(dir / "out" / "jump"),
              (std::vector<std::string>{"jump 01.png", "jump 02.png", "jump 03.png", "jump 04.png"}));
    EXPECT_EQ(filesIn(dir / "out" / "walk").size(), 4u);
    // Without -o, each sheet's frames go beside it; without -r, the subfolder is not walked.
    const test::CliResult r = test::runCliWith({dir.path() / "in"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 sheets, 4 frames written\n");
    EXPECT_EQ(filesIn(dir / "in"),
              (std::vector<std::string>{"notes.txt", "run 01.bmp", "run 02.bmp", "run.bmp", "sub",
                                        "walk 01.bmp", "walk 02.bmp", "walk.bmp"}));
}

// A sheet that fails stops no other; the summary names it with its reason,
// and the exit status is the worst seen.
TEST_F(ManySheets, ASheetThatFailsStopsNoOther)
{
    std::ofstream(in("broken.bmp")) << "BM but no more";
    const std::string out = (dir / "out").string();
    const test::CliResult r =
        test::runCliWith({"-W", "32", "-o", out, in("broken.bmp"), in("walk.bmp"), in("gone.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1 sheet, 2 frames written\n");
    EXPECT_NE(r.err.find("tessarine-break: cannot read \"" + in("broken.bmp") + "\": "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("tessarine-break: cannot read \"" + in("gone.png") + "\": "), std::string::npos)
        << r.err;
    EXPECT_EQ(filesIn(dir / "out" / "walk"), (std::vector<std::string>{"walk 01.bmp", "walk 02.bmp"}));
    // Bad usage in one sheet is the worst status; a folder of no sheets is a failure of its own.
    fs::create_directories(dir / "empty");
    const test::CliResult worst = test::runCliWith(
        {"-q", "-W", "32", "--skip-cells", "3", "-o", out, in("walk.bmp"), (dir / "empty").string()});
    EXPECT_EQ(worst.status, 2);
    EXPECT_NE(worst.err.find("the folder \"" + (dir / "empty").string() +
                             "\" holds no sheet (BMP, PNG, GIF, TGA or WebP)"),
              std::string::npos)
        << worst.err;
    // Two sheets whose frames would have the same names: the second is refused, not written over the first.
    const test::CliResult twice = test::runCliWith({"-q", "-p", "f#", in("walk.bmp"), in("run.bmp")});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find(in("run.bmp") + ": another sheet of this run writes frames of these names"),
              std::string::npos)
        << twice.err;
}

// With several sheets, an atlas names a folder or holds {name}; each sheet gets its own.
TEST_F(ManySheets, EachSheetGetsItsOwnAtlas)
{
    const std::string out = (dir / "out").string();
    const test::CliResult named =
        test::runCliWith({"-q", "-W", "32", "-o", out, "--atlas", (dir / "atlases" / "{name}.json").string(),
                          in("walk.bmp"), in("run.bmp")});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(filesIn(dir / "atlases"), (std::vector<std::string>{"run.json", "walk.json"}));
    const test::CliResult folder =
        test::runCliWith({"-q", "-W", "32", "-o", out, "--atlas", (dir / "godot/").string(), "--atlas-format",
                          "godot", in("walk.bmp"), in("run.bmp")});
    EXPECT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(filesIn(dir / "godot"), (std::vector<std::string>{"run.tres", "walk.tres"}));
    const test::CliResult one = test::runCliWith(
        {"-q", "-W", "32", "-o", out, "--atlas", (dir / "one.json").string(), in("walk.bmp"), in("run.bmp")});
    EXPECT_EQ(one.status, 2);
    EXPECT_NE(one.err.find("--atlas: with several sheets, name a folder"), std::string::npos) << one.err;
}

// --json: one object on standard output, for a run, a dry run, --detect and a refusal.
TEST_F(ManySheets, JsonReportsEachSheet)
{
    const std::string out = (dir / "out").string();
    const test::CliResult run = test::runCliWith(
        {"--json", "-W", "32", "--offset", "0,0", "-o", out, in("walk.bmp"), in("missing.bmp")});
    EXPECT_EQ(run.status, 1);
    const Json report = Json::parse(run.out);
    EXPECT_EQ(report["framesWritten"], 2);
    EXPECT_EQ(report["sheetsFailed"], 1);
    EXPECT_EQ(report["dryRun"], false);
    ASSERT_EQ(report["sheets"].size(), 2u);
    const Json& walk = report["sheets"][0];
    EXPECT_EQ(walk["source"], in("walk.bmp"));
    EXPECT_EQ(walk["status"], 0);
    EXPECT_TRUE(walk["error"].is_null());
    EXPECT_EQ(walk["layout"]["options"], "-W 32 -H 32 --offset 0,0");
    EXPECT_EQ(walk["layout"]["rule"], "layout");
    EXPECT_EQ(walk["layout"]["frameWidth"], 32);
    EXPECT_EQ(
        walk["frames"][1],
        (Json{
            {"file", out + "/walk/walk 02.bmp"}, {"number", 2}, {"x", 32}, {"y", 0}, {"w", 32}, {"h", 32}}));
    const Json& missing = report["sheets"][1];
    EXPECT_EQ(missing["status"], 1);
    EXPECT_EQ(missing["error"].get<std::string>().rfind("cannot read \"" + in("missing.bmp") + "\": ", 0),
              0u);
    EXPECT_TRUE(missing["layout"].is_null());

    const test::CliResult dry = test::runCliWith({"--json", "-n", "-W", "16", in("walk.bmp")});
    EXPECT_EQ(dry.status, 0) << dry.err;
    const Json dryReport = Json::parse(dry.out);
    EXPECT_EQ(dryReport["dryRun"], true);
    EXPECT_EQ(dryReport["framesWritten"], 0);
    EXPECT_EQ(dryReport["sheets"][0]["frames"].size(), 4u);
    EXPECT_FALSE(fs::exists(dir / "in" / "walk 01.bmp"));

    const test::CliResult detect =
        test::runCliWith({"--json", "--detect", "--guesses", "2", in("sub/jump.sheet")});
    const Json guesses = Json::parse(detect.out);
    ASSERT_TRUE(guesses["sheets"][0].contains("guesses")) << detect.out;
    EXPECT_EQ(guesses["sheets"][0]["guesses"][0]["options"].get<std::string>().rfind("-W ", 0), 0u);

    const test::CliResult refused = test::runCliWith({"--json", "-W", "0", in("walk.bmp")});
    EXPECT_EQ(refused.status, 2); // bad usage stays the parser's, with no JSON
    const test::CliResult zero = test::runCliWith({"--json", "-q", "--grid", "65x1", in("walk.bmp")});
    EXPECT_EQ(zero.status, 1);
    const Json refusal = Json::parse(zero.out);
    EXPECT_EQ(refusal["sheets"][0]["status"], 1);
    EXPECT_FALSE(refusal["sheets"][0]["error"].get<std::string>().empty());
}

// One bar fills across every sheet and names the sheet in progress.
TEST(SheetsProgress, OneBarFillsAcrossTheSheets)
{
    std::ostringstream terminal;
    {
        TerminalProgress bar(terminal);
        bar.setSheet(1, 2, "b.png");
        bar.setMinimum(0);
        bar.setMaximum(10);
        bar.setPosition(10); // the last frame is always drawn
    }
    const std::string line = terminal.str();
    EXPECT_NE(line.find("sheet 2/2 b.png [" + std::string(30, '#') + "] 10/10 frames"), std::string::npos)
        << line;
    std::ostringstream half;
    {
        TerminalProgress bar(half);
        bar.setSheet(0, 2, "a.png");
        bar.setMaximum(4);
        bar.setPosition(4);
    }
    EXPECT_NE(half.str().find("sheet 1/2 a.png [" + std::string(15, '#') + std::string(15, ' ') + "] 4/4"),
              std::string::npos)
        << half.str();
}

} // namespace
} // namespace tessarine
