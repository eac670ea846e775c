#include "frame_export/finding/sprites_in_cells.h"

#include "frame_export/sheet/cell_grid.h"
#include "frame_export/sheet/content_pieces.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessarine::grid_finding {
namespace {

// Sprites a cell holds in a row or a column before it is a block of them.
constexpr int leastSpritesInBlock = 3;
// A run of content smaller than this share of its cell's content is a stray
// part (a spark, a shadow, an accent), no sprite of its own.
constexpr std::uint64_t leastSpritePercent = 3;
// Pieces in a cell as wide as the sheet that make it a line of sprites, each
// at least a 500th of the cell's content (a glyph, not a speck of dust).
constexpr std::uint64_t leastPiecesInLine = 20;
constexpr std::uint64_t piecesOfNote = 500;
// Rows of cells looked at, at most.
constexpr std::int64_t rowsLookedAt = 4;

// Runs of content along one axis of a cell, counted as they come.
struct Runs {
    std::uint64_t total = 0, inRun = 0;
    std::vector<std::uint64_t> masses;
    void add(std::uint64_t mass)
    {
        total += mass;
        if (mass > 0) {
            inRun += mass;
            return;
        }
        end();
    }
    void end()
    {
        if (inRun > 0)
            masses.push_back(inRun);
        inRun = 0;
    }
    int sprites() const
    {
        int count = 0;
        for (const std::uint64_t mass : masses)
            count += mass * 100 >= total * leastSpritePercent ? 1 : 0;
        return count;
    }
};

} // namespace

bool cellsHoldSeveralSprites(const Bitmap& sheet, const SheetKeys& keys, const Empties& empty,
                             const FoundGrid& grid)
{
    const std::int64_t width = sheet.width(), height = sheet.height();
    const std::int64_t columns = cellsAlong(width, grid.layout.offsetX, grid.layout.gapX, grid.frameWidth);
    const std::int64_t rows = cellsAlong(height, grid.layout.offsetY, grid.layout.gapY, grid.frameHeight);
    if (columns * rows <= 1)
        return false;
    const std::int64_t pitchX = grid.frameWidth + grid.layout.gapX;
    const std::int64_t pitchY = grid.frameHeight + grid.layout.gapY;
    std::vector<SheetKeys::Key> row(static_cast<std::size_t>(width));
    std::vector<std::uint32_t> filled(static_cast<std::size_t>(width));
    const SheetKeys::Key background = empty.keys[0], lines = empty.count > 1 ? empty.keys[1] : background;
    std::vector<std::uint32_t> inColumn(
        static_cast<std::size_t>(width));                      // content per column in this row of cells
    std::vector<Runs> down(static_cast<std::size_t>(columns)); // runs down each cell of this row of cells
    std::int64_t occupied = 0, blocks = 0;
    // A few rows of cells spread over the sheet tell as well as all of them.
    const std::int64_t looked = std::min(rows, rowsLookedAt);
    for (std::int64_t k = 0; k < looked; ++k) {
        const std::int64_t r = k * rows / looked;
        const std::int64_t top = grid.layout.offsetY + r * pitchY;
        std::fill(inColumn.begin(), inColumn.end(), 0);
        down.assign(std::size_t(columns), Runs{});
        for (std::int64_t y = top; y < top + grid.frameHeight; ++y) {
            keys.read(std::int32_t(y), row.data());
            // The whole row first, in plain loops the compiler runs many pixels at once.
            for (std::int64_t x = 0; x < width; ++x)
                filled[std::size_t(x)] =
                    (row[std::size_t(x)] != background ? 1 : 0) & (row[std::size_t(x)] != lines ? 1 : 0);
            for (std::int64_t x = 0; x < width; ++x)
                inColumn[std::size_t(x)] += filled[std::size_t(x)];
            for (std::int64_t c = 0; c < columns; ++c) {
                const std::uint32_t* from = filled.data() + grid.layout.offsetX + c * pitchX;
                std::uint64_t inRow = 0;
                for (std::int64_t x = 0; x < grid.frameWidth; ++x)
                    inRow += from[x];
                down[std::size_t(c)].add(inRow);
            }
        }
        // A cell as wide as the sheet, in one of several rows, that holds
        // many pieces of note is a line of sprites (glyphs whose lines touch,
        // so that no run of rows or columns parts them).
        std::uint64_t large = 0;
        if (columns == 1 && grid.frameWidth == width && rows >= 2) {
            std::uint64_t total = 0;
            const auto pieces = labelPieces(std::int32_t(width), std::int32_t(grid.frameHeight),
                                            [&](std::int32_t y, std::uint8_t* marks) {
                                                keys.read(std::int32_t(top + y), row.data());
                                                for (std::int64_t x = 0; x < width; ++x)
                                                    marks[x] =
                                                        std::uint8_t(row[std::size_t(x)] != background) &
                                                        std::uint8_t(row[std::size_t(x)] != lines);
                                            });
            if (pieces) {
                for (const Piece& piece : *pieces)
                    total += piece.pixels;
                for (const Piece& piece : *pieces)
                    large += piece.pixels * piecesOfNote >= total ? 1 : 0;
            }
        }
        for (std::int64_t c = 0; c < columns; ++c) {
            Runs& d = down[std::size_t(c)];
            d.end();
            if (d.total == 0)
                continue;
            Runs across;
            const std::int64_t left = grid.layout.offsetX + c * pitchX;
            for (std::int64_t x = left; x < left + grid.frameWidth; ++x)
                across.add(inColumn[std::size_t(x)]);
            across.end();
            ++occupied;
            blocks += across.sprites() >= leastSpritesInBlock || d.sprites() >= leastSpritesInBlock ||
                              large >= leastPiecesInLine
                          ? 1
                          : 0;
        }
    }
    return occupied > 0 && 2 * blocks > occupied;
}

} // namespace tessarine::grid_finding
