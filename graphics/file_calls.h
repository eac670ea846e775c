#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <string>

namespace tessarine {

// The system calls that a written file's bytes pass through, as the system
// answers them. Tests hand in a stand-in that writes short, is interrupted or
// fails on cue, to prove every error path.
class FileCalls {
  public:
    virtual ~FileCalls() = default;
    virtual ssize_t writev(int fd, const iovec* vectors, int count);
    virtual int close(int fd);
    // An unnamed file in `folder` for writing (O_TMPFILE), or -1 with errno
    // set; EOPNOTSUPP where the file system has none.
    virtual int openUnnamed(const std::string& folder);
    // Whether the file system of `folder` may report a write error only when
    // a file is closed (NFS, FUSE), rather than from the write or writeback.
    virtual bool closeMayReportWriteErrors(const std::string& folder);

    static FileCalls& system();
};

// Writes every byte of the vectors through `calls`, going on after a short
// write or an interrupted call. Throws std::system_error when a write fails.
void writeAll(FileCalls& calls, int fd, iovec* vectors, int count);

} // namespace tessarine
