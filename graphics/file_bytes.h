#pragma once

#include "graphics/byte_buffer.h"

#include <string>

namespace tessarine {

// The whole content of a file. Throws LoadError naming the path and the
// system's reason when it cannot be read.
ByteBuffer readFileBytes(const std::string& path);

} // namespace tessarine
