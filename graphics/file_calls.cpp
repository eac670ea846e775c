#include "graphics/file_calls.h"

#include <unistd.h>

namespace tessarine {

ssize_t FileCalls::writev(int fd, const iovec* vectors, int count)
{
    return ::writev(fd, vectors, count);
}

int FileCalls::close(int fd)
{
    return ::close(fd);
}

FileCalls& FileCalls::system()
{
    static FileCalls calls;
    return calls;
}

} // namespace tessarine
