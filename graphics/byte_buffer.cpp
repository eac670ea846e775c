#include "graphics/byte_buffer.h"

#include "graphics/mapping_guard.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tessarine {
namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;

std::size_t pageSize()
{
    static const auto size = std::size_t(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

ByteBuffer::ByteBuffer(std::size_t size) : m_size(size)
{
    if (size < hugePage) {
        m_data = static_cast<std::uint8_t*>(std::calloc(size ? size : 1, 1));
        if (m_data == nullptr)
            throw std::bad_alloc();
        return;
    }
    // Over-map by one huge page so that the buffer can start on a boundary.
    const std::size_t rounded = (size + hugePage - 1) / hugePage * hugePage;
    const std::size_t length = rounded + hugePage;
    void* raw = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + hugePage - 1) / hugePage * hugePage;
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + length;
    if (end > aligned + rounded)
        ::munmap(reinterpret_cast<void*>(aligned + rounded), end - (aligned + rounded));
    m_data = reinterpret_cast<std::uint8_t*>(aligned);
    m_mapped = rounded;
    ::madvise(m_data, m_mapped, MADV_HUGEPAGE);
}

std::optional<ByteBuffer> ByteBuffer::mapFile(FileDescriptor& file, std::size_t size)
{
    if (size == 0)
        return std::nullopt;
    // Populated at once, which costs less than a fault for each page later,
    // while still read-only, so that the pages are the file's own; then
    // writable but private: the reader may clear a row's unused bits, which
    // copies only that page.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.get(), 0);
    if (mapped == MAP_FAILED)
        return std::nullopt;
    if (::mprotect(mapped, size, PROT_READ | PROT_WRITE) != 0) {
        ::munmap(mapped, size);
        return std::nullopt;
    }
    auto guard = std::make_unique<MappingGuard>(mapped, size);
    if (!guard->active()) {
        ::munmap(mapped, size);
        return std::nullopt;
    }
    ByteBuffer buffer;
    buffer.m_data = static_cast<std::uint8_t*>(mapped);
    buffer.m_size = size;
    buffer.m_mapped = size;
    buffer.m_guard = std::move(guard);
    buffer.m_file = std::move(file);
    return buffer;
}

bool ByteBuffer::intact() const
{
    return !m_guard || m_guard->intact();
}

bool ByteBuffer::intactBelow(std::size_t end) const
{
    if (!m_guard || end == 0)
        return true;
    // A file that now ends before `end` ends in or before the page that
    // holds byte end - 1, so the page after it is gone: touched, it faults,
    // and the guard records it. Where the file has no page after it, its
    // size is asked.
    const std::size_t probe = ((end - 1) / pageSize() + 1) * pageSize();
    if (probe < m_size) {
        static_cast<void>(*static_cast<const volatile std::uint8_t*>(m_data + probe));
        return m_guard->intactBelow(probe + 1);
    }
    if (!m_guard->intactBelow(end))
        return false;
    struct stat info {};
    return ::fstat(m_file.get(), &info) == 0 && std::uint64_t(info.st_size) >= end;
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : ByteBuffer(other.m_size)
{
    if (other.m_size)
        std::memcpy(m_data, other.m_data, other.m_size);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)), m_guard(std::move(other.m_guard)),
      m_file(std::move(other.m_file))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_mapped, other.m_mapped);
    std::swap(m_guard, other.m_guard);
    std::swap(m_file, other.m_file);
    return *this;
}

ByteBuffer::~ByteBuffer()
{
    // The guard's slot is given back before the range is unmapped, so that
    // no new mapping at the same addresses can be taken for this one.
    m_guard.reset();
    if (m_mapped)
        ::munmap(m_data, m_mapped);
    else
        std::free(m_data);
}

void ByteBuffer::grow(std::size_t size)
{
    assert(size >= m_size);
    ByteBuffer bigger(size);
    if (m_size)
        std::memcpy(bigger.m_data, m_data, m_size);
    *this = std::move(bigger);
}

void ByteBuffer::truncate(std::size_t size)
{
    assert(size <= m_size);
    m_size = size;
}

} // namespace tessarine
