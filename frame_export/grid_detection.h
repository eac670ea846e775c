#pragma once

#include "frame_export/sheet_layout.h"
#include "graphics/bitmap.h"

#include <cstdint>
#include <optional>

namespace tessarine {

// A grid found in a sheet: the frame size and the layout that gives it.
struct FoundGrid {
    std::int64_t frameWidth = 0;
    std::int64_t frameHeight = 0;
    SheetLayout layout;
};

// Finds the grid a sheet's sprites sit on, from its background (alpha 0, or
// the colour of the top-left pixel): the rows and columns of background that
// separate the cells give their period, margin and gap; where cells touch,
// the period at which the content repeats, if the sheet's side is a whole
// number of it. Each axis is read on its own. Of the layouts that explain a
// sheet the simplest wins: larger cells, no gap, no offset. Sprites that sit
// on no grid (an atlas of mixed sizes) or noise give none. Reads every pixel
// once; deterministic.
std::optional<FoundGrid> detectGrid(const Bitmap& sheet);

} // namespace tessarine
