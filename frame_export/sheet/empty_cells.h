#pragma once

#include "frame_export/sheet/cell_grid.h"
#include "frame_export/sheet/sheet_keys.h"
#include "frame_export/sheet/sheet_layout.h"
#include "graphics/bitmap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessarine {

// Tells whether a rectangle of a sheet holds only empty pixels: the given
// colour, else transparent pixels in a sheet with alpha, else the colour of
// the top-left pixel. Colours are the sheet's keys, so two palette entries of
// one colour are the same colour and the unused bits of a pixel are no part
// of it. It reads the sheet in place and stops at the first pixel that is not empty.
class EmptyCellTest {
  public:
    EmptyCellTest(const Bitmap& sheet, std::optional<Rgb> colour);
    // Empty is transparent.
    static EmptyCellTest transparent(const Bitmap& sheet);
    // Empty is the colour of the pixel at (x, y).
    static EmptyCellTest colourOf(const Bitmap& sheet, std::int32_t x, std::int32_t y);

    // The rectangle is clipped to the sheet; one wholly outside it is empty.
    bool isEmpty(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const;
    // Row y's pixels into `out`, one byte a pixel: 1 where it is not empty.
    void markContent(std::int32_t y, std::uint8_t* out) const;

  private:
    // The sheet's keys made once; setEmpty then says which key is empty.
    explicit EmptyCellTest(const Bitmap& sheet);
    void setEmpty(std::optional<SheetKeys::Key> empty);

    bool rowIsEmpty(const std::uint8_t* row, std::int32_t from, std::int32_t to) const;

    const Bitmap& m_sheet;
    SheetKeys m_keys;
    SheetKeys::Key m_empty = 0;
    bool m_noneEmpty = false; // the colour given cannot occur in this sheet
    // For keys read from a table: whether each stored value is empty.
    std::array<bool, 256> m_emptyEntry{};
};

// A bit per cell of the grid, in scan order, set for an empty cell: one whose
// pixels inside the sheet are all empty by EmptyCellTest(sheet, colour). The
// sheet is read row of cells by row of cells, the order its memory lies in.
std::vector<std::uint64_t> findEmptyCells(const Bitmap& sheet, const CellGrid& grid,
                                          std::optional<Rgb> colour);

// Keeps the empty cells found, for a caller that plans the same sheet over
// and over (the window's overlay): a change that moves no cell (the names,
// the numbers, cells left out) does not read the sheet again. The sheet is
// known by its address: forget() where another sheet may come at it. Not to
// be shared between threads.
class EmptyCellFinder {
  public:
    const std::vector<std::uint64_t>& find(const Bitmap& sheet, const CellGrid& grid,
                                           std::optional<Rgb> colour);
    void forget() { m_sheet = nullptr; }

  private:
    const Bitmap* m_sheet = nullptr;
    CellGrid m_grid; // as found with, its skipped cells aside
    std::optional<Rgb> m_colour;
    std::vector<std::uint64_t> m_empty;
};

} // namespace tessarine
