#include "graphics/bmp.h"
#include "graphics/file_calls.h"
#include "graphics/png.h"
#include "tests/support/bitmaps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace tessarine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that takes the bytes it is given into `written`, in the spirit of a
// device that fails on cue: at most `chunk` bytes a call (a short write), an
// interrupted call before every other one, and ENOSPC once `room` is used.
class RecordingFile : public FileCalls {
  public:
    RecordingFile(std::size_t chunk, bool interrupts, std::size_t room = SIZE_MAX)
        : m_chunk(chunk), m_interrupts(interrupts), m_room(room)
    {
    }
    ssize_t writev(int, const iovec* vectors, int count) override
    {
        if (m_interrupts && (m_calls++ % 2 == 0)) {
            errno = EINTR;
            return -1;
        }
        if (written.size() >= m_room) {
            errno = ENOSPC;
            return -1;
        }
        std::size_t budget = std::min(m_chunk, m_room - written.size());
        std::size_t taken = 0;
        for (int i = 0; i < count && budget > 0; ++i) {
            const std::size_t n = std::min(budget, vectors[i].iov_len);
            const auto* bytes = static_cast<const std::uint8_t*>(vectors[i].iov_base);
            written.insert(written.end(), bytes, bytes + n);
            budget -= n;
            taken += n;
        }
        return ssize_t(taken);
    }

    Bytes written;

  private:
    std::size_t m_chunk;
    bool m_interrupts;
    std::size_t m_room;
    unsigned m_calls = 0;
};

const test::FormatCase bgr24{"bgr24", PixelFormat::bgr24(), {}};

TEST(WriteBmp, WritesTheEncodedBytesThroughShortAndInterruptedWrites)
{
    // 1200 x 1200 at 24 bits is above the gathering limit, so its rows are written straight.
    const Bitmap large = test::patternedBitmap(1200, 1200, bgr24);
    ASSERT_GT(std::uint64_t(large.stride()) * std::uint64_t(large.height()), gatheredFileLimit);
    const Bitmap small = test::patternedBitmap(33, 7, bgr24);
    const struct {
        const char* name;
        const Bitmap& bitmap;
        std::size_t chunk;
        bool interrupts;
    } cases[] = {
        {"small, whole", small, SIZE_MAX, false},
        {"small, 5 bytes a call", small, 5, false},
        {"small, interrupted", small, 64, true},
        {"large, whole", large, SIZE_MAX, false},
        {"large, a row and a bit a call", large, 3601, false},
        {"large, short and interrupted", large, 100000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFile file(c.chunk, c.interrupts);
        std::vector<std::uint8_t> scratch;
        writeBmp(c.bitmap, -1, scratch, file);
        EXPECT_TRUE(file.written == encodeBmp(c.bitmap));
    }
}

TEST(WriteBmp, AFullDiskIsReportedWithItsReason)
{
    for (const Bitmap& bitmap :
         {test::patternedBitmap(33, 7, bgr24), test::patternedBitmap(1200, 1200, bgr24)}) {
        RecordingFile file(4096, false, 500);
        std::vector<std::uint8_t> scratch;
        try {
            writeBmp(bitmap, -1, scratch, file);
            FAIL() << "written";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), ENOSPC);
        }
        EXPECT_EQ(file.written.size(), 500u);
    }
}

// A bitmap the writers cannot hold is refused, never written as a broken file:
// PNG samples as a BMP (an RGB PNG row is shorter and its bytes in another
// order), and a palette of more than 256 entries as a PNG.
TEST(Encode, RefusesABitmapTheFormatCannotHold)
{
    const Bitmap rgb(11, 3, PixelFormat::png(Samples::rgb, 8));
    EXPECT_THROW(encodeBmp(rgb), std::invalid_argument);
    RecordingFile file(1024, false);
    std::vector<std::uint8_t> scratch;
    EXPECT_THROW(writeBmp(rgb, 3, scratch, file), std::invalid_argument);
    EXPECT_TRUE(file.written.empty());

    const Bitmap wide(2, 2, PixelFormat::png(Samples::palette, 8), std::vector<ColourEntry>(257));
    EXPECT_THROW(encodePng(wide), std::logic_error);
}

} // namespace
} // namespace tessarine
