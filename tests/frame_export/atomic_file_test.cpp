/*
 * Tests that AtomicFile, after a frame is written through its descriptor, either commit()s it
 * under the final name whole or leaves the directory as it was. FailingClose is handed to
 * AtomicFile as its FileCalls so that a chosen close() reports EIO after really closing. Each test
 * builds the AtomicFile with the path, the calls and true, writes through descriptor(), and calls
 * commit() inside an inner scope. The checks on the directory run only after that scope ends.
 */
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/atomic_file.h"
#include "graphics/error.h"
#include "graphics/file_calls.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tessarine {
namespace {

// Fails the n-th close (1-based) with EIO, as a delayed write error on NFS or
// FUSE shows itself; the descriptor is closed all the same.
class FailingClose : public FileCalls {
  public:
    // failAt counts closes from 1. Passing 0 never matches, because m_calls is incremented before
    // the comparison, so 0 means that no close fails.
    explicit FailingClose(int failAt) : m_failAt(failAt) {}
    int close(int fd) override
    {
        // The real close runs first, so the descriptor is released even on the call that is made
        // to fail. Counting before the comparison makes the first close number 1.
        const int result = ::close(fd);
        if (++m_calls != m_failAt)
            return result;
        errno = EIO;
        return -1;
    }

  private:
    int m_failAt;
    int m_calls = 0;
};

std::string contentOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(int fd, const std::string& text)
{
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
}

TEST(AtomicFile, AFailedCloseNamesNothingAndKeepsTheEarlierFile)
{
    const struct {
        const char* name;
        bool earlierFile;
        int failingClose;
    } cases[] = {
        {"free name, the check before linking fails", false, 1},
        {"free name, the last close fails after linking", false, 2},
        {"taken name, the check before linking fails", true, 1},
        {"taken name, the last close fails after linking", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        const std::filesystem::path path = dir / "f1.bmp";
        if (c.earlierFile)
            std::ofstream(path) << "earlier";
        FailingClose calls(c.failingClose);
        {
            // The inner scope destroys the AtomicFile before the directory is inspected, so the
            // checks see the state after its destructor has run.
            AtomicFile file(path.string(), calls, true);
            writeText(file.descriptor(), "new frame");
            try {
                file.commit();
                ADD_FAILURE() << "committed";
            } catch (const Failure& e) {
                // The message names the final path with EIO's text whichever close failed, so the
                // caller cannot tell the two stages apart.
                EXPECT_EQ(e.what(), messages::cannotCreateFile(path.string(), std::strerror(EIO)));
            }
        }
        // An earlier file must keep its content and stay the only entry. Without one the directory
        // must be empty, so no partly written name survives either failure.
        if (c.earlierFile) {
            EXPECT_EQ(contentOf(path), "earlier");
            EXPECT_EQ(test::filesIn(dir.path()), std::set<std::string>{"f1.bmp"});
        } else {
            EXPECT_TRUE(test::filesIn(dir.path()).empty());
        }
    }
}

TEST(AtomicFile, ACommitReplacesTheEarlierFileWhole)
{
    const test::TempDir dir;
    // The earlier content is longer than the new one, so a file only overwritten in place would
    // keep a tail; reading back exactly "new" shows it was replaced whole.
    std::ofstream(dir / "f1.bmp") << "earlier, and longer than the new one";
    {
        AtomicFile file((dir / "f1.bmp").string());
        writeText(file.descriptor(), "new");
        file.commit();
    }
    EXPECT_EQ(contentOf(dir / "f1.bmp"), "new");
    EXPECT_EQ(test::filesIn(dir.path()), std::set<std::string>{"f1.bmp"});
}

// A file system without unnamed files (some FUSE and network ones) gets the
// frame under a temporary name, renamed over the final one; whether it is
// committed or its close fails, no temporary name is left behind.
TEST(AtomicFile, WithoutUnnamedFilesATemporaryNameServesAndGoes)
{
    // openUnnamed failing with EOPNOTSUPP is what pushes AtomicFile onto a named temporary file.
    class NoUnnamedFiles : public FailingClose {
      public:
        using FailingClose::FailingClose;
        int openUnnamed(const std::string&) override
        {
            errno = EOPNOTSUPP;
            return -1;
        }
    };
    // 0 lets every close succeed. 1 fails the first close, after which the earlier file must still
    // hold "earlier".
    for (const int failingClose : {0, 1}) {
        SCOPED_TRACE(failingClose);
        const test::TempDir dir;
        const std::filesystem::path path = dir / "f1.bmp";
        std::ofstream(path) << "earlier";
        NoUnnamedFiles calls(failingClose);
        {
            AtomicFile file(path.string(), calls, true);
            writeText(file.descriptor(), "new frame");
            EXPECT_EQ(test::filesIn(dir.path()).size(), 2u); // the temporary name is there meanwhile
            if (failingClose == 0)
                file.commit();
            else
                EXPECT_THROW(file.commit(), Failure);
        }
        EXPECT_EQ(contentOf(path), failingClose == 0 ? "new frame" : "earlier");
        EXPECT_EQ(test::filesIn(dir.path()), std::set<std::string>{"f1.bmp"});
    }
}

} // namespace
} // namespace tessarine
