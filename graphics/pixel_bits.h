#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tessarine {

// How a pixel's value sits in a row of bytes: below 8 bits, packed from the
// high bit of each byte down; from 8 bits on, its bytes as a little-endian word.
// Every reader of packed pixels goes through these, so that one byte order
// holds everywhere.

template <int bitsPerPixel> inline std::uint64_t loadPixel(const std::uint8_t* row, std::int32_t x)
{
    static_assert(bitsPerPixel % 8 == 0);
    const std::uint8_t* p = row + std::size_t(x) * (bitsPerPixel / 8);
    std::uint64_t value = 0;
    for (int i = bitsPerPixel / 8 - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

inline std::uint64_t loadPixel(const std::uint8_t* row, int bitsPerPixel, std::int32_t x)
{
    if (bitsPerPixel < 8) {
        const std::size_t bit = std::size_t(x) * std::size_t(bitsPerPixel);
        const int shift = 8 - bitsPerPixel - int(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << bitsPerPixel) - 1);
    }
    std::uint64_t value = 0;
    const std::uint8_t* p = row + std::size_t(x) * std::size_t(bitsPerPixel / 8);
    for (int i = bitsPerPixel / 8 - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

inline void storePixel(std::uint8_t* row, int bitsPerPixel, std::int32_t x, std::uint64_t value)
{
    if (bitsPerPixel < 8) {
        const std::size_t bit = std::size_t(x) * std::size_t(bitsPerPixel);
        const int shift = 8 - bitsPerPixel - int(bit % 8);
        const auto mask = std::uint8_t(((1u << bitsPerPixel) - 1) << shift);
        row[bit / 8] = std::uint8_t((row[bit / 8] & ~mask) | ((unsigned(value) << shift) & mask));
        return;
    }
    const int bytes = bitsPerPixel / 8;
    for (int i = 0; i < bytes; ++i)
        row[std::size_t(x) * std::size_t(bytes) + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// Calls `f` with a pixel size of 8 bits or more as a compile-time constant,
// so that a row's loop is compiled for each size.
template <class F> auto withPixelBits(int bitsPerPixel, F f)
{
    switch (bitsPerPixel) {
    case 8:
        return f(std::integral_constant<int, 8>{});
    case 16:
        return f(std::integral_constant<int, 16>{});
    case 24:
        return f(std::integral_constant<int, 24>{});
    case 32:
        return f(std::integral_constant<int, 32>{});
    case 48:
        return f(std::integral_constant<int, 48>{});
    default:
        return f(std::integral_constant<int, 64>{});
    }
}

} // namespace tessarine
