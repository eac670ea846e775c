/*
 * Turns break settings, a sheet's size and, where needed, its pixels into a BreakPlan: the frame
 * size, the frame count, and optionally a cell grid, a sprite plan and per-frame parts. Both
 * planBreak overloads go through plan. plan checks the settings, takes the frame size from the
 * settings or from the sprites found, counts frames from the sprite list or through planFrames,
 * checks the requested count and the name pattern, and then builds any parts. planFrames uses
 * either the classic formula or a layout grid from gridOf, whose left-out and empty cells end up
 * in one shared bitset stored on the grid. Settings the user can change are refused by throwing
 * Refusal; a call that lacks pixels it needs throws std::invalid_argument.
 */
#include "frame_export/plan/break_plan.h"

#include "frame_export/plan/frame_format.h"
#include "frame_export/plan/frame_parts.h"
#include "frame_export/sheet/empty_cells.h"
#include "frame_export/sheet/frame_file_name.h"
#include "frame_export/sheet/messages.h"
#include "graphics/error.h"
#include "graphics/limits.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace tessarine {
namespace {

// Keeps the low 32 bits as a two's-complement value, a conversion C++20 defines for signed types:
// 2^31 becomes INT_MIN, and 2^32 + 5 becomes 5.
std::int32_t wrap32(std::int64_t value)
{
    return std::int32_t(std::uint32_t(std::uint64_t(value)));
}

// Truncating division in 64 bits, where INT_MIN / -1 cannot trap; its
// quotient, 2^31, wraps to INT_MIN as a 32-bit result does.
std::int32_t divide32(std::int32_t a, std::int32_t b)
{
    return wrap32(std::int64_t(a) / b);
}

// Offsets and gaps of 0..65535 pixels and grids of 1..65535 cells a side, as
// the window and the command line take them; the arithmetic below relies on it.
void checkLayoutRanges(const SheetLayout& layout)
{
    const auto within = [](std::int64_t v, std::int64_t least) { return v >= least && v <= 65535; };
    if (!within(layout.offsetX, 0) || !within(layout.offsetY, 0))
        throw Refusal(messages::offsetOutOfRange(layout.offsetX, layout.offsetY));
    if (!within(layout.gapX, 0) || !within(layout.gapY, 0))
        throw Refusal(messages::gapOutOfRange(layout.gapX, layout.gapY));
    if (layout.grid && (!within(layout.grid->columns, 1) || !within(layout.grid->rows, 1)))
        throw Refusal(messages::gridOutOfRange(layout.grid->columns, layout.grid->rows));
}

// The step is a cell plus its gap. Without a given column and row count, cellsAlong decides how
// many cells fit; with one, the grid is checked against the sheet instead. The 64-bit sums stay in
// range because checkLayoutRanges bounds every term.
CellGrid gridOf(std::int32_t width, std::int32_t height, std::uint16_t frameWidth, std::uint16_t frameHeight,
                const SheetLayout& layout)
{
    CellGrid grid;
    grid.offsetX = layout.offsetX;
    grid.offsetY = layout.offsetY;
    grid.cellWidth = frameWidth;
    grid.cellHeight = frameHeight;
    grid.stepX = frameWidth + layout.gapX;
    grid.stepY = frameHeight + layout.gapY;
    grid.order = layout.order;
    grid.keepNumbers = layout.keepNumbers;
    if (!layout.grid) {
        grid.columns = cellsAlong(width, layout.offsetX, layout.gapX, frameWidth, layout.partial);
        grid.rows = cellsAlong(height, layout.offsetY, layout.gapY, frameHeight, layout.partial);
        return grid;
    }
    grid.columns = layout.grid->columns;
    grid.rows = layout.grid->rows;
    // The last cell's far edge, or with partial cells kept its near one, must lie inside.
    const bool keep = layout.partial == PartialCells::keep;
    // Offset 2 and 3 columns of 16 with gap 1 give step 17 and right = 2 + 34 + 16 = 52, or 37
    // when partial cells are kept; the sheet must be at least that wide.
    const std::int64_t right = layout.offsetX + (grid.columns - 1) * grid.stepX + (keep ? 1 : frameWidth);
    const std::int64_t bottom = layout.offsetY + (grid.rows - 1) * grid.stepY + (keep ? 1 : frameHeight);
    if (right > width || bottom > height)
        throw Refusal(messages::gridDoesNotFit({.columns = grid.columns,
                                                .rows = grid.rows,
                                                .cellWidth = frameWidth,
                                                .cellHeight = frameHeight,
                                                .sheetWidth = width,
                                                .sheetHeight = height}));
    return grid;
}

// Marks the empty cells not left out already; returns how many there are.
std::int64_t markEmptyCells(const Bitmap& sheet, const SheetLayout& layout, const BreakPlan& plan,
                            EmptyCellFinder* finder, std::vector<std::uint64_t>& skipped)
{
    // Without a finder, the empty cells are found here and held in fresh, which lives as long as
    // the reference found does.
    std::vector<std::uint64_t> fresh;
    const std::vector<std::uint64_t>& found =
        finder ? finder->find(sheet, *plan.grid, layout.emptyColour)
               : (fresh = findEmptyCells(sheet, *plan.grid, layout.emptyColour));
    std::int64_t empty = 0;
    // found must have at least as many words as skipped. Only bits not yet set are counted, so a
    // cell that is both left out and empty is counted once, as left out.
    for (std::size_t word = 0; word < skipped.size(); ++word) {
        const std::uint64_t newly = found[word] & ~skipped[word];
        empty += std::popcount(newly);
        skipped[word] |= newly;
    }
    return empty;
}

// The count of frames the settings give: the classic formula, or the
// layout's cells less the empty ones.
std::int64_t planFrames(const Bitmap* sheet, const BreakSettings& settings, BreakPlan& plan)
{
    if (!settings.layout) {
        // plan has already refused a zero frame side before this point, so frameCount has a value
        // here.
        const std::int64_t count = *frameCount(plan.width, plan.height, plan.frameWidth, plan.frameHeight);
        if (count <= 0)
            throw Refusal(messages::noFrames);
        return count;
    }
    const SheetLayout& layout = *settings.layout;
    checkLayoutRanges(layout);
    plan.grid = gridOf(plan.width, plan.height, plan.frameWidth, plan.frameHeight, layout);
    const CellGrid& grid = *plan.grid;
    const std::int64_t cells = grid.cells();
    if (cells <= 0)
        throw Refusal(messages::noFrames);
    // With numbers kept, the limit is checked against the whole grid's cell count, before any cell
    // is left out or skipped.
    if (layout.keepNumbers && cells > maxFramesPerRun)
        throw Refusal(messages::tooManyFrames(cells));
    // The pixels past the last whole cell. With partial cells kept, the last cell may run over the
    // edge, so the value is held at 0 or more.
    plan.unusedRight = std::max<std::int64_t>(
        0, plan.width - (grid.offsetX + (grid.columns - 1) * grid.stepX + plan.frameWidth));
    plan.unusedBottom = std::max<std::int64_t>(
        0, plan.height - (grid.offsetY + (grid.rows - 1) * grid.stepY + plan.frameHeight));
    if (!layout.skipEmpty && layout.leftOut.empty())
        return cells;
    // One bit per cell, packed in 64-bit words, so 130 cells take 3 words; the bitset is shared
    // and ends up on plan.grid.
    auto skipped = std::make_shared<std::vector<std::uint64_t>>(std::size_t((cells + 63) / 64), 0);
    // Ranges are 0-based and inclusive, and are reported 1-based; overlaps count once, so [2, 5]
    // and [4, 7] leave out 6 cells.
    for (const CellRange& range : layout.leftOut) {
        if (range.first < 0 || range.last < range.first || range.last >= cells)
            throw Refusal(messages::cellsNotInLayout(range.first + 1, range.last + 1, cells));
        for (std::int64_t cell = range.first; cell <= range.last; ++cell) {
            std::uint64_t& word = (*skipped)[std::size_t(cell / 64)];
            const std::uint64_t bit = std::uint64_t(1) << (cell % 64);
            plan.leftOutCells += (word & bit) ? 0 : 1;
            word |= bit;
        }
    }
    if (layout.skipEmpty) {
        if (!sheet)
            throw std::invalid_argument("skipping empty cells needs the sheet's pixels");
        plan.skippedCells = markEmptyCells(*sheet, layout, plan, settings.emptyCellFinder, *skipped);
    }
    plan.grid->skipped = std::move(skipped);
    // The counted bits never overlap, so frames never drops below zero. Zero means every cell is
    // left out or empty, and the message blames empty cells whenever any were skipped.
    const std::int64_t frames = cells - plan.leftOutCells - plan.skippedCells;
    if (frames == 0)
        throw Refusal(plan.skippedCells > 0 ? messages::everyCellEmpty : messages::noFrames);
    return frames;
}

// The frame size comes from the settings, or from the sprites found when sprites are asked for;
// only without sprites must the settings' sides be non-zero.
BreakPlan plan(const Bitmap* sheet, std::int32_t width, std::int32_t height, const BreakSettings& settings)
{
    if (settings.sprites && !sheet)
        throw std::invalid_argument("finding sprites needs the sheet's pixels");
    if (!settings.sprites && (settings.frameWidth == 0 || settings.frameHeight == 0))
        throw Refusal(messages::zeroFrameSize);
    if (sheet)
        frameLayoutFor(*sheet, settings.fileFormat); // refuses a file format that cannot hold the pixels
    BreakPlan plan;
    plan.width = width;
    plan.height = height;
    plan.frameWidth = settings.frameWidth;
    plan.frameHeight = settings.frameHeight;
    plan.firstIndex = settings.firstIndex;
    if (settings.sprites) {
        auto sprites = std::make_shared<SpritePlan>(
            settings.spriteFinder
                ? planSprites(*sheet, *settings.sprites, settings.frameWidth, settings.frameHeight,
                              *settings.spriteFinder)
                : planSprites(*sheet, *settings.sprites, settings.frameWidth, settings.frameHeight));
        plan.frameWidth = sprites->frameWidth;
        plan.frameHeight = sprites->frameHeight;
        plan.sprites = std::move(sprites);
    }
    // A frame no reader here could open again is not written.
    if (std::int64_t(plan.frameWidth) * plan.frameHeight > maxPicturePixels)
        throw Refusal(messages::frameTooLarge(plan.frameWidth, plan.frameHeight, maxPicturePixels));
    const std::int64_t frames =
        plan.sprites ? std::int64_t(plan.sprites->frames.size()) : planFrames(sheet, settings, plan);
    // A count of 0 asks for every frame; a count above what the settings give is refused.
    if (settings.count > frames)
        throw Refusal(messages::countAboveFrames(settings.count, frames));
    const std::int64_t count = settings.count != 0 ? settings.count : frames;
    if (count > maxFramesPerRun)
        throw Refusal(messages::tooManyFrames(count));
    // One frame may go to a fixed name, but more need the '#' slot.
    if (count > 1 && !FrameNames(settings.nameTemplate).hasNumberSlot())
        throw Refusal(messages::noNumberSlot);
    plan.count = std::uint32_t(count);
    // With sprites, own size or trimming uses the sprite boxes, and partsAreFrames records whether
    // the parts set the frames' sizes. Otherwise trimming reads pixels, and its background comes
    // from trimBackground, else from the layout's empty colour, else from neither.
    if (plan.sprites && (settings.ownSize || settings.trim)) {
        plan.parts = std::make_shared<const std::vector<FramePart>>(spriteBoxParts(plan));
        plan.partsAreFrames = settings.ownSize;
    } else if (settings.trim) {
        if (!sheet)
            throw std::invalid_argument("trimming frames needs the sheet's pixels");
        plan.parts = std::make_shared<const std::vector<FramePart>>(
            trimmedParts(*sheet, plan,
                         settings.trimBackground ? settings.trimBackground
                         : settings.layout       ? settings.layout->emptyColour
                                                 : std::nullopt));
    }
    return plan;
}

} // namespace

// Divides before multiplying by the height: a 100 x 50 sheet with 30 x 20 frames gives 100 / 30 =
// 3, then 3 * 50 = 150, then 150 / 20 = 7. Products past 32 bits wrap as 32-bit arithmetic would,
// and only a zero side gives no value.
std::optional<std::int32_t> frameCount(std::int32_t width, std::int32_t height, std::int32_t frameWidth,
                                       std::int32_t frameHeight)
{
    if (frameWidth == 0 || frameHeight == 0)
        return std::nullopt;
    const std::int32_t columns = divide32(width, frameWidth);
    return divide32(wrap32(std::int64_t(columns) * height), frameHeight);
}

// The largest cell side that fits count cells, with the offset and gaps, along one side: 100
// pixels, offset 4, gap 2 and 3 cells give (100 - 4 - 4) / 3 = 30. A count of zero or less gives
// 0, as do an offset and gaps that fill the side.
std::int64_t cellSideFor(std::int64_t sheetSide, std::int64_t offset, std::int64_t gap, std::int64_t count)
{
    if (count <= 0)
        return 0;
    return std::max<std::int64_t>(0, (sheetSide - offset - (count - 1) * gap) / count);
}

// Runs the same range and fit checks as planning a break, so it throws Refusal for the same
// layouts, but it reads no pixels.
std::int64_t layoutCells(std::int32_t width, std::int32_t height, std::uint16_t frameWidth,
                         std::uint16_t frameHeight, const SheetLayout& layout)
{
    checkLayoutRanges(layout);
    return gridOf(width, height, frameWidth, frameHeight, layout).cells();
}

// Plans from a size alone; sprites, empty-cell skipping and trimming need pixels, so they throw
// std::invalid_argument here.
BreakPlan planBreak(std::int32_t width, std::int32_t height, const BreakSettings& settings)
{
    return plan(nullptr, width, height, settings);
}

BreakPlan planBreak(const Bitmap& source, const BreakSettings& settings)
{
    return plan(&source, source.width(), source.height(), settings);
}

} // namespace tessarine
