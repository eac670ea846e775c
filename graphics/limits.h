#pragma once

#include <cstdint>

namespace tessarine {

// The largest picture the readers accept: no side above 65535 pixels and no
// more than 2^28 pixels in all (1 GiB at 32 bits per pixel).
inline constexpr std::int64_t maxPictureSide = 65535;
inline constexpr std::int64_t maxPicturePixels = std::int64_t(1) << 28;

// The largest file a picture is read from. A BMP file's pixel data starts
// within its first 4 GiB (the offset is a 32-bit field) and takes at most
// 1 GiB, so no larger file can hold one; it is refused before it is read.
inline constexpr std::uint64_t maxPictureFileBytes = (std::uint64_t(1) << 32) + (std::uint64_t(1) << 30);

} // namespace tessarine
