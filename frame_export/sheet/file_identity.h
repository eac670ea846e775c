#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tessarine {

// A file as the system knows it, whatever name reaches it, and the name (no
// folder) it was reached by.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
};

// The file a path names, links followed; none where there is none.
std::optional<FileIdentity> identityOf(const std::string& path);

} // namespace tessarine
