#pragma once

#include "frame_export/plan/break_plan.h"
#include "frame_export/sheet/sheet_layout.h"
#include "graphics/bitmap.h"

#include <optional>
#include <vector>

namespace tessarine {

// Each frame's smallest rectangle that holds all its content, inside the
// sheet; the whole frame where it holds none. Content is what is not
// background: the colour given, else alpha 0 in a sheet with alpha, else
// the top-left pixel's colour. The sheet is read once, row by row.
std::vector<FramePart> trimmedParts(const Bitmap& sheet, const BreakPlan& plan,
                                    std::optional<Rgb> background);

// The part of frame `index` its file holds: its part where the plan cuts
// frames down, else the whole frame.
inline FramePart partOf(const BreakPlan& plan, std::uint32_t index)
{
    return plan.parts ? (*plan.parts)[index] : FramePart{0, 0, plan.frameWidth, plan.frameHeight};
}

// Each sprite's box in its frame.
std::vector<FramePart> spriteBoxParts(const BreakPlan& plan);

} // namespace tessarine
