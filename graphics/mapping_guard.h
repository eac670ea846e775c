#pragma once

#include <cstddef>

namespace tessarine {

// Keeps a file mapped into memory from crashing the process when the file
// shrinks under it: touching a page past the file's new end, which the
// system answers with SIGBUS, instead finds zeros there, and the mapping's
// guard says that the file changed. A SIGBUS anywhere else is left to what
// handled it before.
class MappingGuard {
  public:
    // Guards `size` bytes from `start`; a guard that cannot be had (too many
    // at once, or no handler can be installed) says so by `active()`.
    MappingGuard(void* start, std::size_t size);
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;
    ~MappingGuard();

    bool active() const { return m_slot >= 0; }
    // False once a page of the range was found missing.
    bool intact() const;
    // False once a page of the first `end` bytes was found missing; the
    // pages before the first one missing are still the file's.
    bool intactBelow(std::size_t end) const;

  private:
    int m_slot = -1;
};

} // namespace tessarine
