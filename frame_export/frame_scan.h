#pragma once

#include "frame_export/break_settings.h"
#include "graphics/bitmap.h"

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

// The cells of a sheet layout, as a plan walks them.
struct CellGrid {
    std::int64_t offsetX = 0;
    std::int64_t offsetY = 0;
    std::int64_t stepX = 0; // from one cell's left edge to the next one's
    std::int64_t stepY = 0;
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    CellOrder order = CellOrder::rows;
    bool keepNumbers = false;
    // A bit per cell, in scan order, set for a skipped empty cell; none when
    // no cell is skipped.
    std::shared_ptr<const std::vector<std::uint64_t>> skipped;

    std::int64_t cells() const { return columns * rows; }
    bool isSkipped(std::int64_t cell) const
    {
        return skipped && ((*skipped)[std::size_t(cell / 64)] >> (cell % 64)) & 1;
    }
};

// What a run of some settings takes from a sheet of some size.
struct BreakPlan {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t frameWidth = 0;
    std::uint16_t frameHeight = 0;
    std::uint16_t firstIndex = 0;
    std::uint32_t count = 0;       // frames written
    std::optional<CellGrid> grid;  // the layout's cells; none for the classic rule
    std::int64_t skippedCells = 0; // empty cells not written
    // Pixels at the right and at the bottom that lie in no cell, past the last
    // one; 0 for the classic rule.
    std::int64_t unusedRight = 0;
    std::int64_t unusedBottom = 0;
};

// Checks the settings against the sheet and works out the frames: the one
// plan that the run, the dry run and the window's overlay all follow. Throws
// Refusal for a frame side of 0, for no frames, for a grid that does not fit,
// for a sheet whose every cell is empty, for a file format that cannot hold
// the sheet's pixels, for a count above the one the sizes
// give, for more than 65536 frames (or cells, where numbers are kept), and for
// more than one frame when the name template has no number slot (they would
// overwrite each other).
BreakPlan planBreak(const Bitmap& source, const BreakSettings& settings);

// The same for a sheet known only by its size, which cannot skip empty cells.
BreakPlan planBreak(std::int32_t width, std::int32_t height, const BreakSettings& settings);

// The top-left corners of a run's frames in order, one at a time. By the
// classic rule: row by row from the top, left to right; a row wraps once x
// reaches or passes the source's width, so the last frame of a row may reach
// past the right edge, and the plan's count, not the scan, ends the run, so it
// may stop in the middle of a row. With a layout: cell by cell in the layout's
// order, passing over skipped cells. Positions are 64-bit, so no count can
// make them wrap.
class FrameScan {
  public:
    explicit FrameScan(const BreakPlan& plan);

    std::uint32_t index() const { return m_index; } // 0-based position among the frames written
    std::uint16_t number() const;
    std::int64_t x() const { return m_x; }
    std::int64_t y() const { return m_y; }
    bool done() const { return m_index >= m_plan.count; }
    void advance();

  private:
    void moveToCell();

    BreakPlan m_plan;
    std::uint32_t m_index = 0;
    std::int64_t m_cell = 0; // the cell's place in the layout's scan
    std::int64_t m_x = 0;
    std::int64_t m_y = 0;
};

} // namespace tessarine
