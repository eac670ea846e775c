#include "graphics/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tessarine {
namespace {

// Ranges the handler looks through. Only atomics: it may run at any moment,
// on any thread, while a range is being added or removed.
constexpr std::uintptr_t noFault = UINTPTR_MAX;
struct GuardedRange {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<std::uintptr_t> faultedFrom{noFault}; // the first page found missing
};
constexpr int rangeCount = 64;
GuardedRange ranges[rangeCount];
std::mutex slotsMutex; // taking and giving back a slot; the handler never locks

struct sigaction previousAction {};
bool installed = false;
std::uintptr_t pageSize = 4096; // read once, before the handler can run

void onBus(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardedRange& range : ranges) {
        const std::uintptr_t start = range.start.load(std::memory_order_acquire);
        const std::uintptr_t end = range.end.load(std::memory_order_acquire);
        if (start == 0 || address < start || address >= end)
            continue;
        // The loss is recorded before any thread can read the zeros put over
        // the rest of the range, where the file has gone; the access is then retried.
        const std::uintptr_t from = address / pageSize * pageSize;
        const std::uintptr_t to = (end + pageSize - 1) / pageSize * pageSize;
        std::uintptr_t first = range.faultedFrom.load(std::memory_order_acquire);
        while (from < first &&
               !range.faultedFrom.compare_exchange_weak(first, from, std::memory_order_acq_rel))
            ;
        if (::mmap(reinterpret_cast<void*>(from), to - from, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        return;
    }
    // Not ours: as it was handled before.
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction) {
            previousAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
}

bool install()
{
    if (installed)
        return true;
    pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBus;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    installed = ::sigaction(SIGBUS, &action, &previousAction) == 0;
    return installed;
}

} // namespace

MappingGuard::MappingGuard(void* start, std::size_t size)
{
    const std::lock_guard lock(slotsMutex);
    if (size == 0 || !install())
        return;
    for (int i = 0; i < rangeCount; ++i) {
        if (ranges[i].start.load(std::memory_order_relaxed) != 0)
            continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(start);
        ranges[i].faultedFrom.store(noFault, std::memory_order_relaxed);
        ranges[i].end.store(begin + size, std::memory_order_release);
        ranges[i].start.store(begin, std::memory_order_release);
        m_slot = i;
        return;
    }
}

MappingGuard::~MappingGuard()
{
    if (m_slot < 0)
        return;
    const std::lock_guard lock(slotsMutex);
    ranges[m_slot].start.store(0, std::memory_order_release);
    ranges[m_slot].end.store(0, std::memory_order_release);
}

bool MappingGuard::intact() const
{
    return m_slot < 0 || ranges[m_slot].faultedFrom.load(std::memory_order_acquire) == noFault;
}

bool MappingGuard::intactBelow(std::size_t end) const
{
    if (m_slot < 0)
        return true;
    const std::uintptr_t from = ranges[m_slot].faultedFrom.load(std::memory_order_acquire);
    return from == noFault || ranges[m_slot].start.load(std::memory_order_acquire) + end <= from;
}

} // namespace tessarine
