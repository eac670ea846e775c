#pragma once

#include "frame_export/plan/break_plan.h"

#include <cstdint>
#include <string>

// The sentences that tell what a run takes and did, word for word as the
// window and the command line show them.
namespace tessarine::run_report {

// "16 frames written to frames"
std::string framesWritten(std::int64_t count, const std::string& folder);
// The folder the frames named from `nameTemplate` are in, where the pattern
// leads them out of `destination` ("../x ##", "sub/x ##"); `destination` as
// given where they are in it, or where they go to several folders.
std::string framesFolder(const std::string& nameTemplate, const std::string& destination);
// "3 sheets, 48 frames written"
std::string sheetsWritten(std::int64_t sheets, std::int64_t frames);
// "Cancelled: 12 frames written to frames"
std::string cancelled(std::int64_t count, const std::string& folder);
// "Interrupted: 12 frames written before it."
std::string interrupted(std::int64_t framesWritten);
// A frame's path on a line of its own: a newline, a tab and a backslash are
// written "\n", "\t" and "\\", so that a line is always one frame.
std::string escapedName(const std::string& path);
// "12 empty cells skipped"
std::string emptyCellsSkipped(std::int64_t count);
// "4 px at the right and 2 px at the bottom are in no frame", leaving out a
// side with none; "" when every pixel past the offset is in a cell.
std::string unusedPixels(const BreakPlan& plan);
// "12 frames of 32 x 32 pixels; 3 empty cells skipped; 4 px at the right are
// in no frame", with only the parts that apply; "5 sprites in frames of 40 x
// 52 pixels" for sprites.
std::string planSummary(const BreakPlan& plan);

} // namespace tessarine::run_report
