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
    // Where that part lies in the frame.
    std::int64_t inX = 0;
    std::int64_t inY = 0;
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
    std::int64_t frameWidth = 0;
    std::int64_t frameHeight = 0;
    std::optional<Pivot> pivot; // for sprites
    bool trimmed(const AtlasFrame& f) const { return f.width < frameWidth || f.height < frameHeight; }
};

// The column and row of the cell whose corner is at x, y, counted from 0:
// of the layout's grid, or by the classic rule of the frame size.
struct CellPlace {
    std::int64_t column = 0;
    std::int64_t row = 0;
};
CellPlace cellPlaceOf(const BreakPlan& plan, std::int64_t x, std::int64_t y);

// Throws Refusal where two frames would have the same file name.
AtlasFrames atlasFramesOf(const BreakPlan& plan, const BreakSettings& settings);

} // namespace tessarine
