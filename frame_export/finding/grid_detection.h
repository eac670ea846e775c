#pragma once

#include "frame_export/sheet/sheet_layout.h"
#include "graphics/bitmap.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tessarine {

// A grid found in a sheet: the frame size and the layout that gives it.
struct FoundGrid {
    std::int64_t frameWidth = 0;
    std::int64_t frameHeight = 0;
    SheetLayout layout;
    bool operator==(const FoundGrid&) const = default;
};

// Finds the grid a sheet's author drew. The background is tried as the
// transparent pixels, the colour most of the edge holds, that with the colour
// of drawn grid lines, and the commonest colour. Each axis is read from
// profiles of the 2-D picture: where content lies, where a boundary would cut
// through it, how far colours change between neighbouring pixels, and a few
// lines of where the content's outlines lie. Cells separated by empty lines
// (or by boundaries hardly any content crosses) win first: the period and
// phase that cut least, fill the most cells and place the content alike in
// them, as tight cells inside margins and gaps where the tiles fill them.
// Touching tiles are found by the seams at their boundaries (the period whose
// boundaries stand out most beyond chance, no part of a tile), tiles that
// nothing parts by outlines that recur a period further on, touching frames
// that repeat by the repeat of their content. Cells that mostly hold several
// sprites are blocks, no grid. A strip n times as long as it is thick is n
// square frames where their boundaries cut next to nothing, unless the grid
// found puts whole tiles inside them. A sheet of several sprites that no grid
// explains, noise, and an atlas give none; the whole sheet is one cell only
// for one sprite. Deterministic, and linear in the pixels but for searches
// over periods up to 1024 per axis.
std::optional<FoundGrid> detectGrid(const Bitmap& sheet);

// The grids that explain the sheet, the likeliest (detectGrid's) first, then
// the next guesses: touching tiles told by seams that repeat, the likeliest
// read otherwise (the whole period from the corner, square cells), another
// period along one axis, another background; at most eight, none where
// detectGrid finds none.
std::vector<FoundGrid> detectGrids(const Bitmap& sheet);

} // namespace tessarine
