#pragma once

#include <atomic>

namespace tessarine {

// While it lives, SIGINT and SIGTERM only ask the run to end (requested()),
// so that it ends after the frames in flight and leaves no temporary file.
// When it goes, a signal that came is raised again with the system's own
// action, and the process ends with that signal's status.
class DeferredInterrupts {
  public:
    DeferredInterrupts();
    DeferredInterrupts(const DeferredInterrupts&) = delete;
    DeferredInterrupts& operator=(const DeferredInterrupts&) = delete;
    ~DeferredInterrupts();

    const std::atomic<bool>& requested() const;
};

} // namespace tessarine
