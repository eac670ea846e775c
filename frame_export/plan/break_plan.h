#pragma once

#include "frame_export/plan/break_settings.h"
#include "frame_export/sheet/cell_grid.h"
#include "graphics/bitmap.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tessarine {

// ((width div frameWidth) x height) div frameHeight in signed 32-bit arithmetic
// with division that truncates toward zero and products that wrap around as
// 32-bit integers do. It is the column count times the full height over the
// frame height, so 100 x 100 in 30 x 30 frames gives 10, not 9. Empty when a
// divisor is 0.
std::optional<std::int32_t> frameCount(std::int32_t width, std::int32_t height, std::int32_t frameWidth,
                                       std::int32_t frameHeight);

// The most frames one run can number with 16-bit indices.
inline constexpr std::int64_t maxFramesPerRun = 65536;

// The number a frame's file gets: the first index plus its place in the scan,
// wrapping at 65536.
inline std::uint16_t frameNumber(std::uint16_t firstIndex, std::uint32_t position)
{
    return std::uint16_t(firstIndex + position);
}

// The part of a frame that its file holds, from the frame's top-left corner.
struct FramePart {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const FramePart&) const = default;
};

// What a run of some settings takes from a sheet of some size.
struct BreakPlan {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t frameWidth = 0;
    std::uint16_t frameHeight = 0;
    std::uint16_t firstIndex = 0;
    std::uint32_t count = 0;                   // frames written
    std::optional<CellGrid> grid;              // the layout's cells; none for the classic rule
    std::shared_ptr<const SpritePlan> sprites; // the sprites' frames, where sprites are cut
    std::int64_t skippedCells = 0;             // empty cells not written
    std::int64_t leftOutCells = 0;             // cells the user left out
    // Pixels at the right and at the bottom that lie in no cell, past the last
    // one; 0 for the classic rule.
    std::int64_t unusedRight = 0;
    std::int64_t unusedBottom = 0;
    // Frames cut down, one part per frame in the run's order: to their
    // content (trimmed; the frame keeps its size in an atlas), or sprites to
    // their boxes (each part its own frame). None writes whole frames.
    std::shared_ptr<const std::vector<FramePart>> parts;
    bool partsAreFrames = false;
    // For each frame in the run's order, the earlier frame its pixels equal,
    // whose file it is not written again as; -1 for one written. None where
    // duplicates are written as any frame is.
    std::shared_ptr<const std::vector<std::int32_t>> sameAs;
    std::uint32_t duplicates = 0; // frames not written, being earlier ones
    std::uint32_t filesWritten() const { return count - duplicates; }
};

// Checks the settings against the sheet and works out the frames: the one
// plan that the run, the dry run and the window's overlay all follow (for
// sprites, planSprites' refusals too). Throws
// Refusal for a frame side of 0, for no frames, for a grid that does not fit,
// for a sheet whose every cell is empty, for a file format that cannot hold
// the sheet's pixels, for a count above the one the sizes
// give, for more than 65536 frames (or cells, where numbers are kept), and for
// more than one frame when the name template has no number slot (they would
// overwrite each other).
BreakPlan planBreak(const Bitmap& source, const BreakSettings& settings);

// The cells a layout divides a sheet of this size into, left-out and empty
// ones included. Throws Refusal as planBreak does for a layout out of range
// or a grid that does not fit.
std::int64_t layoutCells(std::int32_t width, std::int32_t height, std::uint16_t frameWidth,
                         std::uint16_t frameHeight, const SheetLayout& layout);

// The same for a sheet known only by its size, which cannot skip empty
// cells nor find sprites.
BreakPlan planBreak(std::int32_t width, std::int32_t height, const BreakSettings& settings);

} // namespace tessarine
