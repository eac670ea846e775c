#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessarine::test {

using Bytes = std::vector<std::uint8_t>;

// Appends a big-endian 32-bit field.
void put32(Bytes& out, std::uint32_t v);
// A chunk: its length, type, data and CRC.
Bytes chunk(const char* type, const Bytes& data);
// An IHDR chunk, not interlaced.
Bytes ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType);
// A PLTE chunk of `entries` colours.
Bytes palette(int entries);
// The image data of rows, unfiltered, but for the row `badFilterRow`,
// whose filter byte is one that no filter has.
Bytes idat(const std::vector<Bytes>& rows, std::size_t badFilterRow = ~std::size_t(0));
// The signature, the chunks and IEND.
Bytes pngOf(const std::vector<Bytes>& chunks);

} // namespace tessarine::test
