#pragma once

#include "frame_export/sheet/sheet_layout.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tessarine {

// Cells along one side of `side` pixels, the first at `offset`, `cell`
// pixels long and `gap` apart: the whole ones that fit, or with partial
// cells kept every one that starts inside.
std::int64_t cellsAlong(std::int64_t side, std::int64_t offset, std::int64_t gap, std::int64_t cell,
                        PartialCells partial = PartialCells::drop);

// A cell's top-left corner in the sheet.
struct CellOrigin {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// The cells of a sheet layout, as a plan walks them. Cells are numbered from
// 0 in the scan's order: along the rows, or down the columns.
struct CellGrid {
    std::int64_t offsetX = 0;
    std::int64_t offsetY = 0;
    std::int64_t cellWidth = 0;
    std::int64_t cellHeight = 0;
    std::int64_t stepX = 0; // from one cell's left edge to the next one's
    std::int64_t stepY = 0;
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    CellOrder order = CellOrder::rows;
    bool keepNumbers = false;
    // A bit per cell, in scan order, set for a skipped cell; none when no
    // cell is skipped.
    std::shared_ptr<const std::vector<std::uint64_t>> skipped;

    std::int64_t cells() const { return columns * rows; }
    // The number of the cell in column c and row r.
    std::int64_t cellOf(std::int64_t c, std::int64_t r) const
    {
        return order == CellOrder::rows ? r * columns + c : c * rows + r;
    }
    // The number of the cell that holds the sheet's pixel (x, y); none in a
    // margin, a gap or past the last cell.
    std::optional<std::int64_t> cellAt(std::int64_t x, std::int64_t y) const
    {
        const auto along = [](std::int64_t at, std::int64_t offset, std::int64_t step, std::int64_t side,
                              std::int64_t count) -> std::optional<std::int64_t> {
            if (at < offset || step <= 0 || (at - offset) % step >= side || (at - offset) / step >= count)
                return std::nullopt;
            return (at - offset) / step;
        };
        const auto c = along(x, offsetX, stepX, cellWidth, columns);
        const auto r = along(y, offsetY, stepY, cellHeight, rows);
        if (!c || !r)
            return std::nullopt;
        return cellOf(*c, *r);
    }
    CellOrigin origin(std::int64_t cell) const
    {
        const bool byRows = order == CellOrder::rows;
        const std::int64_t c = byRows ? cell % columns : cell / rows;
        const std::int64_t r = byRows ? cell / columns : cell % rows;
        return {offsetX + c * stepX, offsetY + r * stepY};
    }
    bool isSkipped(std::int64_t cell) const
    {
        return skipped && ((*skipped)[std::size_t(cell / 64)] >> (cell % 64)) & 1;
    }
    // Calls visit(cell) for each skipped cell in scan order, a word of cells at a time.
    template <class Visit> void forEachSkipped(Visit visit) const
    {
        if (!skipped)
            return;
        for (std::size_t word = 0; word < skipped->size(); ++word)
            for (std::uint64_t bits = (*skipped)[word]; bits != 0; bits &= bits - 1)
                visit(std::int64_t(word * 64) + std::countr_zero(bits));
    }
};

} // namespace tessarine
