#pragma once

#include "graphics/file_descriptor.h"

#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

namespace tessarine {

class FileCalls;

// A file being replaced. It is written as an unnamed file in the destination's
// folder (or, where the file system has none, under a temporary name) and only
// gets its final name from commit(), once it is complete; until then the final
// name keeps whatever it had, and a destructor without commit leaves nothing
// behind. New files get the usual permissions (0666 less the umask). Opening
// the unnamed file and closing go through `calls`, so that tests can make
// them fail.
class AtomicFile {
  public:
    // Throws Failure "Cannot create file ..." when the file cannot be made.
    explicit AtomicFile(const std::string& path);
    // `closeMayReportErrors` says whether the folder's file system may report
    // a write error only at close (FileCalls::closeMayReportWriteErrors).
    // With `sync`, the file's data is made durable before it is named.
    AtomicFile(const std::string& path, FileCalls& calls, bool closeMayReportErrors, bool sync = false);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    int descriptor() const { return m_fd.get(); }
    // Gives the file its final name, replacing any file of that name, once
    // every byte is written and its close has succeeded. Throws Failure on any
    // error, and then the final name keeps what it had.
    void commit();
    // Throws the Failure for this file with the system's reason for `error`.
    [[noreturn]] void fail(int error);

  private:
    bool linkUnnamed();
    // Refuses, as the name is taken, a final name that is no file to replace.
    void checkTakenName();
    void closeChecked();

    FileCalls& m_calls;
    std::string m_path;
    bool m_closeReportsErrors;
    bool m_sync;
    std::string m_temporary; // the temporary name while there is one
    FileDescriptor m_fd;
    bool m_unnamed = false;
};

// Whether a file of this mode (as lstat gives it) may be replaced by a run:
// a regular file, or a symbolic link, which is replaced as a link.
inline bool runMayReplace(unsigned mode)
{
    return S_ISREG(mode) || S_ISLNK(mode);
}

// The process that made a temporary file of this name, for a name of the
// form the files above take (".tessarine-PID-N.tmp"); none for any other.
std::optional<pid_t> temporaryOwner(std::string_view fileName);

} // namespace tessarine
