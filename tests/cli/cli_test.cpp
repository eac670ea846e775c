#include "cli/cli.h"
#include "graphics/bmp.h"
#include "graphics/file_bytes.h"
#include "tests/support/bitmaps.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessarine {
namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result runWith(std::vector<std::string> args)
{
    args.insert(args.begin(), "tessarine-break");
    std::ostringstream out, err;
    const int status = runCli(args, out, err, false);
    return {status, out.str(), err.str()};
}

// A 64 x 32 24-bit sheet, walk.bmp, in a fresh folder.
class Cli : public testing::Test {
  protected:
    void SetUp() override
    {
        test::writeBitmapFile(sheet(), test::patternedBitmap(64, 32, {"bgr24", PixelFormat::bgr24(), {}}));
    }
    std::string sheet() const { return (dir / "walk.bmp").string(); }
    test::TempDir dir;
};

TEST_F(Cli, DefaultsAreWhatOpeningTheSheetFillsIn)
{
    const Result r = runWith({sheet()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 frames written to " + dir.path().string() + "/\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(dir / "walk 01.bmp"));
    EXPECT_TRUE(fs::exists(dir / "walk 02.bmp"));
    EXPECT_EQ(readBmp(readFileBytes((dir / "walk 02.bmp").string())).width(), 32);
}

TEST_F(Cli, DryRunPrintsTheFramesAndWritesNothing)
{
    const std::string out = (dir / "out").string();
    const Result r = runWith({"-n", "-W", "16", "-H", "32", "-s", "65535", "-o", out, "-p", "f#", sheet()});
    EXPECT_EQ(r.status, 0) << r.err;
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
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(Cli, QuietWritesButSaysNothing)
{
    const Result r = runWith({"-q", "-o", (dir / "q").string(), "-W", "8", "-H", "8", sheet()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "q"), fs::directory_iterator()), 32);
}

TEST_F(Cli, BadUsageExitsWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", sheet()},
        {"-W", "0", sheet()},
        {"-W", "65536", sheet()},
        {"-H", "ten", sheet()},
        {"-s", "-1", sheet()},
        {sheet(), sheet()},
    };
    for (const auto& args : cases) {
        const Result r = runWith(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(r.err.rfind("tessarine-break: ", 0), 0u) << r.err;
    }
}

TEST_F(Cli, RefusalsAndFailuresExitWithOneAndSayWhy)
{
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
        {{"-o", sheet() + "/sub", sheet()},
         "tessarine-break: Destination directory is not writable!\n\n" + sheet() + "/sub/walk ##.bmp\n"},
        {{(dir / "none.bmp").string()},
         "tessarine-break: cannot read \"" + (dir / "none.bmp").string() + "\": No such file or directory\n"},
        {{(dir / "empty.bmp").string()},
         "tessarine-break: cannot read \"" + (dir / "empty.bmp").string() + "\": the file is empty\n"},
        // The dry run is refused wherever the run is, but for the probe.
        {{"-n", "-o", "", sheet()}, "tessarine-break: Unable to create directory\n"},
        {{"-n", "-W", "100", sheet()},
         "tessarine-break: No frames can be taken from this image with the specified settings\n"},
    };
    std::ofstream(dir / "empty.bmp").flush();
    for (const auto& c : cases) {
        const Result r = runWith(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Cli, HelpAndVersionExitWithZero)
{
    const Result help = runWith({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--dry-run"), std::string::npos);
    const Result version = runWith({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tessarine-break " TESSARINE_VERSION "\n");
}

} // namespace
} // namespace tessarine
