/*
 * Identifies a file by the device and inode that stat reports, and keeps the last path component
 * as its name.
 */
#include "frame_export/sheet/file_identity.h"

#include <sys/stat.h>

namespace tessarine {

std::optional<FileIdentity> identityOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    const std::size_t slash = path.find_last_of('/');
    return FileIdentity{info.st_dev, info.st_ino, slash == std::string::npos ? path : path.substr(slash + 1)};
}

} // namespace tessarine
