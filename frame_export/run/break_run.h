#pragma once

#include "frame_export/engine_files/atlas.h"
#include "frame_export/plan/break_plan.h"
#include "frame_export/plan/break_settings.h"
#include "frame_export/sheet/progress.h"
#include "graphics/bitmap.h"

#include <optional>
#include <string>

namespace tessarine {

// An atlas a run writes beside its frames.
struct AtlasRequest {
    std::string path;
    AtlasSheet sheet;
};

// A whole run, as both faces make it: plans the frames, refuses (before
// anything is written) two frames of one atlas name, an atlas or frame name
// that is no file to replace or is the sheet, and a place where the atlas
// cannot be made; then writes the frames, and names the atlas once they all
// are. A dry run writes no frame, but the atlas. Returns the plan. Throws
// as BreakBitmap does.
BreakPlan runBreak(const Bitmap& source, const BreakSettings& settings,
                   const std::optional<AtlasRequest>& atlas, ProgressSink& progress, bool dryRun = false);

} // namespace tessarine
