/*
 * Passes each virtual call of FileCalls straight to the system call of the same name, and supplies
 * writeAll, which keeps calling writev until every vector is drained. system() returns one shared
 * instance of the base class, so code that is handed no other FileCalls reaches the real system.
 * writeAll advances the caller's iovec array in place as bytes go out, so the array no longer
 * holds its first contents afterwards.
 */
#include "graphics/file_calls.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

namespace tessarine {

ssize_t FileCalls::writev(int fd, const iovec* vectors, int count)
{
    return ::writev(fd, vectors, count);
}

int FileCalls::close(int fd)
{
    return ::close(fd);
}

int FileCalls::openUnnamed(const std::string& folder)
{
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool FileCalls::closeMayReportWriteErrors(const std::string& folder)
{
    struct statfs info {};
    // When statfs itself fails, the answer is true, the cautious guess.
    if (::statfs(folder.c_str(), &info) != 0)
        return true;
    // Local disk and memory file systems report write errors from the write
    // or from writeback, never from close.
    switch (info.f_type) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return false;
    default:
        return true;
    }
}

FileCalls& FileCalls::system()
{
    static FileCalls calls;
    return calls;
}

void writeAll(FileCalls& calls, int fd, iovec* vectors, int count)
{
    while (count > 0) {
        // Passing more than IOV_MAX vectors makes writev fail, so each call takes at most that
        // many and the loop sends the rest.
        const ssize_t written = calls.writev(fd, vectors, std::min(count, IOV_MAX));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        std::size_t left = std::size_t(written);
        // Drops every vector the write finished. With vectors of 10 and 20 bytes and 15 written,
        // the first is dropped, 5 bytes are left over, and the second becomes its last 15 bytes.
        // Zero-length vectors are dropped here too.
        while (count > 0 && left >= vectors->iov_len) {
            left -= vectors->iov_len;
            ++vectors;
            --count;
        }
        if (count > 0) {
            vectors->iov_base = static_cast<std::uint8_t*>(vectors->iov_base) + left;
            vectors->iov_len -= left;
        }
    }
}

} // namespace tessarine
