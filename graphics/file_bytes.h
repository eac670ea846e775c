#pragma once

#include "graphics/byte_buffer.h"
#include "graphics/limits.h"

#include <cstdint>
#include <string>

namespace tessarine {

// The whole content of a file of at most `maxBytes` bytes. Throws LoadError
// with the reason (the system's, or that the file is too large, checked
// before anything is read) when it cannot be read.
ByteBuffer readFileBytes(const std::string& path, std::uint64_t maxBytes = maxPictureFileBytes);

// The same bytes, mapped rather than copied where the file is a regular file
// that can be mapped (ByteBuffer::mapFile), and read where not. A file that
// shrinks while it is mapped leaves the buffer not intact().
ByteBuffer mapFileBytes(const std::string& path, std::uint64_t maxBytes = maxPictureFileBytes);

} // namespace tessarine
