#include "frame_export/atomic_file.h"

#include "frame_export/messages.h"
#include "graphics/error.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tessarine {
namespace {

// Temporary names are unique within the process; O_EXCL keeps them from
// touching a file another process left, and a clash only moves on to the next.
std::atomic<unsigned long long> temporaryCounter{0};

void temporaryName(const std::string& path, std::string& out)
{
    const std::size_t slash = path.find_last_of('/');
    out.assign(path, 0, slash == std::string::npos ? 0 : slash + 1);
    out += ".tessarine-";
    out += std::to_string(::getpid());
    out += '-';
    out += std::to_string(temporaryCounter.fetch_add(1));
    out += ".tmp";
}

} // namespace

AtomicFile::AtomicFile(const std::string& path) : m_path(path)
{
    for (;;) {
        temporaryName(m_path, m_temporary);
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return;
        if (errno != EEXIST && errno != EINTR)
            fail(errno);
    }
}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

void AtomicFile::fail(int error)
{
    throw Failure(messages::cannotCreateFile(m_path, std::strerror(error)));
}

void AtomicFile::commit()
{
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        fail(errno);
    m_temporary.clear();
}

} // namespace tessarine
