#pragma once

#include "frame_export/plan/break_plan.h"
#include "frame_export/plan/break_settings.h"
#include "frame_export/sheet/progress.h"
#include "graphics/bitmap.h"

#include <cstdint>

namespace tessarine {

// Cuts `source` into frames as planBreak plans them and saves each in the
// frame layout of the settings' file format (frame_format.h), numbered
// from the first index (wrapping at 65536), moving the progress to k + 1 for
// the k-th frame before it is named. Frames may be made on threads of their
// own (BreakSettings::workers), but each gets its name in order, and only
// once it is complete. Pixels past the source's edge are white. Returns the
// plan it wrote. Throws Refusal for settings that make no run, and where a
// frame would replace the sheet, and Failure where a frame's name is no file
// to replace (checkFrameNames), before anything is written; Failure when a
// frame cannot be written, and RunCancelled when the settings' cancel is
// set: the frames before it stay, and none after it is left.
BreakPlan BreakBitmap(const Bitmap& source, const BreakSettings& settings, ProgressSink& progress);

// Memory the threads that make frames may take beside the sheet, and what
// one of them takes at most for a plan's frames: a cut frame, its
// conversion and its file, of up to 8 bytes a pixel.
inline constexpr std::uint64_t threadsMemoryBudget = std::uint64_t(12) << 20;
std::uint64_t memoryOfOneThread(const BreakPlan& plan);

// The same for a plan already made of these settings, so that what else is
// written of it (an atlas) follows the very frames the run writes.
void writeFrames(const Bitmap& source, const BreakPlan& plan, const BreakSettings& settings,
                 ProgressSink& progress);

} // namespace tessarine
