/*
 * Lists an atlas's animations: those the user names by ranges of frames, then one per grid row or
 * column, each holding frame places in the run's order.
 */
#include "frame_export/engine_files/animations.h"

#include "frame_export/engine_files/atlas_frames.h"
#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/messages.h"

#include <map>

namespace tessarine {

std::string lineAnimationName(AnimationsBy by, std::int64_t line)
{
    return (by == AnimationsBy::columns ? "column " : "row ") + std::to_string(line + 1);
}

std::vector<Animation> lineAnimations(const BreakPlan& plan, AnimationsBy by)
{
    std::vector<Animation> animations;
    if (by == AnimationsBy::none || plan.sprites)
        return animations;
    // The map keeps lines in ascending order, so animations follow the grid, and a line no frame
    // falls in gets none.
    std::map<std::int64_t, std::vector<std::size_t>> lines;
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        const CellPlace place = cellPlaceOf(plan, scan.x(), scan.y());
        lines[by == AnimationsBy::rows ? place.row : place.column].push_back(scan.index());
    }
    for (auto& [line, members] : lines)
        animations.push_back({lineAnimationName(by, line), std::move(members)});
    return animations;
}

std::vector<Animation> animationsOf(const BreakPlan& plan, const AnimationRequest& request)
{
    std::vector<Animation> animations;
    for (const NamedAnimation& named : request.named) {
        Animation animation{named.name, {}};
        for (const CellRange& range : named.frames) {
            // The cast turns a negative last into a huge value, so it is refused too; with 8
            // frames, last 8 is told as frame 9 past 8.
            if (std::uint64_t(range.last) >= plan.count)
                throw AnimationOutOfRange(
                    messages::animationPastLastFrame(named.name, range.last + 1, plan.count));
            // A range whose first is past its last adds nothing.
            for (std::int64_t frame = range.first; frame <= range.last; ++frame)
                animation.frames.push_back(std::size_t(frame));
        }
        animations.push_back(std::move(animation));
    }
    for (Animation& line : lineAnimations(plan, request.by))
        animations.push_back(std::move(line));
    return animations;
}

} // namespace tessarine
