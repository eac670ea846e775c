#include "frame_export/run/break_run.h"

#include "frame_export/writing/break_bitmap.h"
#include "frame_export/writing/replaced_files.h"

namespace tessarine {

BreakPlan runBreak(const Bitmap& source, const BreakSettings& settings,
                   const std::optional<AtlasRequest>& atlas, ProgressSink& progress, bool dryRun)
{
    // The atlas is a view of the very plan the frames are written by.
    const BreakPlan plan = planBreak(source, settings);
    std::string atlasText;
    std::optional<AtlasFile> atlasFile;
    if (atlas) {
        atlasText = atlasJson(plan, settings.nameTemplate, atlas->sheet);
        atlasFile.emplace(atlas->path, settings.sheetFile, settings.syncFiles);
    }
    if (dryRun)
        checkFrameNames(plan, settings.nameTemplate, settings.sheetFile, false);
    else
        writeFrames(source, plan, settings, progress);
    if (atlasFile)
        atlasFile->write(atlasText);
    return plan;
}

} // namespace tessarine
