#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessarine {

// The largest picture the readers accept: no side above 65535 pixels and no
// more than 2^28 pixels in all (1 GiB at 32 bits per pixel).
inline constexpr std::int64_t maxPictureSide = 65535;
inline constexpr std::int64_t maxPicturePixels = std::int64_t(1) << 28;

// The largest file a picture is read from. A BMP file's pixel data starts
// within its first 4 GiB (the offset is a 32-bit field) and takes at most
// 1 GiB, so no larger file can hold one; it is refused before it is read.
inline constexpr std::uint64_t maxPictureFileBytes = (std::uint64_t(1) << 32) + (std::uint64_t(1) << 30);

// The reason a picture of this size is refused, or none within the limits.
inline std::optional<std::string> sizeRefusal(std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0)
        return "the image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    if (width > maxPictureSide || height > maxPictureSide)
        return "the image is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels; at most 65535 a side are accepted";
    if (width * height > maxPicturePixels)
        return "the image has " + std::to_string(width * height) + " pixels; at most " +
               std::to_string(maxPicturePixels) + " are accepted";
    return std::nullopt;
}

} // namespace tessarine
