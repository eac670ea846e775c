#pragma once

#include "frame_export/plan/break_plan.h"
#include "frame_export/plan/frame_format.h"
#include "graphics/bitmap.h"

#include <cstdint>
#include <vector>

namespace tessarine {

// For each frame of the plan in the run's order, the first earlier frame
// whose file would hold the same pixels (the frames as cut in `format`,
// parts and all), or -1. Frames are told apart by a hash of their bytes,
// and ones of the same hash compared whole.
std::vector<std::int32_t> findDuplicateFrames(const Bitmap& source, const BreakPlan& plan,
                                              FrameFileFormat format);

} // namespace tessarine
