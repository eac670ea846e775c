#pragma once

#include "graphics/file_descriptor.h"
#include "graphics/mapping_guard.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace tessarine {

// Zero-filled bytes of a fixed capacity. Large buffers are mapped with
// transparent huge pages advised, since first-touch faults on 4 KiB pages
// cost more than the copying a sprite sheet's pixels takes.
class ByteBuffer {
  public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size);
    // The first `size` bytes of an open regular file, mapped rather than
    // copied: changes to the buffer stay the buffer's own, and a file that
    // shrinks while it is mapped reads as zeros past its new end, which
    // intact() and intactBelow() then tell. The buffer keeps the descriptor
    // to ask the file's size. None, and the descriptor left with the caller,
    // where the file cannot be mapped so.
    static std::optional<ByteBuffer> mapFile(FileDescriptor& file, std::size_t size);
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
    // False when the bytes are a mapped file that has shrunk since, so that
    // some of them read as zeros instead of what the file held.
    bool intact() const;
    // Whether the bytes before `end`, just read, were still what the file
    // holds there: the file still reaches `end`. The system zeroes the tail
    // of the page the file's new end falls in rather than faulting, so the
    // page after `end` is touched to learn whether it is still there.
    bool intactBelow(std::size_t end) const;

  private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;              // bytes mapped for m_data; 0 when it came from calloc
    std::unique_ptr<MappingGuard> m_guard; // for a mapped file
    FileDescriptor m_file;                 // the mapped file
};

} // namespace tessarine
