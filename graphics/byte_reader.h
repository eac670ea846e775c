#pragma once

#include "graphics/error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tessarine {

// Little-endian reads at absolute offsets, each checked against the data's end.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> data) : m_data(data) {}

    std::size_t size() const { return m_data.size(); }
    bool has(std::uint64_t offset, std::uint64_t count) const
    {
        return offset <= m_data.size() && count <= m_data.size() - offset;
    }
    // Throws "the file ends inside its <what>" unless `count` bytes are there.
    void require(std::uint64_t offset, std::uint64_t count, const char* what) const
    {
        if (!has(offset, count))
            throw BmpError(std::string("the file ends inside its ") + what);
    }
    // Each read checks its bytes, so that no order of calls can read past the end.
    std::uint8_t u8(std::uint64_t offset) const
    {
        check(offset, 1);
        return m_data[offset];
    }
    std::uint16_t u16(std::uint64_t offset) const
    {
        check(offset, 2);
        return std::uint16_t(m_data[offset] | (m_data[offset + 1] << 8));
    }
    std::uint32_t u32(std::uint64_t offset) const
    {
        check(offset, 4);
        return std::uint32_t(m_data[offset]) | (std::uint32_t(m_data[offset + 1]) << 8) |
               (std::uint32_t(m_data[offset + 2]) << 16) | (std::uint32_t(m_data[offset + 3]) << 24);
    }
    std::int32_t i32(std::uint64_t offset) const { return std::int32_t(u32(offset)); }

  private:
    void check(std::uint64_t offset, std::uint64_t count) const
    {
        if (!has(offset, count))
            throw BmpError("the file ends too soon");
    }

    std::span<const std::uint8_t> m_data;
};

} // namespace tessarine
