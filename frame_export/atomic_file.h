#pragma once

#include <string>

namespace tessarine {

// A file being replaced. It is written as an unnamed file in the destination's
// folder (or, where the file system has none, under a temporary name) and only
// gets its final name from commit(), once it is complete; until then the final
// name keeps whatever it had, and a destructor without commit leaves nothing
// behind. New files get the usual permissions (0666 less the umask).
class AtomicFile {
public:
    // Throws Failure "Cannot create file ..." when the file cannot be made.
    explicit AtomicFile(const std::string& path);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    int descriptor() const { return m_fd; }
    // Gives the file its final name, replacing any file of that name. Throws
    // Failure on any error.
    void commit();
    // Throws the Failure for this file with the system's reason for `error`.
    [[noreturn]] void fail(int error);

private:
    bool linkUnnamed();
    void renameOver();

    std::string m_path;
    std::string m_temporary; // the temporary name while there is one
    int m_fd = -1;
    bool m_unnamed = false;
};

} // namespace tessarine
