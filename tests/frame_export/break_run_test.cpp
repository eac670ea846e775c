/*
 * Tests BreakBitmap, which cuts a source bitmap into numbered BMP frame files, together with
 * prepareBreak, CanWriteFile and defaultsFor. The runs are checked by the names written, by the
 * frames' pixels read back through readBmp, and by the progress they report. Refusals must come
 * before any file is written. A frame that fails leaves the earlier ones in place, and a replaced
 * frame gets the usual permissions. The fourth argument of test::settings is the first frame's
 * number, as IndicesWrapAt65536 shows.
 */
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/break_bitmap.h"
#include "frame_export/writing/break_command.h"
#include "graphics/bmp.h"
#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "tests/support/bitmaps.h"
#include "tests/support/files.h"
#include "tests/support/settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace tessarine {
namespace {

namespace fs = std::filesystem;

using test::filesIn;

// Keeps the range it is given and every position in order; -1 marks a bound that was never set.
class RecordingProgress : public ProgressSink {
  public:
    void setMinimum(int minimum) override { this->minimum = minimum; }
    void setMaximum(int maximum) override { this->maximum = maximum; }
    void setPosition(int position) override { positions.push_back(position); }
    int minimum = -1;
    int maximum = -1;
    std::vector<int> positions;
};

class WholeRun : public testing::TestWithParam<test::FormatCase> {};

// 100 x 60 in 30 x 30 frames: every frame read back equals its rectangle of the
// source, white where it reaches past the edge, in the source's format.
TEST_P(WholeRun, EveryFrameIsItsRectangleOfTheSource)
{
    const test::FormatCase& format = GetParam();
    const Bitmap source = test::patternedBitmap(100, 60, format);
    const test::TempDir dir;
    RecordingProgress progress;
    BreakBitmap(source, test::settings((dir / "f##.bmp").string(), 30, 30, 1), progress);

    EXPECT_EQ(progress.minimum, 0);
    // Six frames give the range 0 to 6, and the position is reported once after each frame, from 1
    // up to 6.
    EXPECT_EQ(progress.maximum, 6);
    EXPECT_EQ(progress.positions, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(filesIn(dir.path()),
              (std::set<std::string>{"f01.bmp", "f02.bmp", "f03.bmp", "f04.bmp", "f05.bmp", "f06.bmp"}));
    // The walk goes across rows 100 wide: x = 0, 30, 60, 90, then the next row at 0, 30. The count
    // of six stops it before (60, 30).
    const int corners[6][2] = {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {0, 30}, {30, 30}};
    for (int k = 0; k < 6; ++k) {
        const std::string name = "f0" + std::to_string(k + 1) + ".bmp";
        const Bitmap frame = readBmp(readFileBytes((dir / name).string()));
        // 2-bit sources come back as 4-bit indexed with the same colour table; every other format
        // comes back as it was.
        const bool twoBit = format.format.bitsPerPixel == 2;
        EXPECT_EQ(frame.format(), twoBit ? PixelFormat::indexed(4) : format.format) << name;
        EXPECT_EQ(frame.colourTable(), format.colourTable) << name;
        ASSERT_EQ(frame.width(), 30);
        ASSERT_EQ(frame.height(), 30);
        const std::uint32_t white = source.whiteValue();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                const int sx = corners[k][0] + x, sy = corners[k][1] + y;
                // Pixels past column 99 or row 59 must be the source's white. For example, frame 4
                // at x = 90 holds only 10 source columns.
                const std::uint32_t expected = sx < 100 && sy < 60 ? source.pixel(sx, sy) : white;
                ASSERT_EQ(frame.pixel(x, y), expected) << name << " at (" << x << ", " << y << ")";
            }
    }
}

// Each format's name becomes the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(Formats, WholeRun, testing::ValuesIn(test::allFormats()),
                         [](const auto& info) { return info.param.name; });

// A function-local static, so the returned reference stays valid for every test; bgr24 needs no
// colour table.
const test::FormatCase& bgr24()
{
    static const test::FormatCase c{"bgr24", PixelFormat::bgr24(), {}};
    return c;
}

TEST(BreakBitmap, OneFrameOfTheWholeSourceIsTheSource)
{
    const Bitmap source = test::patternedBitmap(17, 9, bgr24());
    const test::TempDir dir;
    NoProgress progress;
    BreakBitmap(source, test::settings((dir / "one#.bmp").string(), 17, 9, 1), progress);
    // One frame the size of the source, numbered from 1 with pattern "one#", gives one1.bmp equal
    // to the source pixel for pixel.
    EXPECT_EQ(readBmp(readFileBytes((dir / "one1.bmp").string())), source);
}

// 30 x 10 in 10 x 10 frames gives three frames. Starting at 65535, the numbers wrap to 0 and 1,
// and a single '#' still prints all five digits of 65535.
TEST(BreakBitmap, IndicesWrapAt65536)
{
    const test::TempDir dir;
    NoProgress progress;
    BreakBitmap(test::patternedBitmap(30, 10, bgr24()),
                test::settings((dir / "f#.bmp").string(), 10, 10, 65535), progress);
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"f65535.bmp", "f0.bmp", "f1.bmp"}));
}

// Returns the Refusal's text, or "written" when BreakBitmap returns normally; any other exception
// propagates to the test.
std::string refusalOf(std::int32_t w, std::int32_t h, std::uint16_t fw, std::uint16_t fh,
                      const std::string& pattern, const test::TempDir& dir)
{
    NoProgress progress;
    try {
        BreakBitmap(test::patternedBitmap(w, h, bgr24()), test::settings((dir / pattern).string(), fw, fh, 1),
                    progress);
    } catch (const Refusal& e) {
        return e.what();
    }
    return "written";
}

TEST(BreakBitmap, RefusalsWriteNothing)
{
    const test::TempDir dir;
    // In turn: a zero width; a frame wider than the source, giving no frames; 300 x 300 in 1 x 1,
    // giving 90000 frames; and two frames under a name without '#'. The check after them shows
    // that none of these wrote a file.
    EXPECT_EQ(refusalOf(100, 100, 0, 10, "f#.bmp", dir), messages::zeroFrameSize);
    EXPECT_EQ(refusalOf(100, 100, 200, 10, "f#.bmp", dir), messages::noFrames);
    EXPECT_EQ(refusalOf(300, 300, 1, 1, "f#.bmp", dir), messages::tooManyFrames(90000));
    EXPECT_EQ(refusalOf(20, 10, 10, 10, "same.bmp", dir), messages::noNumberSlot);
    EXPECT_TRUE(filesIn(dir.path()).empty());
    // One frame needs no number.
    EXPECT_EQ(refusalOf(10, 10, 10, 10, "same.bmp", dir), "written");
}

TEST(BreakBitmap, AFailedFrameKeepsTheEarlierOnesAndLeavesNoTemporaryFile)
{
    const test::TempDir dir;
    fs::create_directory(dir / "f3.bmp"); // the third frame's name is taken by a folder
    NoProgress progress;
    const std::string expected = messages::cannotCreateFile((dir / "f3.bmp").string(), "Is a directory");
    try {
        BreakBitmap(test::patternedBitmap(50, 10, bgr24()),
                    test::settings((dir / "f#.bmp").string(), 10, 10, 1), progress);
        FAIL() << "the run went through";
    } catch (const Failure& e) {
        EXPECT_EQ(e.what(), expected);
    }
    // 50 x 10 in 10 x 10 gives five frames. The run stops at the third, so f1 and f2 stay, f3 is
    // still the folder, and no f4, f5 or temporary name exists.
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"f1.bmp", "f2.bmp", "f3.bmp"}));
    EXPECT_TRUE(fs::is_directory(dir / "f3.bmp"));
}

TEST(BreakBitmap, ReplacesAnExistingFrameWithTheUsualPermissions)
{
    const test::TempDir dir;
    std::ofstream(dir / "f1.bmp") << "old";
    // The earlier frame is owner read and write only. With umask 022 the replacement must also be
    // readable by group and others, so its mode is the usual new-file mode rather than the old
    // one's. The umask is restored at once so later tests are unaffected.
    fs::permissions(dir / "f1.bmp", fs::perms::owner_read | fs::perms::owner_write);
    const mode_t saved = ::umask(022);
    NoProgress progress;
    const Bitmap source = test::patternedBitmap(10, 10, bgr24());
    BreakBitmap(source, test::settings((dir / "f#.bmp").string(), 10, 10, 1), progress);
    ::umask(saved);
    EXPECT_EQ(readBmp(readFileBytes((dir / "f1.bmp").string())), source);
    EXPECT_EQ(fs::status(dir / "f1.bmp").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                            fs::perms::group_read | fs::perms::others_read);
}

TEST(PrepareBreak, MakesTheFolderAndProbesWithoutTouchingAnExistingFile)
{
    const test::TempDir dir;
    const std::string destination = (dir / "a/b/c").string();
    // prepareBreak creates the missing folders and returns destination, '/', pattern and ".bmp".
    // The probe it writes there is removed again.
    EXPECT_EQ(prepareBreak(destination, "walk ##"), destination + "/walk ##.bmp");
    EXPECT_TRUE(fs::is_directory(destination));
    EXPECT_TRUE(filesIn(destination).empty()); // the probe file is gone

    std::ofstream(destination + "/walk ##.bmp") << "keep me";
    // A trailing slash gives the same path without doubling it, and an existing file at that name
    // keeps its content through the probe.
    EXPECT_EQ(prepareBreak(destination + "/", "walk ##"), destination + "/walk ##.bmp");
    std::ifstream kept(destination + "/walk ##.bmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

TEST(PrepareBreak, RefusesADestinationItCannotWriteIn)
{
    const test::TempDir dir;
    std::ofstream(dir / "file") << "x";
    // A folder cannot be made under a regular file, so this gives a Refusal naming the full frame
    // path. An empty destination gives a Failure instead.
    const std::string destination = (dir / "file/sub").string();
    try {
        prepareBreak(destination, "f#");
        FAIL() << "probe passed";
    } catch (const Refusal& e) {
        EXPECT_EQ(e.what(), "Destination directory is not writable!\n\n" + destination + "/f#.bmp");
    }
    try {
        prepareBreak("", "f#");
        FAIL() << "empty destination accepted";
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(), "Unable to create directory");
    }
    // A name longer than the file system allows fails the probe too.
    EXPECT_FALSE(CanWriteFile((dir / std::string(300, 'n')).string()));
}

TEST(DefaultsFor, AreTheFoldersAndTheNamePlusNumber)
{
    // The destination is the source's folder with its slash, or "./" when there is none. The
    // pattern is the name without its last extension, uppercase included, followed by " ##".
    EXPECT_EQ(defaultsFor("/art/walk.bmp").destination, "/art/");
    EXPECT_EQ(defaultsFor("/art/walk.bmp").pattern, "walk ##");
    EXPECT_EQ(defaultsFor("walk.cycle.BMP").pattern, "walk.cycle ##");
    EXPECT_EQ(defaultsFor("walk.bmp").destination, "./");
}

} // namespace
} // namespace tessarine
