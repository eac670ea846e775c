#pragma once

#include "frame_export/plan/break_plan.h"

#include <cstdint>

namespace tessarine {

// The top-left corners of a run's frames in order, one at a time. By the
// classic rule: row by row from the top, left to right; a row wraps once x
// reaches or passes the source's width, so the last frame of a row may reach
// past the right edge, and the plan's count, not the scan, ends the run, so it
// may stop in the middle of a row. With a layout: cell by cell in the layout's
// order, passing over skipped cells. For sprites: the sprites' frames in
// their order, whose corners may lie outside the sheet. Positions are 64-bit,
// so no count can make them wrap.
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
    void moveToSprite();

    BreakPlan m_plan;
    std::uint32_t m_index = 0;
    std::int64_t m_cell = 0; // the cell's place in the layout's scan
    std::int64_t m_x = 0;
    std::int64_t m_y = 0;
};

} // namespace tessarine
