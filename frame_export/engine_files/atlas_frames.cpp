/*
 * Turns a plan into the frames an engine file lists, one per scan step in the run's order. Each
 * gets its file's base name, the part of the sheet holding its pixels, that part's place in the
 * frame, the frame's size and, for grid cells, its column and row. A frame copies an earlier
 * entry, or takes its plan part, its sprite box, or its whole cell clipped to the sheet, in that
 * order.
 */
#include "frame_export/engine_files/atlas_frames.h"

#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/frame_file_name.h"
#include "frame_export/sheet/messages.h"
#include "graphics/error.h"

#include <algorithm>
#include <unordered_set>

namespace tessarine {
namespace {

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Pivot pivotOf(SpriteAlign align)
{
    switch (align) {
    case SpriteAlign::center:
        return {0.5, 0.5};
    case SpriteAlign::topLeft:
        return {0, 0};
    case SpriteAlign::bottom:
        break;
    }
    // Bottom, and any value outside the enum, holds the bottom middle still.
    return {0.5, 1};
}

} // namespace

CellPlace cellPlaceOf(const BreakPlan& plan, std::int64_t x, std::int64_t y)
{
    // Integer division: with offset 4 and step 34, x = 72 is column (72 - 4) / 34 = 2.
    if (plan.grid)
        return {(x - plan.grid->offsetX) / plan.grid->stepX, (y - plan.grid->offsetY) / plan.grid->stepY};
    return {x / plan.frameWidth, y / plan.frameHeight};
}

AtlasFrames atlasFramesOf(const BreakPlan& plan, const BreakSettings& settings)
{
    AtlasFrames atlas;
    // The pivot needs sprites in both the plan and the settings.
    if (plan.sprites && settings.sprites)
        atlas.pivot = pivotOf(settings.sprites->align);
    atlas.frames.reserve(plan.count);
    FrameNames names(settings.nameTemplate);
    std::unordered_set<std::string> files;
    files.reserve(plan.count);
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        AtlasFrame frame;
        frame.file = baseName(names.name(scan.number()));
        // Names compare without their folder, as the engine file holds them.
        if (!files.insert(frame.file).second)
            throw Refusal(messages::sameNameInAtlas);
        frame.sourceWidth = plan.frameWidth;
        frame.sourceHeight = plan.frameHeight;
        if (plan.sameAs && (*plan.sameAs)[scan.index()] >= 0) {
            // The earlier frame's part of the sheet, which its file holds.
            const AtlasFrame& first = atlas.frames[std::size_t((*plan.sameAs)[scan.index()])];
            std::string file = std::move(frame.file);
            frame = first;
            frame.file = std::move(file);
        } else if (plan.parts) {
            const FramePart& part = (*plan.parts)[scan.index()];
            // A part before the sheet starts at 0 and its width stops at the sheet's edge: sheet
            // 100 wide, x 90, part at 4 and 10 wide give x 94, width 6, inX 4.
            frame.x = std::max<std::int64_t>(scan.x() + part.x, 0);
            frame.y = std::max<std::int64_t>(scan.y() + part.y, 0);
            frame.width = std::clamp<std::int64_t>(plan.width - frame.x, 0, part.width);
            frame.height = std::clamp<std::int64_t>(plan.height - frame.y, 0, part.height);
            frame.inX = frame.x - scan.x();
            frame.inY = frame.y - scan.y();
            // A part that is a frame of its own has the part's size and sits at the frame's
            // corner.
            if (plan.partsAreFrames) {
                frame.sourceWidth = part.width;
                frame.sourceHeight = part.height;
                frame.inX = frame.inY = 0;
            }
            if (!plan.sprites) {
                const CellPlace place = cellPlaceOf(plan, scan.x(), scan.y());
                frame.column = place.column;
                frame.row = place.row;
            }
        } else if (plan.sprites) {
            const SpriteBox& box = plan.sprites->frames[scan.index()].box;
            frame.x = box.x;
            frame.y = box.y;
            frame.width = box.width;
            frame.height = box.height;
            frame.inX = box.x - scan.x();
            frame.inY = box.y - scan.y();
        } else {
            frame.x = scan.x();
            frame.y = scan.y();
            // A cell past the sheet's edge is cut to it: sheet 100 wide, frames 32, x 96 gives
            // width 4.
            frame.width = std::clamp<std::int64_t>(plan.width - frame.x, 0, plan.frameWidth);
            frame.height = std::clamp<std::int64_t>(plan.height - frame.y, 0, plan.frameHeight);
            const CellPlace place = cellPlaceOf(plan, frame.x, frame.y);
            frame.column = place.column;
            frame.row = place.row;
        }
        atlas.frames.push_back(std::move(frame));
    }
    return atlas;
}

} // namespace tessarine
