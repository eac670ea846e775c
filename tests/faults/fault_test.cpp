#include "cli/cli.h"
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

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

extern char** environ;

namespace tessarine {
namespace {

namespace fs = std::filesystem;

const test::FormatCase bgr24{"bgr24", PixelFormat::bgr24(), {}};
using test::filesIn;

// Calls `fault` when the run reaches frame `at` (1-based), before it is written.
class FaultAt : public ProgressSink {
  public:
    FaultAt(int at, std::function<void()> fault) : m_at(at), m_fault(std::move(fault)) {}
    void setMinimum(int) override {}
    void setMaximum(int) override {}
    void setPosition(int position) override
    {
        if (position == m_at)
            m_fault();
    }

  private:
    int m_at;
    std::function<void()> m_fault;
};

// Runs a 50 x 10 sheet in 10 x 10 frames into `folder` with a fault at frame 3;
// returns the failure's text. The run has no threads of its own, so that the
// fault comes before the third frame is made.
std::string runWithFaultAtThird(const fs::path& folder, const std::function<void()>& fault)
{
    const Bitmap source = test::patternedBitmap(50, 10, bgr24);
    FaultAt sink(3, fault);
    BreakSettings settings = test::settings((folder / "f#.bmp").string(), 10, 10, 1);
    settings.workers = 0;
    try {
        BreakBitmap(source, settings, sink);
    } catch (const Failure& e) {
        return e.what();
    }
    return "no failure";
}

// Frames 1 and 2 are whole, nothing else was left behind.
void expectFirstTwoFramesOnly(const fs::path& folder, const std::set<std::string>& others = {})
{
    std::set<std::string> expected = {"f1.bmp", "f2.bmp"};
    expected.insert(others.begin(), others.end());
    EXPECT_EQ(filesIn(folder), expected);
    const Bitmap source = test::patternedBitmap(50, 10, bgr24);
    Bitmap frame(10, 10, source.format());
    frame.copyFrom(source, 10, 0);
    EXPECT_EQ(readBmp(readFileBytes((folder / "f2.bmp").string())), frame);
}

// A small tmpfs in a mount namespace of this process's own, where the system
// lets a test make one.
class SmallDisk {
  public:
    explicit SmallDisk(const fs::path& at, const char* size)
    {
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        m_mounted = ownNamespace &&
                    ::mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
        m_at = at;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    bool makeReadOnly() const
    {
        return ::mount(nullptr, m_at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    fs::path m_at;
    bool m_mounted = false;
};

TEST(Faults, AFullDiskEndsTheRunCleanly)
{
    const test::TempDir dir;
    const SmallDisk disk(dir.path(), "64k");
    if (!disk.mounted())
        GTEST_SKIP()
            << "no tmpfs can be mounted here; the file-size limit test below covers the write failure";
    // Fill the disk when the third frame comes, leaving less than a frame.
    const std::string failure = runWithFaultAtThird(dir.path(), [&] {
        std::ofstream filler(dir / "filler", std::ios::binary);
        const std::string block(1024, 'x');
        while (filler.write(block.data(), std::streamsize(block.size())))
            ;
    });
    EXPECT_EQ(failure, messages::cannotCreateFile((dir / "f3.bmp").string(), "No space left on device"));
    expectFirstTwoFramesOnly(dir.path(), {"filler"});
}

TEST(Faults, AWriteTheSystemRefusesMidRunKeepsTheEarlierFrames)
{
    // The file-size limit makes the kernel fail the third frame's write.
    const test::TempDir dir;
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto restore = [&] { ::setrlimit(RLIMIT_FSIZE, &saved); };
    const sighandler_t previous = ::signal(SIGXFSZ, SIG_IGN);
    const std::string failure = runWithFaultAtThird(dir.path(), [&] {
        const rlimit small{100, saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    restore();
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(failure, messages::cannotCreateFile((dir / "f3.bmp").string(), "File too large"));
    expectFirstTwoFramesOnly(dir.path());
}

TEST(Faults, ADestinationMadeReadOnlyMidRun)
{
    const test::TempDir dir;
    const fs::path out = dir / "out";
    fs::create_directory(out);
    std::unique_ptr<SmallDisk> disk;
    if (::geteuid() == 0) {
        // Permissions do not stop root: a read-only file system does.
        disk = std::make_unique<SmallDisk>(out, "1m");
        if (!disk->mounted())
            GTEST_SKIP() << "running as root with no tmpfs to make read-only";
    }
    const std::string failure = runWithFaultAtThird(out, [&] {
        if (disk)
            ASSERT_TRUE(disk->makeReadOnly());
        else
            fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    });
    EXPECT_EQ(failure.rfind(messages::cannotCreateFile((out / "f3.bmp").string(), ""), 0), 0u) << failure;
    expectFirstTwoFramesOnly(out);
}

TEST(Faults, AFrameNameTakenByAFolderMidRun)
{
    const test::TempDir dir;
    std::ofstream(dir / "f4.bmp") << "keep";
    const std::string failure =
        runWithFaultAtThird(dir.path(), [&] { fs::create_directory(dir / "f3.bmp"); });
    EXPECT_EQ(failure, messages::cannotCreateFile((dir / "f3.bmp").string(), "Is a directory"));
    expectFirstTwoFramesOnly(dir.path(), {"f3.bmp", "f4.bmp"});
    std::ifstream kept(dir / "f4.bmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
}

int runCliQuietly(const std::vector<std::string>& args, std::string* err = nullptr)
{
    std::vector<std::string> full = {"tessarine-break"};
    full.insert(full.end(), args.begin(), args.end());
    std::ostringstream out, errors;
    const int status = runCli(full, out, errors, false);
    if (err)
        *err = errors.str();
    return status;
}

TEST(Faults, NamesTheFileSystemCannotTake)
{
    const test::TempDir dir;
    test::writeBitmapFile(dir / "s.bmp", test::patternedBitmap(20, 10, bgr24));
    std::string err;
    // Longer than a file name may be: the probe refuses before anything is written.
    EXPECT_EQ(runCliQuietly({"-W", "10", "-H", "10", "-o", (dir / "out").string(), "-p",
                             std::string(300, 'n') + "#", (dir / "s.bmp").string()},
                            &err),
              1);
    EXPECT_EQ(err.rfind("tessarine-break: Destination directory is not writable!", 0), 0u) << err;
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    // A '/' in the pattern names a folder inside the destination: refused while
    // it is missing, written into once it is there.
    EXPECT_EQ(runCliQuietly({"-W", "10", "-H", "10", "-o", (dir / "out").string(), "-p", "sub/f#",
                             (dir / "s.bmp").string()}),
              1);
    fs::create_directory(dir / "out/sub");
    EXPECT_EQ(runCliQuietly({"-W", "10", "-H", "10", "-o", (dir / "out").string(), "-p", "sub/f#",
                             (dir / "s.bmp").string()}),
              0);
    EXPECT_EQ(filesIn(dir / "out/sub"), (std::set<std::string>{"f1.bmp", "f2.bmp"}));
}

// Peak resident memory of tessarine-break over these arguments, in bytes.
std::int64_t peakMemoryOfRun(const std::vector<std::string>& args)
{
    std::vector<std::string> full = {TESSARINE_BREAK_PATH, "-q"};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : full)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::int64_t(usage.ru_maxrss) * 1024;
}

constexpr std::int64_t headroom = std::int64_t(64) << 20;

// A sanitizer's shadow memory is not the program's own, so the figures below
// mean something only in a plain build.
#ifdef TESSARINE_SANITIZED
#define SKIP_WHEN_SANITIZED() GTEST_SKIP() << "memory is not measured under sanitizers"
#else
#define SKIP_WHEN_SANITIZED()
#endif

TEST(Faults, ARunOfExactly65536FramesCompletesWithinMemory)
{
    SKIP_WHEN_SANITIZED();
    const test::TempDir dir;
    test::writeBitmapFile(dir / "s.bmp", test::patternedBitmap(256, 256, bgr24));
    const std::int64_t peak = peakMemoryOfRun({"-W", "1", "-H", "1", "-s", "0", "-p", "f#####", "-o",
                                               (dir / "out").string(), (dir / "s.bmp").string()});
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, std::int64_t(fs::file_size(dir / "s.bmp")) + headroom);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 65536);
    EXPECT_TRUE(fs::exists(dir / "out/f65535.bmp"));
}

TEST(Faults, TheLargestSheetTheReaderTakesCompletesWithinMemory)
{
    SKIP_WHEN_SANITIZED();
    const test::TempDir dir;
    // 2^28 pixels at 8 bits: a 256 MiB sheet in 4096 frames.
    std::vector<ColourEntry> table(256);
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(255 - i)};
    {
        Bitmap sheet(16384, 16384, PixelFormat::indexed(8), table);
        for (std::int32_t y = 0; y < sheet.height(); ++y)
            std::memset(sheet.row(y), y & 0xFF, sheet.rowBytes());
        test::writeBitmapFile(dir / "big.bmp", sheet);
    }
    const std::int64_t peak =
        peakMemoryOfRun({"-W", "256", "-H", "256", "-o", (dir / "out").string(), (dir / "big.bmp").string()});
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, std::int64_t(fs::file_size(dir / "big.bmp")) + headroom);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 4096);
    const Bitmap last = readBmp(readFileBytes((dir / "out/big 4096.bmp").string()));
    EXPECT_EQ(last.pixel(0, 255), std::uint32_t(255));
}

// Finding the grid of the largest sheet, one sprite on its background, takes
// little beside the sheet: nothing the size of the sheet is held for its pieces.
TEST(Faults, FindingTheGridOfTheLargestSheetTakesLittleBesideIt)
{
    SKIP_WHEN_SANITIZED();
    const test::TempDir dir;
    {
        Bitmap sheet(16384, 16384, PixelFormat::indexed(8), {{255, 255, 255}, {0, 0, 0}});
        for (std::int32_t y = 2000; y < 14000; ++y)
            std::memset(sheet.row(y) + 3000, 1, 9000);
        test::writeBitmapFile(dir / "one.bmp", sheet);
    }
    const std::int64_t peak = peakMemoryOfRun({"--detect", (dir / "one.bmp").string()});
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, std::int64_t(fs::file_size(dir / "one.bmp")) + headroom);
}

// Running out of memory is a failure with a reason, not "std::bad_alloc".
TEST(Faults, RunningOutOfMemoryIsSaidInWords)
{
    SKIP_WHEN_SANITIZED();
    const test::TempDir dir;
    {
        Bitmap sheet(8192, 8192, PixelFormat::indexed(8), std::vector<ColourEntry>(256));
        test::writeBitmapFile(dir / "big.bmp", sheet);
    }
    const std::string command = "ulimit -v 60000; '" + std::string(TESSARINE_BREAK_PATH) + "' -n -o '" +
                                (dir / "out").string() + "' '" + (dir / "big.bmp").string() + "' 2> '" +
                                (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(dir / "err.txt");
    const std::string err{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(err, std::string("tessarine-break: ") + messages::outOfMemory + "\n");
}

// tessarine-break started on these arguments, its standard error in a file.
class BreakProcess {
  public:
    BreakProcess(std::vector<std::string> args, const fs::path& errFile)
    {
        args.insert(args.begin(), TESSARINE_BREAK_PATH);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        ::posix_spawn_file_actions_destroy(&actions);
    }
    ~BreakProcess()
    {
        if (m_pid > 0 && !m_waited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }
    // The wait status, or -1 where it has not ended within `seconds`.
    int wait(int seconds)
    {
        for (int tick = 0; tick < seconds * 100; ++tick) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_waited = true;
                return status;
            }
            ::usleep(10000);
        }
        return -1;
    }

  private:
    pid_t m_pid = -1;
    bool m_waited = false;
};

std::string fileText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A FIFO named as the sheet is refused at once: nothing waits for a writer.
TEST(Faults, AFifoGivenAsTheSheetIsRefusedWithoutBlocking)
{
    const test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "s.bmp").c_str(), 0644), 0);
    BreakProcess run({(dir / "s.bmp").string()}, dir / "err.txt");
    const int status = run.wait(20);
    ASSERT_NE(status, -1) << "the run blocked on the FIFO";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(fileText(dir / "err.txt"), "tessarine-break: cannot read \"" + (dir / "s.bmp").string() +
                                             "\": it is not a regular file\n");
}

// SIGINT or SIGTERM in the middle of a run that replaces frames ends it
// with that signal, every frame named whole and no temporary file left.
TEST(Faults, AnInterruptedRunLeavesNoTemporaryFile)
{
    const test::TempDir dir;
    test::writeBitmapFile(dir / "s.bmp", test::patternedBitmap(256, 256, bgr24));
    const std::vector<std::string> args = {"-W",
                                           "1",
                                           "-H",
                                           "1",
                                           "-s",
                                           "0",
                                           "-p",
                                           "f#####",
                                           "-o",
                                           (dir / "out").string(),
                                           (dir / "s.bmp").string()};
    BreakProcess first(args, dir / "err.txt");
    ASSERT_EQ(first.wait(120), 0);
    for (const int signal : {SIGINT, SIGTERM, SIGINT, SIGTERM}) {
        BreakProcess run(args, dir / "err.txt");
        // Replacing 65536 frames takes far longer than this.
        ::usleep(50000);
        ::kill(run.pid(), signal);
        const int status = run.wait(120);
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        std::size_t frames = 0;
        for (const auto& entry : fs::directory_iterator(dir / "out")) {
            EXPECT_EQ(entry.path().filename().string().rfind(".tessarine-", 0), std::string::npos)
                << entry.path();
            ++frames;
        }
        EXPECT_EQ(frames, 65536u);
        EXPECT_EQ(fs::file_size(dir / "out/f00000.bmp"), fs::file_size(dir / "out/f65535.bmp"));
    }
}

// --sync writes the same frames and atlas; durability itself is the
// system's to keep, so what is seen here is that nothing else changes.
TEST(Faults, SyncedRunsWriteTheSameFiles)
{
    const test::TempDir dir;
    test::writeBitmapFile(dir / "s.bmp", test::patternedBitmap(64, 16, bgr24));
    for (const char* out : {"plain", "synced"}) {
        std::vector<std::string> args = {"-W",
                                         "16",
                                         "-o",
                                         (dir / out).string(),
                                         "--atlas",
                                         (dir / out).string() + "/atlas.json",
                                         (dir / "s.bmp").string()};
        if (std::string(out) == "synced")
            args.insert(args.begin(), "--sync");
        EXPECT_EQ(runCliQuietly(args), 0);
    }
    EXPECT_EQ(filesIn(dir / "plain"), filesIn(dir / "synced"));
    for (const std::string& name : filesIn(dir / "plain"))
        EXPECT_EQ(fileText(dir / "plain" / name), fileText(dir / "synced" / name)) << name;
}

} // namespace
} // namespace tessarine
