#include "frame_export/writing/ordered_run.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tessarine {
namespace {

// Workers beyond these gain nothing: see workersFor.
constexpr std::uint64_t mostUsefulWorkers = 4;

// What a worker hands over for one job.
struct Prepared {
    std::unique_ptr<AtomicFile> file;
    std::exception_ptr error;
    bool ready = false;
};

// Jobs claimed in order by the workers into a ring of slots, and taken out
// of it in order by the caller.
class Ring {
  public:
    Ring(std::uint32_t count, unsigned workers, const PrepareFile& prepare)
        : m_count(count), m_slots(2 * std::size_t(workers)), m_prepare(prepare)
    {
        m_threads.reserve(workers);
        try {
            for (unsigned w = 0; w < workers; ++w)
                m_threads.emplace_back([this, w] { work(w); });
        } catch (...) {
            stop();
            throw;
        }
    }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
    ~Ring() { stop(); }

    Prepared take(std::uint32_t index)
    {
        std::unique_lock lock(m_mutex);
        Prepared& slot = m_slots[index % m_slots.size()];
        if (!slot.ready) {
            m_awaited = index;
            m_ready.wait(lock, [&] { return slot.ready; });
        }
        Prepared taken = std::move(slot);
        slot = Prepared{};
        m_taken = index + 1;
        // Waiting workers wake once half the ring is free, not at every slot:
        // each wake costs a switch, and woken together they claim a job each.
        // (Jobs are claimed only into free slots: m_next never passes m_taken + slots.)
        if (m_idle > 0 && 2 * (m_taken + m_slots.size() - m_next) >= m_slots.size())
            m_room.notify_all();
        return taken;
    }

  private:
    void work(unsigned worker)
    {
        for (;;) {
            std::uint32_t index = 0;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_room.wait(lock, [&] {
                    return m_stopped || m_next >= m_count || m_next < m_taken + m_slots.size();
                });
                --m_idle;
                if (m_stopped || m_next >= m_count)
                    return;
                index = m_next++;
            }
            Prepared made;
            try {
                made.file = m_prepare(worker, index);
            } catch (...) {
                made.error = std::current_exception();
            }
            made.ready = true;
            std::lock_guard lock(m_mutex);
            // After a failed job no new one is claimed; those before it are
            // claimed already and will be committed, and those after it that
            // other workers claimed meanwhile are made but never committed.
            const bool failed = made.error != nullptr;
            m_slots[index % m_slots.size()] = std::move(made);
            // The caller waits for one job at a time; only that one wakes it.
            if (index == m_awaited)
                m_ready.notify_one();
            if (failed) {
                m_stopped = true;
                m_room.notify_all();
            }
        }
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_room.notify_all();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

    const std::uint32_t m_count;
    std::vector<Prepared> m_slots;
    const PrepareFile& m_prepare;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::uint64_t m_next = 0;                    // the next job to claim
    std::uint64_t m_taken = 0;                   // jobs the caller has taken
    std::uint64_t m_awaited = ~std::uint64_t(0); // the job the caller waits for, if it waits
    unsigned m_idle = 0;                         // workers waiting for room to claim a job
    bool m_stopped = false;
    std::vector<std::thread> m_threads;
};

} // namespace

void runInOrder(std::uint32_t count, unsigned workers, const PrepareFile& prepare,
                const std::function<void(std::uint32_t)>& before)
{
    // A job that gave no file has nothing to name.
    const auto commit = [](const std::unique_ptr<AtomicFile>& file) {
        if (file)
            file->commit();
    };
    if (workers == 0) {
        for (std::uint32_t k = 0; k < count; ++k) {
            before(k);
            commit(prepare(0, k));
        }
        return;
    }
    Ring ring(count, workers, prepare);
    for (std::uint32_t k = 0; k < count; ++k) {
        before(k);
        Prepared prepared = ring.take(k);
        if (prepared.error)
            std::rethrow_exception(prepared.error);
        commit(prepared.file);
    }
}

unsigned workersFor(std::uint32_t count, std::uint64_t memoryPerWorker, std::uint64_t memoryLimit)
{
    if (count <= 1)
        return 0;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int processors = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    // On one core a worker only adds a switch per frame to the same work.
    if (processors <= 1)
        return 0;
    // Each file's creation and naming take the folder's lock and the file
    // system's list of unnamed files one at a time: past a few workers, the
    // others only wait on those (measured from 2 to 8 cores).
    std::uint64_t workers = std::min<std::uint64_t>(std::uint64_t(processors), mostUsefulWorkers);
    if (memoryPerWorker > 0)
        workers = std::min(workers, memoryLimit / memoryPerWorker);
    return unsigned(std::min<std::uint64_t>({workers, count, 64}));
}

} // namespace tessarine
