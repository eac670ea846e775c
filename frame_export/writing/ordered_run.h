#pragma once

#include "frame_export/writing/atomic_file.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tessarine {

// Makes a file's bytes: the file for job `index`, written on the thread of
// `worker` (0 to workers - 1) but not yet named; none for a job that has no
// file to name.
using PrepareFile = std::function<std::unique_ptr<AtomicFile>(unsigned worker, std::uint32_t index)>;

// Runs jobs 0 to count - 1 so that they end exactly as they would one after
// another, however many threads make them: `before(k)` and job k's commit
// happen on the caller's thread in order, and `prepare` runs on `workers`
// threads of their own (on the caller's, between the two, with none). A few
// jobs ahead are prepared at a time. The first job, in order, whose prepare
// or commit throws ends the run with that exception: every job before it is
// committed and none after it, whose files vanish unnamed.
void runInOrder(std::uint32_t count, unsigned workers, const PrepareFile& prepare,
                const std::function<void(std::uint32_t)>& before);

// The threads a run may use beside the caller's: one for each processor this
// process may run on up to four, but no more than `memoryPerWorker` bytes
// each allow within `memoryLimit`, and none for a single job or a single processor.
unsigned workersFor(std::uint32_t count, std::uint64_t memoryPerWorker, std::uint64_t memoryLimit);

} // namespace tessarine
