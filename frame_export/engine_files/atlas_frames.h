#pragma once

#include "frame_export/plan/break_plan.h"
#include "frame_export/plan/break_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessarine {

// A frame as an engine file describes it.
struct AtlasFrame {
    std::string file; // the frame file's name, no folder
    // The part of the sheet that holds the frame's pixels: its cell, cut at
    // the sheet's edge, or its sprite's box.
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Where that part lies in the frame, and the frame's size.
    std::int64_t inX = 0;
    std::int64_t inY = 0;
    std::int64_t sourceWidth = 0;
    std::int64_t sourceHeight = 0;
    // The column and row of its cell, counted from 0; none for a sprite.
    std::optional<std::int64_t> column;
    std::optional<std::int64_t> row;
};

// The point of a sprite's frame that its alignment holds still, as
// fractions of the frame's width and height.
struct Pivot {
    double x = 0;
    double y = 0;
};

// The frames a plan takes, in the run's order.
struct AtlasFrames {
    std::vector<AtlasFrame> frames;
    std::optional<Pivot> pivot; // for sprites
    bool trimmed(const AtlasFrame& f) const { return f.width < f.sourceWidth || f.height < f.sourceHeight; }
};

// The column and row of the cell whose corner is at x, y, counted from 0:
// of the layout's grid, or by the classic rule of the frame size.
struct CellPlace {
    std::int64_t column = 0;
    std::int64_t row = 0;
};
CellPlace cellPlaceOf(const BreakPlan& plan, std::int64_t x, std::int64_t y);

// A frame cut down to its part (trimmed, or a sprite at its own size) is
// that part; a frame whose pixels are an earlier one's is that one's part of
// the sheet. Throws Refusal where two frames would have the same file name.
AtlasFrames atlasFramesOf(const BreakPlan& plan, const BreakSettings& settings);

} // namespace tessarine
