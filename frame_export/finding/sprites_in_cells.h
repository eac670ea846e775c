#pragma once

#include "frame_export/finding/grid_detection.h"
#include "frame_export/finding/grid_profiles.h"
#include "frame_export/sheet/sheet_keys.h"
#include "graphics/bitmap.h"

// Whether a candidate grid's cells hold several sprites each, as blocks of frames do.
namespace tessarine::grid_finding {

// Whether most of the grid's cells that hold content hold several sprites
// in a row or a column, apart by empty lines inside the cell: blocks of
// frames (a row of keys, a panel of items), not frames.
bool cellsHoldSeveralSprites(const Bitmap& sheet, const SheetKeys& keys, const Empties& empty,
                             const FoundGrid& grid);

} // namespace tessarine::grid_finding
