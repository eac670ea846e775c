#include "frame_export/writing/atomic_file.h"

#include "frame_export/sheet/folder_of.h"
#include "frame_export/sheet/messages.h"
#include "graphics/error.h"
#include "graphics/file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

namespace tessarine {
namespace {

// Temporary names are unique within the process; O_EXCL keeps them from
// touching a file another process left, and a clash only moves on to the next.
std::atomic<unsigned long long> temporaryCounter{0};
const pid_t processId = ::getpid();
constexpr std::string_view temporaryPrefix = ".tessarine-";
constexpr std::string_view temporarySuffix = ".tmp";

void temporaryName(const std::string& path, std::string& out)
{
    out = folderOf(path);
    out += temporaryPrefix;
    out += std::to_string(processId);
    out += '-';
    out += std::to_string(temporaryCounter.fetch_add(1));
    out += temporarySuffix;
}

bool allDigits(std::string_view text)
{
    return !text.empty() && text.size() <= 19 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An unnamed file is linked through /proc, which needs no privilege; linking
// the descriptor itself is quicker but only allowed to some, so it is tried
// until it is refused once.
const bool procLinks = ::access("/proc/self/fd", X_OK) == 0;
std::atomic<bool> emptyPathLinks{true};

bool unnamedFilesUsable(int error)
{
    return error != EOPNOTSUPP && error != EISDIR && error != EINVAL;
}

// Links the unnamed file as `name`; false with errno set when it cannot.
bool linkDescriptor(int fd, const std::string& name)
{
    if (emptyPathLinks.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM)
            return false;
        // Not allowed here (ENOENT is what Linux answers then): use /proc from now on.
        emptyPathLinks.store(false, std::memory_order_relaxed);
    }
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

AtomicFile::AtomicFile(const std::string& path)
    : AtomicFile(path, FileCalls::system(), FileCalls::system().closeMayReportWriteErrors(folderOf(path)))
{
}

AtomicFile::AtomicFile(const std::string& path, FileCalls& calls, bool closeMayReportErrors, bool sync)
    : m_calls(calls), m_path(path), m_closeReportsErrors(closeMayReportErrors), m_sync(sync)
{
    if (procLinks) {
        m_fd = FileDescriptor(m_calls.openUnnamed(folderOf(m_path)));
        if (m_fd.isOpen()) {
            m_unnamed = true;
            return;
        }
        if (unnamedFilesUsable(errno))
            fail(errno);
    }
    for (;;) {
        temporaryName(m_path, m_temporary);
        m_fd = FileDescriptor(::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (m_fd.isOpen())
            return;
        if (errno != EEXIST && errno != EINTR) {
            m_temporary.clear();
            fail(errno);
        }
    }
}

AtomicFile::~AtomicFile()
{
    m_fd.reset();
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

void AtomicFile::fail(int error)
{
    throw Failure(messages::cannotCreateFile(m_path, std::strerror(error)));
}

void AtomicFile::checkTakenName()
{
    // Only a regular file, or a link (replaced as a link), gives way: a
    // device, FIFO or socket made there since the run began stays; a folder
    // refuses the rename itself.
    struct stat info {};
    if (::lstat(m_path.c_str(), &info) == 0 && !runMayReplace(info.st_mode) && !S_ISDIR(info.st_mode))
        throw Failure(messages::cannotCreateFile(m_path, messages::notAFileToReplace(info.st_mode)));
}

bool AtomicFile::linkUnnamed()
{
    if (linkDescriptor(m_fd.get(), m_path))
        return true;
    if (errno != EEXIST)
        fail(errno);
    checkTakenName();
    // The name is taken: link under a temporary name and rename over it.
    for (;;) {
        temporaryName(m_path, m_temporary);
        if (linkDescriptor(m_fd.get(), m_temporary))
            return false;
        if (errno != EEXIST) {
            m_temporary.clear();
            fail(errno);
        }
    }
}

void AtomicFile::closeChecked()
{
    if (m_calls.close(m_fd.release()) != 0)
        fail(errno);
}

void AtomicFile::commit()
{
    if (m_sync && ::fdatasync(m_fd.get()) != 0)
        fail(errno);
    if (!m_unnamed) {
        closeChecked(); // a failure leaves the temporary name to the destructor
    } else {
        // Some file systems (NFS, FUSE) report a delayed write error only when
        // a descriptor of the file is closed, and an unnamed file cannot be
        // linked once its last descriptor is gone: closing a duplicate first
        // reports the error while nothing is named yet.
        if (m_closeReportsErrors) {
            const int duplicate = ::dup(m_fd.get());
            if (duplicate < 0 || m_calls.close(duplicate) != 0)
                fail(errno);
        }
        if (linkUnnamed()) {
            // Linked under the final name, which was free: if the last close
            // still fails, take the name back.
            try {
                closeChecked();
            } catch (const Failure&) {
                ::unlink(m_path.c_str());
                throw;
            }
            return;
        }
        closeChecked();
    }
    if (!m_unnamed)
        checkTakenName();
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        fail(errno);
    m_temporary.clear();
}

std::optional<pid_t> temporaryOwner(std::string_view fileName)
{
    if (!fileName.starts_with(temporaryPrefix) || !fileName.ends_with(temporarySuffix))
        return std::nullopt;
    fileName.remove_prefix(temporaryPrefix.size());
    fileName.remove_suffix(temporarySuffix.size());
    const std::size_t dash = fileName.find('-');
    if (dash == std::string_view::npos || !allDigits(fileName.substr(0, dash)) ||
        !allDigits(fileName.substr(dash + 1)))
        return std::nullopt;
    const long long pid = std::stoll(std::string(fileName.substr(0, dash)));
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return pid_t(pid);
}

} // namespace tessarine
