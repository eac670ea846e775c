#pragma once

#include "graphics/bitmap.h"

#include <cstdint>

namespace tessarine::test {

// Draws a sprite in each cell of a laid-out sheet, as the benchmark's and the
// finder's sheets have them: an ellipse of a size of its own, shaded by a
// gradient that restarts in every cell (green down, blue across, red by the
// cell's number where `redByCell`), its pixels ORed with `opaque` (the alpha
// bits, where the format has them). Every `leaveEmpty`-th cell (none for 0)
// is left as it is.
inline void drawShadedCells(Bitmap& sheet, int margin, int gap, int cell, int leaveEmpty, bool redByCell,
                            std::uint32_t opaque)
{
    int index = 0;
    for (int top = margin; top + cell <= sheet.height(); top += cell + gap)
        for (int left = margin; left + cell <= sheet.width(); left += cell + gap, ++index) {
            if (leaveEmpty > 0 && index % leaveEmpty == leaveEmpty - 1)
                continue;
            const int rx = cell / 4 + (index * 7) % (cell / 4 + 1),
                      ry = cell / 4 + (index * 5) % (cell / 4 + 1);
            const int cx = left + cell / 2, cy = top + cell / 2;
            for (int y = cy - ry; y <= cy + ry; ++y)
                for (int x = cx - rx; x <= cx + rx; ++x) {
                    const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
                    if (dx * dx + dy * dy > 1.0)
                        continue;
                    const std::uint32_t red = redByCell ? std::uint32_t(((index * 53) & 0xFF) << 16) : 0;
                    sheet.setPixel(x, y,
                                   opaque | red | std::uint32_t((y - top) * 255 / cell) << 8 |
                                       std::uint32_t((x - left) * 255 / cell));
                }
        }
}

} // namespace tessarine::test
