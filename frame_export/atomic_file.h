#pragma once

#include <string>

namespace tessarine {

// A file being replaced: written under a temporary name in the destination's
// folder, then renamed over the final name by commit(). Until then the final
// name keeps whatever it had; a destructor without commit removes the
// temporary file. New files get the usual permissions (0666 less the umask).
class AtomicFile {
public:
    // Throws Failure "Cannot create file ..." when the temporary file cannot be made.
    explicit AtomicFile(const std::string& path);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    int descriptor() const { return m_fd; }
    // Closes and renames over the final name. Throws Failure on any error.
    void commit();
    // Throws the Failure for this file with the system's reason for `error`.
    [[noreturn]] void fail(int error);

private:
    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
};

} // namespace tessarine
