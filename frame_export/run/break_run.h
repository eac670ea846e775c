#pragma once

#include "frame_export/engine_files/atlas.h"
#include "frame_export/plan/break_plan.h"
#include "frame_export/plan/break_settings.h"
#include "frame_export/sheet/progress.h"
#include "frame_export/writing/animation_file.h"
#include "graphics/bitmap.h"

#include <optional>
#include <string>
#include <vector>

namespace tessarine {

// An engine file a run writes beside its frames.
struct AtlasRequest {
    std::string path;
    AtlasFormat format = AtlasFormat::jsonHash;
    AtlasSheet sheet;
    AnimationRequest animations;
};

// A whole run, as both faces make it: plans the frames, refuses (before
// anything is written) two frames of one atlas name, a cut an atlas's format
// cannot describe, an atlas or frame name that is no file to replace or is
// the sheet, and a place where an atlas cannot be made; then writes the
// frames (those equal to an earlier one only once, with dedupe), and names
// the atlases once they all are. Where the sheet's rows are still decoding
// (BreakSettings::waitForRows) and the plan reads its pixels, every row is
// waited for first. A dry run writes no
// frame, but the atlases. Returns the plan. Throws as BreakBitmap does, and
// as atlasText does.
// Whether a run reads the whole sheet before its first frame: planning
// sprites, empty cells or trimmed frames, finding duplicates, making an
// animation.
bool readsWholeSheet(const BreakSettings& settings, const std::optional<AnimationFileRequest>& animation);

// An animation file asked for is made with the atlases, and refused as they
// are (a GIF its frames' colours cannot go into) before any frame is written.
BreakPlan runBreak(const Bitmap& source, const BreakSettings& settings,
                   const std::vector<AtlasRequest>& atlases, ProgressSink& progress, bool dryRun = false,
                   const std::optional<AnimationFileRequest>& animation = std::nullopt);

} // namespace tessarine
