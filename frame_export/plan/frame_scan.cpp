/*
 * Steps through a plan's frame corners. The constructor places the scan on the first frame, and
 * advance moves to the next one, by sprite list, by grid cell or by classic row order.
 */
#include "frame_export/plan/frame_scan.h"

namespace tessarine {

FrameScan::FrameScan(const BreakPlan& plan) : m_plan(plan)
{
    if (m_plan.grid)
        moveToCell();
    if (m_plan.sprites)
        moveToSprite();
}

void FrameScan::moveToSprite()
{
    if (m_index >= m_plan.sprites->frames.size())
        return;
    const SpriteFrame& frame = m_plan.sprites->frames[m_index];
    m_x = frame.x;
    m_y = frame.y;
}

std::uint16_t FrameScan::number() const
{
    const bool byCell = m_plan.grid && m_plan.grid->keepNumbers;
    // With kept numbers the cell's place counts, so skipped cells leave gaps. With first index 1
    // and cell 2 skipped, the frame in cell 3 is number 4.
    return frameNumber(m_plan.firstIndex, std::uint32_t(byCell ? m_cell : m_index));
}

void FrameScan::moveToCell()
{
    const CellGrid& grid = *m_plan.grid;
    while (m_cell < grid.cells() && grid.isSkipped(m_cell))
        ++m_cell;
    const CellOrigin origin = grid.origin(m_cell);
    m_x = origin.x;
    m_y = origin.y;
}

void FrameScan::advance()
{
    ++m_index;
    if (m_plan.sprites) {
        moveToSprite();
        return;
    }
    if (m_plan.grid) {
        ++m_cell;
        moveToCell();
        return;
    }
    m_x += m_plan.frameWidth;
    if (m_x >= m_plan.width && m_y < m_plan.height) {
        m_x = 0;
        m_y += m_plan.frameHeight;
    }
}

} // namespace tessarine
