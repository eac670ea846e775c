#include "frame_export/engine_files/animations.h"

#include "frame_export/sheet/messages.h"

#include <map>

namespace tessarine {

std::string lineAnimationName(AnimationsBy by, std::int64_t line)
{
    return (by == AnimationsBy::columns ? "column " : "row ") + std::to_string(line + 1);
}

std::vector<Animation> animationsOf(const AtlasFrames& frames, const AnimationRequest& request)
{
    std::vector<Animation> animations;
    const std::size_t count = frames.frames.size();
    for (const NamedAnimation& named : request.named) {
        Animation animation{named.name, {}};
        for (const CellRange& range : named.frames) {
            if (std::uint64_t(range.last) >= count)
                throw AnimationOutOfRange(
                    messages::animationPastLastFrame(named.name, range.last + 1, count));
            for (std::int64_t frame = range.first; frame <= range.last; ++frame)
                animation.frames.push_back(std::size_t(frame));
        }
        animations.push_back(std::move(animation));
    }
    if (request.by == AnimationsBy::none)
        return animations;
    std::map<std::int64_t, std::vector<std::size_t>> lines;
    for (std::size_t i = 0; i < count; ++i) {
        const AtlasFrame& frame = frames.frames[i];
        const std::optional<std::int64_t> line = request.by == AnimationsBy::rows ? frame.row : frame.column;
        if (line)
            lines[*line].push_back(i);
    }
    for (auto& [line, members] : lines)
        animations.push_back({lineAnimationName(request.by, line), std::move(members)});
    return animations;
}

} // namespace tessarine
