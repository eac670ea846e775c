#pragma once

#include "frame_export/plan/break_plan.h"
#include "frame_export/sheet/sheet_layout.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessarine {

// An animation the user names: frames counted from 0 in the run's order.
struct NamedAnimation {
    std::string name;
    std::vector<CellRange> frames;
};

// One animation per row or per column of the grid.
enum class AnimationsBy { none, rows, columns };

inline constexpr int defaultFramesPerSecond = 10;

// The animations an atlas is asked to hold.
struct AnimationRequest {
    std::vector<NamedAnimation> named;
    AnimationsBy by = AnimationsBy::none;
    int framesPerSecond = defaultFramesPerSecond;
};

// An animation of the atlas: places in its list of frames.
struct Animation {
    std::string name;
    std::vector<std::size_t> frames;
};

// An animation that takes a frame the run does not write: a mistake in the
// command, told before anything is written.
class AnimationOutOfRange : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An animation for each row (or column) of a plan's grid that holds a frame,
// "row 1", "row 2", ... by the grid's rows counted from 1, each with its
// frames in the run's order; none for sprites.
std::vector<Animation> lineAnimations(const BreakPlan& plan, AnimationsBy by);

// The named animations, then those of the rows or columns. Throws
// AnimationOutOfRange for a frame past the last.
std::vector<Animation> animationsOf(const BreakPlan& plan, const AnimationRequest& request);

// "row 3" or "column 3": the name of the animation of a row or column.
std::string lineAnimationName(AnimationsBy by, std::int64_t line);

} // namespace tessarine
