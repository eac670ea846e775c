#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tessarine {

// Zero-filled bytes of a fixed capacity. Large buffers are mapped with
// transparent huge pages advised, since first-touch faults on 4 KiB pages
// cost more than the copying a sprite sheet's pixels takes.
class ByteBuffer {
  public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size);
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer other) noexcept;
    ~ByteBuffer();

    std::uint8_t* data() { return m_data; }
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::uint8_t& operator[](std::size_t i) { return m_data[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return m_data[i]; }
    operator std::span<const std::uint8_t>() const { return {m_data, m_size}; }

    // Grows the buffer, keeping its content; new bytes are zero.
    void grow(std::size_t size);
    // Forgets the bytes past `size`, which must not exceed the current size.
    void truncate(std::size_t size);

  private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0; // bytes mapped for m_data; 0 when it came from calloc
};

} // namespace tessarine
