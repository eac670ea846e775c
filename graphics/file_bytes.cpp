#include "graphics/file_bytes.h"

#include "graphics/error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessarine {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void fail(const std::string& path, int error)
{
    throw LoadError("cannot read \"" + path + "\": " + std::strerror(error));
}

} // namespace

ByteBuffer readFileBytes(const std::string& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        fail(path, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        fail(path, errno);
    if (!S_ISREG(info.st_mode))
        throw LoadError("\"" + path + "\" is not a regular file");

    // The size fstat gives is a first guess; a file that grows or shrinks while
    // it is read is read to its real end.
    ByteBuffer bytes(std::size_t(info.st_size) + 1);
    std::size_t size = 0;
    for (;;) {
        const ssize_t got = ::read(file.get(), bytes.data() + size, bytes.size() - size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(path, errno);
        }
        if (got == 0)
            break;
        size += std::size_t(got);
        if (size == bytes.size())
            bytes.grow(2 * size);
    }
    bytes.truncate(size);
    return bytes;
}

} // namespace tessarine
