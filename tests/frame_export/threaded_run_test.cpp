#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/frame_file_name.h"
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/break_bitmap.h"
#include "frame_export/writing/frame_cutter.h"
#include "frame_export/writing/ordered_run.h"
#include "graphics/bmp.h"
#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "graphics/file_calls.h"
#include "graphics/picture.h"
#include "graphics/png.h"
#include "graphics/rgba.h"
#include "tests/support/bitmaps.h"
#include "tests/support/files.h"
#include "tests/support/reference_png.h"
#include "tests/support/settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessarine {
namespace {

namespace fs = std::filesystem;
using test::filesIn;

std::vector<std::uint8_t> fileBytes(const std::string& path)
{
    const ByteBuffer bytes = readFileBytes(path);
    return {bytes.data(), bytes.data() + bytes.size()};
}

// Counts the positions the run gives, which must come one by one in order.
class OrderedProgress : public ProgressSink {
  public:
    void setMinimum(int) override {}
    void setMaximum(int) override {}
    void setPosition(int position) override
    {
        EXPECT_EQ(position, last + 1);
        last = position;
    }
    int last = 0;
};

struct RunCase {
    std::string name;
    BreakSettings settings; // the name template is set per run
    bool png = false;
};

// The cuts that take each way through the writer: whole cells straight from
// the sheet's rows, cells whose rows start inside a byte, cells past the edge,
// gaps and margins, and sprites on a background.
std::vector<RunCase> runCases()
{
    std::vector<RunCase> cases;
    const auto plain = [](std::uint16_t w, std::uint16_t h) {
        BreakSettings s;
        s.frameWidth = w;
        s.frameHeight = h;
        return s;
    };
    cases.push_back({"cells", plain(16, 12)});
    cases.push_back({"oddCells", plain(7, 5)}); // rows starting inside a byte, and past the edge
    BreakSettings laidOut = plain(9, 9);
    laidOut.layout = SheetLayout{};
    laidOut.layout->offsetX = 3;
    laidOut.layout->offsetY = 2;
    laidOut.layout->gapX = 1;
    laidOut.layout->gapY = 2;
    laidOut.layout->partial = PartialCells::keep;
    cases.push_back({"layout", laidOut});
    BreakSettings png = plain(16, 12);
    png.fileFormat = FrameFileFormat::png;
    cases.push_back({"pngCells", png, true});
    return cases;
}

// Runs every case on a sheet of each format with no threads and with three,
// and compares every file with what the one-frame-at-a-time encoders make of
// the frame as the run cuts it: the same bytes, whatever the threads.
void expectTheFilesOfToday(const Bitmap& sheet)
{
    for (RunCase c : runCases()) {
        // 16-bit samples have no BMP frame.
        if (!c.png && sheet.format().isPng() && sheet.format().bitDepth() == 16)
            continue;
        for (const unsigned workers : {0u, 3u}) {
            const test::TempDir dir;
            c.settings.nameTemplate = (dir / (c.png ? "f####.png" : "f####.bmp")).string();
            c.settings.workers = workers;
            OrderedProgress progress;
            const BreakPlan plan = BreakBitmap(sheet, c.settings, progress);
            ASSERT_GT(plan.count, 3u);
            EXPECT_EQ(progress.last, int(plan.count));
            FrameCutter cutter(sheet, plan, c.settings.fileFormat);
            FrameNames names(c.settings.nameTemplate);
            for (FrameScan scan(plan); !scan.done(); scan.advance()) {
                const Bitmap& frame = cutter.cut(scan);
                // A PNG frame says what libspng's says; its deflate stream is ours.
                const std::vector<std::uint8_t> written = fileBytes(names.name(scan.number()));
                if (c.png)
                    ASSERT_EQ(test::unpackedPng(written),
                              test::unpackedPng(test::referencePng(frame, c.settings.compression)))
                        << c.name << ", " << workers << " threads, frame " << scan.index();
                else
                    ASSERT_EQ(written, encodeBmp(frame))
                        << c.name << ", " << workers << " threads, frame " << scan.index();
            }
            EXPECT_EQ(filesIn(dir.path()).size(), plan.count) << c.name;
        }
    }
}

class TodaysFilesOfEachFormat : public testing::TestWithParam<test::FormatCase> {};

TEST_P(TodaysFilesOfEachFormat, ComeOutByteForByte)
{
    expectTheFilesOfToday(test::patternedBitmap(61, 40, GetParam()));
}

std::vector<test::FormatCase> everyFormat()
{
    std::vector<test::FormatCase> all = test::allFormats();
    for (const test::FormatCase& c : test::pngFormats())
        all.push_back(c);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Formats, TodaysFilesOfEachFormat, testing::ValuesIn(everyFormat()),
                         [](const auto& info) { return info.param.name; });

// A sheet read from a file, mapped, gives the same files as one in memory.
TEST(ThreadedRun, AMappedSheetGivesTheSameFiles)
{
    const test::TempDir dir;
    const Bitmap sheet = test::patternedBitmap(61, 40, {"bgr24", PixelFormat::bgr24(), {}});
    test::writeBitmapFile(dir / "sheet.bmp", sheet);
    const Bitmap mapped = mapSheet((dir / "sheet.bmp").string());
    EXPECT_EQ(mapped, sheet);
    expectTheFilesOfToday(mapped);
}

// A PNG sheet whose rows decode while three threads write the frames of
// the rows done gives the files a run of the whole sheet gives.
TEST(ThreadedRun, APngSheetStillDecodingGivesTheSameFiles)
{
    const test::TempDir dir;
    const Bitmap sheet = test::patternedBitmap(48, 400, {"rgba8", PixelFormat::png(Samples::rgba, 8), {}});
    const std::vector<std::uint8_t> png = encodePng(sheet);
    ByteBuffer bytes(png.size());
    std::memcpy(bytes.data(), png.data(), png.size());
    const std::unique_ptr<PngRowsDecoding> decoding = PngRowsDecoding::start(std::move(bytes));
    ASSERT_NE(decoding, nullptr);
    BreakSettings settings = test::settings((dir / "d/f####.png").string(), 16, 16, 1);
    settings.fileFormat = FrameFileFormat::png;
    settings.workers = 3;
    settings.waitForRows = [&](std::int32_t end) { decoding->waitForRows(end); };
    std::filesystem::create_directories(dir / "d");
    OrderedProgress progress;
    const BreakPlan plan = BreakBitmap(decoding->sheet(), settings, progress);
    decoding->finish();
    BreakSettings whole = settings;
    whole.waitForRows = nullptr;
    whole.nameTemplate = (dir / "w/f####.png").string();
    std::filesystem::create_directories(dir / "w");
    OrderedProgress wholeProgress;
    BreakBitmap(sheet, whole, wholeProgress);
    FrameNames during(settings.nameTemplate), after(whole.nameTemplate);
    for (FrameScan scan(plan); !scan.done(); scan.advance())
        ASSERT_EQ(fileBytes(during.name(scan.number())), fileBytes(after.name(scan.number())))
            << "frame " << scan.index();
    EXPECT_EQ(filesIn(dir / "d").size(), plan.count);
}

const test::FormatCase bgr24{"bgr24", PixelFormat::bgr24(), {}};

// Twelve 10 x 10 frames named from `nameTemplate`, on three threads; the
// failure's text, and how far the progress went.
std::string failureOfTwelveFrames(const std::string& nameTemplate, int* progressed)
{
    BreakSettings settings = test::settings(nameTemplate, 10, 10, 1);
    settings.workers = 3;
    OrderedProgress progress;
    std::string failure = "the run went through";
    try {
        BreakBitmap(test::patternedBitmap(120, 10, bgr24), settings, progress);
    } catch (const Failure& e) {
        failure = e.what();
    }
    *progressed = progress.last;
    return failure;
}

// Frame 5 of 12 cannot be made: its folder is missing. However far the
// threads got, frames 1 to 4 are on disk, none after 5, no temporary file
// anywhere, and the failure is frame 5's.
TEST(ThreadedRun, AFrameThatCannotBeMadeEndsTheRunThere)
{
    for (int round = 0; round < 20; ++round) {
        const test::TempDir dir;
        for (int k = 1; k <= 12; ++k)
            if (k != 5)
                fs::create_directory(dir / "d" += std::to_string(k));
        int progressed = 0;
        EXPECT_EQ(failureOfTwelveFrames((dir / "d#/f.bmp").string(), &progressed),
                  messages::cannotCreateFile((dir / "d5/f.bmp").string(), "No such file or directory"));
        EXPECT_EQ(progressed, 5);
        for (int k = 1; k <= 12; ++k) {
            if (k == 5)
                continue;
            const std::set<std::string> expected =
                k < 5 ? std::set<std::string>{"f.bmp"} : std::set<std::string>{};
            ASSERT_EQ(filesIn(dir / "d" += std::to_string(k)), expected)
                << "frame " << k << ", round " << round;
        }
    }
}

// Frame 5's name is a folder, so it cannot be named when its turn comes,
// while the threads have made frames after it: those vanish with it.
TEST(ThreadedRun, AFrameThatCannotBeNamedEndsTheRunThere)
{
    for (int round = 0; round < 20; ++round) {
        const test::TempDir dir;
        fs::create_directories(dir / "f5.bmp" / "inside");
        int progressed = 0;
        EXPECT_EQ(failureOfTwelveFrames((dir / "f#.bmp").string(), &progressed),
                  messages::cannotCreateFile((dir / "f5.bmp").string(), "Is a directory"));
        EXPECT_EQ(progressed, 5);
        ASSERT_EQ(filesIn(dir.path()),
                  (std::set<std::string>{"f1.bmp", "f2.bmp", "f3.bmp", "f4.bmp", "f5.bmp"}))
            << "round " << round;
    }
}

// What a prepare throws, and where, decides alone: every job before the
// first failing one is committed, whatever the others did.
TEST(RunInOrder, TheFirstFailureInOrderIsTheOneThrown)
{
    for (int round = 0; round < 50; ++round) {
        const test::TempDir dir;
        std::vector<std::uint32_t> before;
        try {
            runInOrder(
                40, 4,
                [&](unsigned, std::uint32_t index) -> std::unique_ptr<AtomicFile> {
                    // Jobs 17 and 23 fail; 23 may well fail first.
                    if (index == 17 || index == 23)
                        throw Failure("job " + std::to_string(index));
                    return std::make_unique<AtomicFile>((dir / std::to_string(index)).string());
                },
                [&](std::uint32_t index) { before.push_back(index); });
            FAIL() << "the run went through";
        } catch (const Failure& e) {
            EXPECT_STREQ(e.what(), "job 17");
        }
        ASSERT_EQ(before.size(), 18u);
        std::set<std::string> expected;
        for (int k = 0; k < 17; ++k)
            expected.insert(std::to_string(k));
        ASSERT_EQ(filesIn(dir.path()), expected) << "round " << round;
    }
}

// The text of the failure that ends a run of these settings, or "no failure".
std::string failureOfRun(const Bitmap& sheet, const BreakSettings& settings)
{
    NoProgress progress;
    try {
        BreakBitmap(sheet, settings, progress);
    } catch (const Failure& e) {
        return e.what();
    }
    return "no failure";
}

// One worker for each processor this process may run on up to four, as few
// as the memory allows, none for a single frame or a single processor, and
// never more than the frames.
TEST(ThreadedRun, TheWorkerCountFollowsTheProcessorsTheFramesAndTheMemory)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ASSERT_EQ(::sched_getaffinity(0, sizeof cpus, &cpus), 0);
    const unsigned processors = unsigned(CPU_COUNT(&cpus));
    const auto upTo = [&](unsigned most) { return processors <= 1 ? 0 : std::min({processors, most, 4u}); };
    const std::uint64_t mib = std::uint64_t(1) << 20;
    const struct {
        std::uint32_t frames;
        std::uint64_t perWorker, limit;
        unsigned expected;
    } cases[] = {
        {0, mib, 12 * mib, 0},
        {1, mib, 12 * mib, 0},
        {2, mib, 12 * mib, upTo(2)},
        {4096, mib, 12 * mib, upTo(12)},
        {4096, 4 * mib, 12 * mib, upTo(3)},
        {4096, 13 * mib, 12 * mib, 0}, // no frame's worth of room: the caller's thread alone
        {4096, 1, std::uint64_t(1) << 40, upTo(64)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(workersFor(c.frames, c.perWorker, c.limit), c.expected)
            << c.frames << " frames, " << c.perWorker << " bytes each of " << c.limit;
    // On one processor the caller's thread does the work alone.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &cpus)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned onOne = workersFor(4096, mib, 12 * mib);
    ASSERT_EQ(::sched_setaffinity(0, sizeof cpus, &cpus), 0);
    EXPECT_EQ(onOne, 0u);
    // A run's own figures: large frames take fewer threads than small ones.
    BreakPlan small, large;
    small.frameWidth = small.frameHeight = 64;
    large.frameWidth = large.frameHeight = 1024;
    EXPECT_LE(threadsMemoryBudget / memoryOfOneThread(large), 1u);
    EXPECT_GE(threadsMemoryBudget / memoryOfOneThread(small), 64u);
}

// A write the system fails on a thread of its own ends the run there, as on
// the caller's: the frames before it whole, none after it.
TEST(ThreadedRun, AWriteThatFailsOnAWorkerEndsTheRunThere)
{
    // Fails every write of the file that the seventh descriptor-writing call reaches.
    class FailingWrites : public FileCalls {
      public:
        ssize_t writev(int fd, const iovec* vectors, int count) override
        {
            if (m_calls.fetch_add(1) == 6) {
                errno = EIO;
                return -1;
            }
            return FileCalls::writev(fd, vectors, count);
        }

      private:
        std::atomic<int> m_calls{0};
    };
    const test::TempDir dir;
    const Bitmap sheet = test::patternedBitmap(160, 10, bgr24);
    FailingWrites calls;
    BreakSettings settings = test::settings((dir / "f##.bmp").string(), 10, 10, 1);
    settings.workers = 3;
    settings.fileCalls = &calls;
    const std::string failure = failureOfRun(sheet, settings);
    EXPECT_NE(failure.find("Input/output error"), std::string::npos) << failure;
    const std::set<std::string> written = filesIn(dir.path());
    EXPECT_LT(written.size(), 16u);
    int k = 0;
    for (const std::string& name : written) {
        EXPECT_EQ(name, "f" + std::string(k + 1 < 10 ? "0" : "") + std::to_string(k + 1) + ".bmp");
        ++k;
    }
}

// Writes `bitmap` as a BMP file whose rows run top-down (a negative height).
void writeTopDown(const fs::path& path, const Bitmap& bitmap)
{
    std::vector<std::uint8_t> file = encodeBmp(bitmap);
    std::int32_t height = 0;
    std::memcpy(&height, file.data() + 22, 4);
    height = -height;
    std::memcpy(file.data() + 22, &height, 4);
    std::uint32_t offset = 0;
    std::memcpy(&offset, file.data() + 10, 4);
    const std::size_t stride = bitmap.stride();
    for (std::int32_t r = 0; r < bitmap.height() / 2; ++r)
        std::swap_ranges(file.begin() + std::ptrdiff_t(offset + r * stride),
                         file.begin() + std::ptrdiff_t(offset + (r + 1) * stride),
                         file.begin() + std::ptrdiff_t(offset + (bitmap.height() - 1 - r) * stride));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// A pixel's colour as one word, to compare.
std::uint32_t argbOf(const Bitmap& bitmap, std::int32_t x, std::int32_t y)
{
    const PixelColour c = colourAt(bitmap, x, y);
    return std::uint32_t(c.alpha) << 24 | std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
}

// The sheet's file shrinks while the run cuts frames from its mapping: to
// half, where the lost pages fault, and by 100 bytes, which the system
// zeroes in the last page without a fault. No crash, the frames before the
// first that reads lost bytes are the original's, and the failure says why.
TEST(ThreadedRun, ASheetWhoseFileShrinksFailsAtTheFirstFrameThatReadsTheLoss)
{
    struct Cut {
        const char* name;
        bool topDown;
        bool toHalf;
        std::optional<std::size_t> framesKept; // frames before the first that reads lost bytes
    };
    // 16 x 10 frames of 64 x 400 pixels, 3 bytes each. Bottom-up, the file's
    // end holds the top row: its last 100 bytes are the top row's pixels from
    // x = 30 on, in frames 2 to 4. Top-down, half the file (38427 bytes) ends
    // in row 199, in the page from byte 36864: the frames of rows 0 to 189
    // end before that page, and the 77th, which ends in it, is failed too,
    // as the file has shrunk into its page; those after it read pages lost
    // or zeroed, and only the guard tells of them.
    for (const Cut cut : {Cut{"half", false, true, std::nullopt}, Cut{"tail", false, false, 1},
                          Cut{"top-down half", true, true, 76}}) {
        // Frames written straight from the mapping, and PNG frames encoded
        // from it. A fault on one worker maps zeros under pages another may
        // be reading, as the guard means to; ThreadSanitizer takes that for a
        // race, so under it every run has one thread.
#ifdef __SANITIZE_THREAD__
        constexpr unsigned workersBeside = 0;
#else
        constexpr unsigned workersBeside = 2;
#endif
        for (const auto& [workers, png] :
             {std::pair{0u, false}, std::pair{workersBeside, false}, std::pair{workersBeside, true}}) {
            const test::TempDir dir;
            const Bitmap original = test::patternedBitmap(64, 400, bgr24);
            const fs::path path = dir / "sheet.bmp";
            if (cut.topDown)
                writeTopDown(path, original);
            else
                test::writeBitmapFile(path, original);
            const Bitmap sheet = mapSheet(path.string());
            ASSERT_TRUE(sheet.pixelsIntact());
            const auto size = off_t(fs::file_size(path));
            ASSERT_EQ(::truncate(path.c_str(), cut.toHalf ? size / 2 : size - 100), 0);
            const fs::path out = dir / "out";
            fs::create_directory(out);
            BreakSettings settings =
                test::settings((out / (png ? "f###.png" : "f###.bmp")).string(), 16, 10, 1);
            settings.workers = workers;
            if (png)
                settings.fileFormat = FrameFileFormat::png;
            const std::string failure = failureOfRun(sheet, settings);
            EXPECT_NE(failure.find(messages::sheetShrank), std::string::npos) << cut.name << ": " << failure;
            const std::set<std::string> written = filesIn(out);
            if (cut.framesKept) {
                EXPECT_EQ(written.size(), *cut.framesKept) << cut.name;
            }
            EXPECT_LT(written.size(), 160u);
            int k = 0;
            for (const std::string& name : written) {
                Bitmap frame(16, 10, original.format());
                frame.copyFrom(original, 16 * (k % 4), 10 * (k / 4));
                const Bitmap written = loadSheet((out / name).string());
                for (std::int32_t y = 0; y < 10; ++y)
                    for (std::int32_t x = 0; x < 16; ++x)
                        ASSERT_EQ(argbOf(written, x, y), argbOf(frame, x, y)) << cut.name << " " << name;
                ++k;
            }
        }
    }
}

} // namespace
} // namespace tessarine
