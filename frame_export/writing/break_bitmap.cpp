/*
 * Plans a break and writes its frames. Every name is checked first, then one FrameMaker per worker
 * cuts and writes frames while runInOrder hands them back by index. Progress and cancellation are
 * handled for each index in order, and when syncing is asked for, the frames' folders are synced
 * last.
 */
#include "frame_export/writing/break_bitmap.h"

#include "frame_export/writing/frame_maker.h"
#include "frame_export/writing/ordered_run.h"
#include "frame_export/writing/replaced_files.h"
#include "graphics/file_calls.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tessarine {

BreakPlan BreakBitmap(const Bitmap& source, const BreakSettings& settings, ProgressSink& progress)
{
    const BreakPlan plan = planBreak(source, settings);
    writeFrames(source, plan, settings, progress);
    return plan;
}

std::uint64_t memoryOfOneThread(const BreakPlan& plan)
{
    // Three frame-sized buffers of up to 8 bytes a pixel plus 4096 bytes each; a 64×64 frame gives
    // 3 × (32768 + 4096) = 110592 bytes.
    return 3 * (std::uint64_t(plan.frameWidth) * plan.frameHeight * 8 + 4096);
}

void writeFrames(const Bitmap& source, const BreakPlan& plan, const BreakSettings& settings,
                 ProgressSink& progress)
{
    // Nothing outside the job is replaced: every name is looked at first.
    const std::vector<std::string> folders =
        checkFrameNames(plan, settings.nameTemplate, settings.sheetFile, true);
    progress.setMinimum(0);
    progress.setMaximum(int(plan.count));
    // An explicit worker count wins; otherwise the count follows from the frame count and how many
    // threads of this size fit in the memory budget.
    const unsigned workers =
        settings.workers.value_or(workersFor(plan.count, memoryOfOneThread(plan), threadsMemoryBudget));
    FileCalls& calls = settings.fileCalls ? *settings.fileCalls : FileCalls::system();
    std::vector<std::unique_ptr<FrameMaker>> makers;
    // At least one maker is made even when the worker count is 0, so makers[0] always exists.
    for (unsigned w = 0; w < std::max(workers, 1u); ++w)
        makers.push_back(std::make_unique<FrameMaker>(source, plan, settings, calls));
    runInOrder(
        plan.count, workers,
        [&](unsigned worker, std::uint32_t index) { return makers[worker]->make(index); },
        [&](std::uint32_t index) {
            // Checked once per index, in order; RunCancelled carries the index it stopped at.
            if (settings.cancel && settings.cancel->load(std::memory_order_relaxed))
                throw RunCancelled(index);
            progress.setPosition(int(index) + 1);
        });
    if (settings.syncFolders || settings.syncFiles)
        for (const std::string& folder : folders)
            syncFolder(folder);
}

} // namespace tessarine
