#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessarine::test {

struct RgbaImage {
    int width = 0;
    int height = 0;
    int bitDepth = 8;                 // of the file: 16-bit files are rounded to 8 bits here
    std::vector<std::uint8_t> pixels; // red, green, blue, alpha; top row first
};

// Reads a PNG file as 8-bit, straight (not premultiplied) RGBA with no
// gamma conversion. Throws std::runtime_error when it cannot.
RgbaImage readPng(const std::string& path);

} // namespace tessarine::test
