#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tessarine {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

enum class CellOrder { rows, columns };
enum class PartialCells { drop, keep };

// Cells first to last, counted from 0 in the scan's order.
struct CellRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    bool operator==(const CellRange&) const = default;
};

struct GridSize {
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    bool operator==(const GridSize&) const = default;
};

// How a sheet is divided into cells of the frame size, beyond the classic
// rule: cell (c, r) has its top-left corner at
//   x = offsetX + c (frameWidth + gapX),  y = offsetY + r (frameHeight + gapY).
// Without a grid, the sheet holds as many columns and rows as fit (whole
// cells, or every cell that starts inside the sheet when partial cells are
// kept); a grid gives them, and must fit unless partial cells are kept.
struct SheetLayout {
    std::int64_t offsetX = 0; // pixels left of and above the first cell, >= 0
    std::int64_t offsetY = 0;
    std::int64_t gapX = 0; // pixels between neighbouring cells, >= 0
    std::int64_t gapY = 0;
    std::optional<GridSize> grid;
    CellOrder order = CellOrder::rows;
    PartialCells partial = PartialCells::drop;
    // Cells whose every pixel inside the sheet is empty are not written. A
    // pixel is empty when it is the empty colour, where one is given; else
    // when its alpha is 0, in a sheet with alpha; else when it has the colour
    // of the sheet's top-left pixel.
    bool skipEmpty = false;
    std::optional<Rgb> emptyColour;
    // A frame's number follows its cell's place in the scan, so skipped cells
    // leave gaps in the numbering.
    bool keepNumbers = false;
    // Cells the user leaves out of the run, whatever they hold; the numbers
    // after them move up as after skipped empty cells.
    std::vector<CellRange> leftOut;
    bool operator==(const SheetLayout&) const = default;
};

// The side of each of `count` cells that fill `sheetSide` pixels after the
// offset with `gap` pixels between them: (side - offset - (count - 1) gap) div
// count, or 0 where they cannot fit.
std::int64_t cellSideFor(std::int64_t sheetSide, std::int64_t offset, std::int64_t gap, std::int64_t count);

} // namespace tessarine
