/*
 * Counts the cells that fit along one side of a sheet, with or without partial ones.
 */
#include "frame_export/sheet/cell_grid.h"

namespace tessarine {

std::int64_t cellsAlong(std::int64_t side, std::int64_t offset, std::int64_t gap, std::int64_t cell,
                        PartialCells partial)
{
    const std::int64_t step = cell + gap;
    if (partial == PartialCells::keep)
        return side > offset ? (side - offset - 1) / step + 1 : 0;
    // Whole cells only: side 10, offset 0, cell 4 and gap 1 give (10 + 1) / 5 = 2.
    return side >= offset + cell ? (side - offset + gap) / step : 0;
}

} // namespace tessarine
