#pragma once

#include "frame_export/plan/break_plan.h"
#include "graphics/bitmap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessarine {

enum class AnimationFormat { apng, gif };

// The animation file a run is asked for, and its format by the name's
// extension (".gif" a GIF, anything else an APNG).
struct AnimationFileRequest {
    std::string path;
    int framesPerSecond = 10;
    AnimationFormat format() const;
};

// The run's frames, in its order, as one animation that loops for ever at
// `framesPerSecond`: every frame whole at the frame's size, so that frames
// cut down are back at their places and a duplicate shows again. An APNG is
// lossless, in the frames' PNG layout. A GIF is written where every frame
// has at most 256 colours and no pixel partly transparent; else Refusal says
// why (no colour is ever dithered or dropped).
std::vector<std::uint8_t> animationBytes(const Bitmap& source, const BreakPlan& plan, AnimationFormat format,
                                         int framesPerSecond);

} // namespace tessarine
