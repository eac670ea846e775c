/*
 * Runs a whole break. It waits for the sheet's rows when needed, plans, finds duplicates, and
 * builds every atlas and animation text. It then writes the frames, or only checks their names on
 * a dry run, and writes the engine files last.
 */
#include "frame_export/run/break_run.h"

#include "frame_export/writing/break_bitmap.h"
#include "frame_export/writing/duplicate_frames.h"
#include "frame_export/writing/replaced_files.h"

#include <algorithm>
#include <deque>

namespace tessarine {

bool readsWholeSheet(const BreakSettings& settings, const std::optional<AnimationFileRequest>& animation)
{
    return settings.sprites || (settings.layout && settings.layout->skipEmpty) || settings.trim ||
           settings.dedupe || animation;
}

BreakPlan runBreak(const Bitmap& source, const BreakSettings& settings,
                   const std::vector<AtlasRequest>& atlases, ProgressSink& progress, bool dryRun,
                   const std::optional<AnimationFileRequest>& animation)
{
    // Waiting for the row past the last one means every row is decoded before planning or
    // duplicate finding reads pixels.
    if (settings.waitForRows && readsWholeSheet(settings, animation))
        settings.waitForRows(source.height());
    // Each atlas is a view of the very plan the frames are written by, and
    // every one is made before the first frame.
    BreakPlan plan = planBreak(source, settings);
    if (settings.dedupe) {
        auto sameAs = std::make_shared<std::vector<std::int32_t>>(
            findDuplicateFrames(source, plan, settings.fileFormat));
        // An entry of 0 or more names an earlier frame. So sameAs {-1, -1, 0, 1} counts 2
        // duplicates, and filesWritten gives 4 - 2 = 2.
        plan.duplicates = std::uint32_t(
            std::count_if(sameAs->begin(), sameAs->end(), [](std::int32_t k) { return k >= 0; }));
        plan.sameAs = std::move(sameAs);
    }
    std::vector<std::string> texts;
    for (const AtlasRequest& atlas : atlases)
        texts.push_back(atlasText(atlas.format, plan, settings, atlas.sheet, atlas.animations));
    // A deque keeps each AtlasFile in place as more are added. files and texts share indices, with
    // the animation appended last to both.
    std::deque<AtlasFile> files;
    for (const AtlasRequest& atlas : atlases)
        files.emplace_back(atlas.path, settings.sheetFile, settings.syncFiles);
    if (animation) {
        const std::vector<std::uint8_t> bytes =
            animationBytes(source, plan, animation->format(), animation->framesPerSecond);
        texts.emplace_back(bytes.begin(), bytes.end());
        files.emplace_back(animation->path, settings.sheetFile, settings.syncFiles, "animation");
    }
    if (dryRun)
        checkFrameNames(plan, settings.nameTemplate, settings.sheetFile, false);
    else
        writeFrames(source, plan, settings, progress);
    // The engine files are written only after every frame has been written or checked.
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i].write(texts[i]);
    return plan;
}

} // namespace tessarine
