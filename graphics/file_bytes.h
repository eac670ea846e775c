#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessarine {

// The whole content of a file. Throws LoadError naming the path and the
// system's reason when it cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::string& path);

} // namespace tessarine
