#include "graphics/file_bytes.h"

#include "graphics/error.h"
#include "graphics/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace tessarine {
namespace {

[[noreturn]] void fail(int error)
{
    throw LoadError(std::strerror(error));
}

[[noreturn]] void tooLarge(std::uint64_t maxBytes)
{
    throw LoadError("the file is larger than " + std::to_string(maxBytes) +
                    " bytes, more than any picture takes");
}

FileDescriptor openRegularFile(const std::string& path, std::uint64_t maxBytes, struct stat& info)
{
    // Without blocking, so that a FIFO or a device that waits for a peer is
    // refused below instead of holding the run forever.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.isOpen())
        fail(errno);
    if (::fstat(file.get(), &info) != 0)
        fail(errno);
    if (S_ISDIR(info.st_mode))
        fail(EISDIR);
    if (!S_ISREG(info.st_mode))
        throw LoadError("it is not a regular file");
    if (std::uint64_t(info.st_size) > maxBytes)
        tooLarge(maxBytes);
    return file;
}

ByteBuffer readOpenFile(const FileDescriptor& file, const struct stat& info, std::uint64_t maxBytes)
{
    // The size fstat gives is a first guess; a file that grows or shrinks while
    // it is read is read to its real end, up to the limit.
    ByteBuffer bytes(std::size_t(info.st_size) + 1);
    std::size_t size = 0;
    for (;;) {
        const ssize_t got = ::read(file.get(), bytes.data() + size, bytes.size() - size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (got == 0)
            break;
        size += std::size_t(got);
        if (size > maxBytes)
            tooLarge(maxBytes);
        if (size == bytes.size())
            bytes.grow(std::size_t(std::min<std::uint64_t>(2 * std::uint64_t(size), maxBytes + 1)));
    }
    bytes.truncate(size);
    return bytes;
}

} // namespace

ByteBuffer readFileBytes(const std::string& path, std::uint64_t maxBytes)
{
    struct stat info {};
    const FileDescriptor file = openRegularFile(path, maxBytes, info);
    return readOpenFile(file, info, maxBytes);
}

ByteBuffer mapFileBytes(const std::string& path, std::uint64_t maxBytes)
{
    struct stat info {};
    FileDescriptor file = openRegularFile(path, maxBytes, info);
    if (std::optional<ByteBuffer> mapped = ByteBuffer::mapFile(file, std::size_t(info.st_size)))
        return std::move(*mapped);
    return readOpenFile(file, info, maxBytes);
}

} // namespace tessarine
