#pragma once

#include <string>

namespace tessarine {

// The folder a file name lies in, with its trailing '/', or "./" for a bare name.
inline std::string folderOf(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : fileName.substr(0, slash + 1);
}

} // namespace tessarine
