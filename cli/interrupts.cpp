/*
 * Installs handlers for SIGINT and SIGTERM that only record the signal in two lock-free atomics,
 * so the run can poll requested() and stop when it chooses. The destructor puts the earlier
 * handlers back and, if a signal came, raises it again under the default action. The earlier
 * actions sit in file-scope variables that each construction overwrites, so two objects must not
 * live at once.
 */
#include "cli/interrupts.h"

#include <signal.h>

#include <utility>

namespace tessarine {
namespace {

std::atomic<bool> interruptRequested{false};
std::atomic<int> interruptSignal{0};
// The handler touches only these atomics, and the build fails unless both are lock-free, since
// only lock-free atomics may be used from a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

struct sigaction previousInt {};
struct sigaction previousTerm {};

void onInterrupt(int signal)
{
    interruptSignal.store(signal, std::memory_order_relaxed);
    interruptRequested.store(true, std::memory_order_relaxed);
}

} // namespace

DeferredInterrupts::DeferredInterrupts()
{
    // Cleared on each construction, so only a signal arriving during this object's life is raised
    // again.
    interruptRequested.store(false);
    interruptSignal.store(0);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    // SA_RESTART resumes interrupted system calls instead of failing them with EINTR, so reads and
    // writes in flight continue.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // A signal the process was started to ignore stays ignored.
    for (auto [signal, previous] : {std::pair{SIGINT, &previousInt}, std::pair{SIGTERM, &previousTerm}}) {
        ::sigaction(signal, &action, previous);
        // With SA_SIGINFO the earlier handler lives in sa_sigaction, so sa_handler is compared
        // only when that flag is clear.
        if (!(previous->sa_flags & SA_SIGINFO) && previous->sa_handler == SIG_IGN)
            ::sigaction(signal, previous, nullptr);
    }
}

DeferredInterrupts::~DeferredInterrupts()
{
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    // Resetting to SIG_DFL before raising makes the process end with that signal's own status.
    if (const int signal = interruptSignal.load(); signal != 0) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

const std::atomic<bool>& DeferredInterrupts::requested() const
{
    return interruptRequested;
}

} // namespace tessarine
