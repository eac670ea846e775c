#pragma once

#include "frame_export/plan/break_plan.h"
#include "frame_export/sheet/frame_file_name.h"

// The frames a run with the window's settings would write, and their names:
// what the preview and the sheet view draw on the sheet.
struct PlannedCut {
    tessarine::BreakPlan plan;
    tessarine::FrameNames names;
};
