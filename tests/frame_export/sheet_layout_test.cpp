/*
 * Tests how a sheet layout becomes a plan of frame corners and numbers. The layout covers offset,
 * gap, grid, cell order, partial cells, cells left out and empty cells. The tests also cover the
 * refusals for layouts that give no run or hold values out of range. Small builders change one
 * field of a copied SheetLayout, so cases can compose layouts inline. corners and numbersOf walk a
 * plan with FrameScan. refusal wraps planBreak and returns the refusal's text or "planned".
 * cellSheet makes 12 x 8 sheets of 3 x 2 four-pixel cells for the empty-cell tests. The last test
 * runs a whole break and reads the BMP files back.
 */
#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/empty_cells.h"
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/break_bitmap.h"
#include "graphics/bmp.h"
#include "graphics/error.h"
#include "graphics/file_bytes.h"
#include "tests/support/bitmaps.h"
#include "tests/support/files.h"
#include "tests/support/settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace tessarine {
namespace {

using Positions = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Sets only the offset and gap; the grid, order, partial cells and the rest keep SheetLayout's
// defaults.
SheetLayout layout(std::int64_t ox, std::int64_t oy, std::int64_t gx, std::int64_t gy)
{
    SheetLayout l;
    l.offsetX = ox;
    l.offsetY = oy;
    l.gapX = gx;
    l.gapY = gy;
    return l;
}

// Like the builders after it, this takes the layout by value and returns the changed copy, so
// calls chain, as in keepingPartial(withGrid(layout(...), 4, 1)).
SheetLayout withGrid(SheetLayout l, std::int64_t columns, std::int64_t rows)
{
    l.grid = GridSize{columns, rows};
    return l;
}

SheetLayout inColumns(SheetLayout l)
{
    l.order = CellOrder::columns;
    return l;
}

SheetLayout keepingPartial(SheetLayout l)
{
    l.partial = PartialCells::keep;
    return l;
}

// Builds planning settings: frames of fw x fh, numbered from first, named by the bare "f#"
// template. The last test replaces the template with a real path before writing.
BreakSettings laidOut(std::uint16_t fw, std::uint16_t fh, const SheetLayout& l, std::uint16_t first = 1)
{
    BreakSettings s = test::settings("f#", fw, fh, first);
    s.layout = l;
    return s;
}

// Walks the plan with FrameScan, reading each corner before advancing, in the order the frames
// would be written.
Positions corners(const BreakPlan& plan)
{
    Positions positions;
    for (FrameScan scan(plan); !scan.done(); scan.advance())
        positions.emplace_back(scan.x(), scan.y());
    return positions;
}

TEST(SheetLayout, ScanWalksTheCellsOfTheLayout)
{
    const struct {
        const char* name;
        std::int32_t w, h;
        std::uint16_t fw, fh;
        SheetLayout layout;
        Positions expected;
        // unusedRight and unusedBottom are the pixels past the far edge of the last column and
        // row. In "offset", columns at 5, 35 and 65 end at 95, leaving 5 of 100, and the one row
        // from 5 to 35 leaves 25 of 60. In "gap", the columns end at exactly 100, since no gap
        // follows the last cell.
        std::int64_t unusedRight, unusedBottom;
    } cases[] = {
        {"offset", 100, 60, 30, 30, layout(5, 5, 0, 0), {{5, 5}, {35, 5}, {65, 5}}, 5, 25},
        {"gap", 100, 60, 30, 30, layout(0, 0, 5, 5), {{0, 0}, {35, 0}, {70, 0}}, 0, 30},
        {"offset and gap",
         100,
         70,
         30,
         30,
         layout(2, 2, 3, 3),
         {{2, 2}, {35, 2}, {68, 2}, {2, 35}, {35, 35}, {68, 35}},
         2,
         5},
        {"grid with a remainder",
         100,
         60,
         33,
         30,
         withGrid(layout(0, 0, 0, 0), 3, 2),
         {{0, 0}, {33, 0}, {66, 0}, {0, 30}, {33, 30}, {66, 30}},
         1,
         0},
        {"grid kept past the edge",
         100,
         60,
         33,
         30,
         keepingPartial(withGrid(layout(0, 0, 0, 0), 4, 1)),
         {{0, 0}, {33, 0}, {66, 0}, {99, 0}},
         0,
         30},
        {"column order",
         100,
         60,
         30,
         30,
         inColumns(layout(0, 0, 0, 0)),
         {{0, 0}, {0, 30}, {30, 0}, {30, 30}, {60, 0}, {60, 30}},
         10,
         0},
        {"partial cells dropped", 100, 40, 30, 30, layout(0, 0, 0, 0), {{0, 0}, {30, 0}, {60, 0}}, 10, 10},
        {"partial cells kept",
         100,
         40,
         30,
         30,
         keepingPartial(layout(0, 0, 0, 0)),
         {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {0, 30}, {30, 30}, {60, 30}, {90, 30}},
         0,
         0},
        {"a single cell", 32, 32, 32, 32, layout(0, 0, 0, 0), {{0, 0}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // By size alone: these plans need the sheet's dimensions, not its pixels.
        const BreakPlan plan = planBreak(c.w, c.h, laidOut(c.fw, c.fh, c.layout));
        EXPECT_EQ(corners(plan), c.expected);
        // count must equal the number of cells scanned, since no case here skips a cell.
        EXPECT_EQ(plan.count, c.expected.size());
        EXPECT_EQ(plan.unusedRight, c.unusedRight);
        EXPECT_EQ(plan.unusedBottom, c.unusedBottom);
    }
}

// Declared ahead so the next test can use it.
std::string refusal(std::int32_t w, std::int32_t h, const BreakSettings& settings);

// CellRange pairs are cell indices from 0 with both ends included; the next test's {4, 5} is cells
// 5 and 6 counted from 1.
SheetLayout leavingOut(SheetLayout l, std::vector<CellRange> cells)
{
    l.leftOut = std::move(cells);
    return l;
}

// Cells left out: passed over in the scan, the numbers after them moving up
// (or kept with the cells' own), and counted apart from empty cells.
TEST(SheetLayout, CellsLeftOutArePassedOver)
{
    // 4 x 2 cells of 25 x 30 on 100 x 60; cells 2 and 5-6 (from 1) left out.
    const SheetLayout l = leavingOut(layout(0, 0, 0, 0), {{1, 1}, {4, 5}, {5, 5}});
    // In row order on this 4 x 2 grid, cells 1, 4 and 5 (from 0) go. That leaves 0, 2 and 3 in the
    // top row at x 0, 50 and 75, and 6 and 7 below at 50 and 75. The ranges {4, 5} and {5, 5}
    // overlap, yet leftOutCells is 3, because a cell is counted once.
    const BreakPlan plan = planBreak(100, 60, laidOut(25, 30, l));
    EXPECT_EQ(corners(plan), (Positions{{0, 0}, {50, 0}, {75, 0}, {50, 30}, {75, 30}}));
    EXPECT_EQ(plan.leftOutCells, 3);
    std::vector<std::uint16_t> numbers;
    for (FrameScan scan(plan); !scan.done(); scan.advance())
        numbers.push_back(scan.number());
    // Without keepNumbers, the five frames are renumbered 1 to 5 in scan order.
    EXPECT_EQ(numbers, (std::vector<std::uint16_t>{1, 2, 3, 4, 5}));
    SheetLayout kept = l;
    kept.keepNumbers = true;
    numbers.clear();
    for (FrameScan scan(planBreak(100, 60, laidOut(25, 30, kept))); !scan.done(); scan.advance())
        numbers.push_back(scan.number());
    // With keepNumbers, each frame takes its cell index plus the first number, so cells 0, 2, 3, 6
    // and 7 give 1, 3, 4, 7 and 8.
    EXPECT_EQ(numbers, (std::vector<std::uint16_t>{1, 3, 4, 7, 8}));
    // By columns the numbers are the column scan's.
    EXPECT_EQ(
        corners(planBreak(100, 60, laidOut(25, 30, inColumns(leavingOut(layout(0, 0, 0, 0), {{1, 2}}))))),
        (Positions{{0, 0}, {25, 30}, {50, 0}, {50, 30}, {75, 0}, {75, 30}}));
    // Past the last cell, and every cell left out.
    EXPECT_EQ(refusal(100, 60, laidOut(25, 30, leavingOut(layout(0, 0, 0, 0), {{7, 8}}))),
              "Cells 8-9 to leave out: this layout has 8 cells, numbered from 1.");
    // {0, 7} covers all eight cells, so nothing is left to write.
    EXPECT_EQ(refusal(100, 60, laidOut(25, 30, leavingOut(layout(0, 0, 0, 0), {{0, 7}}))),
              messages::noFrames);
}

std::string refusal(std::int32_t w, std::int32_t h, const BreakSettings& settings)
{
    try {
        planBreak(w, h, settings);
    } catch (const Refusal& e) {
        return e.what();
    }
    return "planned";
}

// This overload plans from the sheet's pixels, which is what skipping empty cells needs.
std::string refusal(const Bitmap& sheet, const BreakSettings& settings)
{
    try {
        planBreak(sheet, settings);
    } catch (const Refusal& e) {
        return e.what();
    }
    return "planned";
}

// The one cell grid: which cell a pixel is in, by rows and by columns,
// with margins, gaps and pixels past the last cell in none.
TEST(SheetLayout, APixelIsInTheCellTheGridPlacesThere)
{
    SheetLayout layout;
    layout.offsetX = 4;
    layout.offsetY = 2;
    layout.gapX = 2;
    layout.gapY = 1;
    for (const CellOrder order : {CellOrder::rows, CellOrder::columns}) {
        layout.order = order;
        // 10 x 8 cells on 40 x 30: 3 columns (4, 16, 28) and 3 rows (2, 11, 20).
        const BreakPlan plan = planBreak(40, 30, laidOut(10, 8, layout));
        // ASSERT, because cellAt is called through this optional below.
        ASSERT_TRUE(plan.grid);
        const bool rows = order == CellOrder::rows;
        // cellAt gives a cell's index in scan order. By rows the index is row x 3 + column; by
        // columns it is column x 3 + row. For example, (16, 2) is column 1, row 0: index 1 by rows
        // and 3 by columns.
        const struct {
            std::int64_t x, y;
            std::optional<std::int64_t> byRows, byColumns;
        } cases[] = {
            {4, 2, 0, 0},                        // the first cell's corner
            {13, 9, 0, 0},                       // its far corner
            {14, 2, std::nullopt, std::nullopt}, // the gap across
            {16, 2, 1, 3},                       // the second column
            {4, 10, std::nullopt, std::nullopt}, // the gap down
            {4, 11, 3, 1},                       // the second row
            {37, 27, 8, 8},                      // the last cell's far corner
            {38, 2, std::nullopt, std::nullopt}, // past the last column
            {3, 2, std::nullopt, std::nullopt},  // the margin
            {4, 28, std::nullopt, std::nullopt}, // past the last row
        };
        for (const auto& c : cases)
            EXPECT_EQ(plan.grid->cellAt(c.x, c.y), rows ? c.byRows : c.byColumns)
                << c.x << "," << c.y << (rows ? " by rows" : " by columns");
    }
    // The whole cells of a side, and with partial cells those that start inside.
    EXPECT_EQ(cellsAlong(40, 4, 2, 10), 3);
    EXPECT_EQ(cellsAlong(37, 4, 2, 10), 2);
    // With partial cells kept, the third cell counts because it starts at 28, inside 37.
    EXPECT_EQ(cellsAlong(37, 4, 2, 10, PartialCells::keep), 3);
    // The first cell alone ends at 14, past a side of 13.
    EXPECT_EQ(cellsAlong(13, 4, 2, 10), 0);
    // Even kept, a cell must start inside the side; the first starts at 4, which is not inside a
    // side of 4 pixels.
    EXPECT_EQ(cellsAlong(4, 4, 2, 10, PartialCells::keep), 0);
}

TEST(SheetLayout, RefusesLayoutsThatGiveNoRun)
{
    // 80 + 30 = 110 is past 100, so no column fits; likewise 60 + 30 down a side of 60.
    EXPECT_EQ(refusal(100, 60, laidOut(30, 30, layout(80, 0, 0, 0))), messages::noFrames);
    EXPECT_EQ(refusal(100, 60, laidOut(30, 30, layout(0, 60, 0, 0))), messages::noFrames);
    // 4 x 33 = 132 is past 100, and partial cells are not kept.
    EXPECT_EQ(refusal(100, 60, laidOut(33, 30, withGrid(layout(0, 0, 0, 0), 4, 2))),
              "A grid of 4 x 2 cells of 33 x 30 pixels does not fit this sheet of 100 x 60 pixels.");
    // Kept partial cells must still start inside the sheet.
    EXPECT_EQ(refusal(100, 60, laidOut(33, 30, keepingPartial(withGrid(layout(0, 0, 0, 0), 5, 1)))),
              "A grid of 5 x 1 cells of 33 x 30 pixels does not fit this sheet of 100 x 60 pixels.");
    // 300 x 300 one-pixel cells give 90000 frames, which the plan refuses, quoting the count.
    EXPECT_EQ(refusal(300, 300, laidOut(1, 1, layout(0, 0, 0, 0))), messages::tooManyFrames(90000));
    // A frame width of 0 gets its own message rather than the no-frames one.
    EXPECT_EQ(refusal(100, 60, laidOut(0, 30, layout(0, 0, 0, 0))), messages::zeroFrameSize);
}

// Whoever builds the settings, the plan checks what reaches its arithmetic.
TEST(SheetLayout, RefusesValuesOutOfRangeFromAnyCaller)
{
    const struct {
        SheetLayout layout;
        std::string message;
    } cases[] = {
        {layout(-1, 0, 0, 0), "The offset must be 0 to 65535 pixels across and down, not -1,0."},
        {layout(0, 65536, 0, 0), "The offset must be 0 to 65535 pixels across and down, not 0,65536."},
        {layout(0, 0, 0, -30), "The gap must be 0 to 65535 pixels across and down, not 0,-30."},
        {layout(0, 0, std::int64_t(1) << 62, 0),
         "The gap must be 0 to 65535 pixels across and down, not 4611686018427387904,0."},
        {withGrid(layout(0, 0, 0, 0), 0, 2), "The grid must have 1 to 65535 columns and rows, not 0 x 2."},
        {withGrid(layout(0, 0, 0, 0), 2, -5), "The grid must have 1 to 65535 columns and rows, not 2 x -5."},
        {keepingPartial(withGrid(layout(0, 0, 0, 0), 70000, 1)),
         "The grid must have 1 to 65535 columns and rows, not 70000 x 1."},
    };
    // Offsets and gaps must be 0 to 65535, and grid sides 1 to 65535. Each message quotes the
    // value as given, even 2 to the 62nd. Keeping partial cells does not exempt a 70000-column
    // grid.
    for (const auto& c : cases)
        EXPECT_EQ(refusal(100, 60, laidOut(10, 10, c.layout)), c.message);
}

// No frame is planned that the readers would refuse to open again, however
// much of it lies past the sheet.
TEST(SheetLayout, RefusesFramesAboveThePictureLimit)
{
    // 20000 x 20000 is 400000000 pixels, over the limit, so it is refused even though the 4 x 4
    // sheet fills only a corner of the one partial cell.
    EXPECT_EQ(
        refusal(4, 4, laidOut(20000, 20000, keepingPartial(layout(0, 0, 0, 0)))),
        "A frame of 20000 x 20000 pixels is larger than 268435456 pixels, the largest picture Tessarine "
        "reads; choose a smaller frame size.");
    // Here partial cells are not kept, so no cell fits the 4 x 4 sheet at all; the frame-size
    // refusal still comes rather than noFrames.
    EXPECT_EQ(refusal(4, 4, test::settings("f#", 65535, 65535)),
              messages::frameTooLarge(65535, 65535, 268435456));
    // 16384 x 16384 is exactly the limit.
    EXPECT_EQ(refusal(4, 4, laidOut(16384, 16384, keepingPartial(layout(0, 0, 0, 0)))), "planned");
}

TEST(SheetLayout, CellSideDividesTheSheetIntoTheGrid)
{
    // cellSideFor takes the side, the offset, the gap and the cell count. Three cells have two
    // gaps between them: (100 - 2 - 2 x 3) / 3 = 92 / 3, cut to 30.
    EXPECT_EQ(cellSideFor(100, 2, 3, 3), 30);
    EXPECT_EQ(cellSideFor(100, 0, 0, 3), 33);
    // Two gaps of 5 use all 10 pixels, leaving cells of 0.
    EXPECT_EQ(cellSideFor(10, 0, 5, 3), 0);
}

// A sheet of 3 x 2 cells of 4 x 4 pixels with the given empty cells (in row
// order) filled with `background`, the others with a sprite on it.
Bitmap cellSheet(const PixelFormat& format, const std::vector<ColourEntry>& table, std::uint32_t background,
                 std::uint32_t sprite, const std::vector<int>& emptyCells)
{
    // 12 x 8 holds 3 x 2 cells of 4 x 4 exactly; every pixel starts as the background.
    Bitmap sheet(12, 8, format, table);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 12; ++x)
            sheet.setPixel(x, y, background);
    for (int cell = 0; cell < 6; ++cell) {
        if (std::find(emptyCells.begin(), emptyCells.end(), cell) != emptyCells.end())
            continue;
        // Puts one sprite pixel in each cell that is not empty, on the cell's row 2, at column 1
        // or 2 depending on the cell's parity. Cell 4 (column 1, row 1) gets (5, 6); cell 1 gets
        // (6, 2).
        sheet.setPixel((cell % 3) * 4 + 1 + cell % 2, (cell / 3) * 4 + 2, sprite);
    }
    return sheet;
}

std::vector<std::uint16_t> numbersOf(const Bitmap& sheet, SheetLayout l, std::uint16_t first = 1,
                                     std::uint16_t side = 4, EmptyCellFinder* finder = nullptr)
{
    // Every call skips empty cells, and the numbers come from the plan's scan.
    l.skipEmpty = true;
    BreakSettings settings = laidOut(side, side, l, first);
    // A null finder plans without one, which is the baseline the finder test compares against.
    settings.emptyCellFinder = finder;
    // PNG sheets are planned as PNG frames and other sheets as BMP frames, matching each sheet's
    // own format.
    settings.fileFormat = sheet.format().isPng() ? FrameFileFormat::png : FrameFileFormat::bmp;
    std::vector<std::uint16_t> numbers;
    for (FrameScan scan(planBreak(sheet, settings)); !scan.done(); scan.advance())
        numbers.push_back(scan.number());
    return numbers;
}

TEST(EmptyCells, AreFoundByAlphaByKeyColourAndByColourTableColour)
{
    const PixelFormat argb = PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    const PixelFormat rgb565 = PixelFormat::masked(16, 0xF800, 0x07E0, 0x001F);
    // Entries 0 and 2 are both magenta.
    const std::vector<ColourEntry> table = {{255, 0, 255}, {0, 0, 255}, {255, 0, 255}};
    SheetLayout keep = layout(0, 0, 0, 0);
    keep.keepNumbers = true;
    SheetLayout green = layout(0, 0, 0, 0);
    green.emptyColour = Rgb{0, 255, 0};
    SheetLayout grey128 = layout(0, 0, 0, 0);
    grey128.emptyColour = Rgb{128, 128, 128};
    std::vector<ColourEntry> translucent = table;
    translucent[0].alpha = 0;
    SheetLayout magenta565 = layout(0, 0, 0, 0);
    magenta565.emptyColour = Rgb{255, 0, 255};
    // With cells 1 and 4 empty, six cells leave four frames. Kept numbers are the remaining
    // indices plus 1, so 0, 2, 3 and 5 give 1, 3, 4 and 6.
    const struct {
        const char* name;
        Bitmap sheet;
        SheetLayout layout;
        std::vector<std::uint16_t> numbers;
    } cases[] = {
        {"alpha 0, whatever the colour",
         cellSheet(argb, {}, 0x00123456, 0xFF000000, {1, 4}),
         layout(0, 0, 0, 0),
         {1, 2, 3, 4}},
        {"alpha 0, numbers kept", cellSheet(argb, {}, 0x00123456, 0xFF000000, {1, 4}), keep, {1, 3, 4, 6}},
        {"the top-left pixel's colour",
         cellSheet(PixelFormat::bgr24(), {}, 0xFF00FF, 0x000000, {2, 3}),
         layout(0, 0, 0, 0),
         {1, 2, 3, 4}},
        {"the top-left colour, numbers kept",
         cellSheet(PixelFormat::bgr24(), {}, 0xFF00FF, 0x000000, {2, 3}),
         keep,
         {1, 2, 5, 6}},
        {"a colour given",
         cellSheet(PixelFormat::bgr24(), {}, 0x00FF00, 0x000000, {0, 5}),
         green,
         {1, 2, 3, 4}},
        {"a colour given, half transparent",
         cellSheet(argb, {}, 0x8000FF00, 0xFF000000, {0, 5}),
         green,
         {1, 2, 3, 4}},
        {"a colour given at 5-6-5 bits",
         cellSheet(rgb565, {}, 0xF81F, 0x0000, {1}),
         magenta565,
         {1, 2, 3, 4, 5}},
        // 128 is 15.6 of 31 and 31.6 of 63: rounded, not cut, to 16 and 32.
        {"a colour given, rounded to 5-6-5 bits",
         cellSheet(rgb565, {}, 0x8410, 0x0000, {1}),
         grey128,
         {1, 2, 3, 4, 5}},
        {"the unused byte of a 32-bit pixel is no part of its colour",
         cellSheet(PixelFormat::xrgb32(), {}, 0xAB00FF00, 0x00000000, {4}),
         green,
         {1, 2, 3, 4, 5}},
        {"two colour-table entries of one colour",
         cellSheet(PixelFormat::indexed(8), table, 0, 1, {0, 1}),
         layout(0, 0, 0, 0),
         {1, 2, 3, 4}},
        {"a PNG's alpha sample",
         cellSheet(PixelFormat::png(Samples::rgba, 8), {}, 0x00123456, 0xFF000000, {2}),
         layout(0, 0, 0, 0),
         {1, 2, 3, 4, 5}},
        {"a 16-bit PNG's top-left grey",
         cellSheet(PixelFormat::png(Samples::grey, 16), {}, 0x3412, 0x3413, {0, 3}),
         layout(0, 0, 0, 0),
         {1, 2, 3, 4}},
        {"a 2-bit PNG's top-left grey",
         cellSheet(PixelFormat::png(Samples::grey, 2), {}, 2, 1, {5}),
         layout(0, 0, 0, 0),
         {1, 2, 3, 4, 5}},
        {"a 16-bit PNG's grey given",
         cellSheet(PixelFormat::png(Samples::grey, 16), {}, 0x8080, 0x0000, {1}),
         grey128,
         {1, 2, 3, 4, 5}},
        // With tRNS alpha, a cell is empty where its alpha is 0: entry 2 has the same colour, but is opaque.
        {"a PNG palette's tRNS alpha",
         cellSheet(PixelFormat::png(Samples::palette, 8), translucent, 0, 2, {4}),
         layout(0, 0, 0, 0),
         {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numbersOf(c.sheet, c.layout), c.numbers);
    }

    // A PNG's transparent colour (tRNS of an RGB picture) marks empty pixels.
    Bitmap keyed = cellSheet(PixelFormat::png(Samples::rgb, 8), {}, 0x00FF00, 0x000000, {1, 2});
    // The key is green, the sheet's background, so cells 1 and 2 are empty by the key alone once
    // the top-left pixel is made blue.
    auto chunks = std::make_shared<PngChunks>();
    chunks->transparentColour = std::array<std::uint16_t, 3>{0, 255, 0};
    keyed.setPngChunks(chunks);
    keyed.setPixel(0, 0, 0x0000FF); // the top-left pixel is not the empty colour here
    EXPECT_EQ(numbersOf(keyed, layout(0, 0, 0, 0)), (std::vector<std::uint16_t>{1, 2, 3, 4}));
    // A pixel that differs from the key only in blue is content.
    Bitmap nearKey = cellSheet(PixelFormat::png(Samples::rgb, 8), {}, 0x00FF00, 0x01FF00, {1, 2});
    nearKey.setPngChunks(chunks);
    EXPECT_EQ(numbersOf(nearKey, layout(0, 0, 0, 0)), (std::vector<std::uint16_t>{1, 2, 3, 4}));

    // Entry 2 in an otherwise empty cell is the same magenta as entry 0.
    Bitmap mixed = cellSheet(PixelFormat::indexed(8), table, 0, 1, {0});
    mixed.setPixel(1, 1, 2);
    // Cell 0 holds only entries 0 and 2, which are one colour, so it stays empty: five frames.
    EXPECT_EQ(numbersOf(mixed, layout(0, 0, 0, 0)), (std::vector<std::uint16_t>{1, 2, 3, 4, 5}));
}

TEST(EmptyCells, AFinderKeepsThemOnlyWhileTheCellsStay)
{
    const PixelFormat argb = PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    // Cells 1 and 4 are transparent white; each of the others has one opaque black sprite pixel.
    const Bitmap sheet = cellSheet(argb, {}, 0x00FFFFFF, 0xFF000000, {1, 4});
    SheetLayout keep = layout(0, 0, 0, 0);
    keep.keepNumbers = true;
    keep.leftOut = {{0, 0}};
    // With an offset of 1, 11 pixels leave room for only 2 columns of 4, so both the number of
    // cells and which pixels they hold change.
    SheetLayout shifted = layout(1, 0, 0, 0);
    // Cells of 2 pixels, 2 apart, 2 to the right: as many cells, other pixels.
    SheetLayout apart = layout(0, 2, 2, 2), apartShifted = layout(2, 2, 2, 2);
    apart.keepNumbers = apartShifted.keepNumbers = true; // the numbers tell which cells are empty
    SheetLayout white = layout(0, 0, 0, 0);
    white.emptyColour = Rgb{255, 255, 255};
    // In turn, as a window changes its fields: each answer is the one a plan without the finder gives.
    const struct {
        SheetLayout layout;
        std::uint16_t first, side;
    } changes[] = {
        {layout(0, 0, 0, 0), 1, 4},
        {layout(0, 0, 0, 0), 7, 4},
        {keep, 7, 4},
        {shifted, 7, 4},
        {layout(0, 0, 0, 0), 1, 2},
        {white, 1, 2},
        {white, 1, 4},
        {apart, 1, 2},
        {apartShifted, 1, 2},
    };
    // One finder serves every change in turn. An answer kept from an earlier layout that no longer
    // holds would then differ from the fresh plan made without a finder.
    EmptyCellFinder finder;
    for (const auto& c : changes)
        EXPECT_EQ(numbersOf(sheet, c.layout, c.first, c.side, &finder),
                  numbersOf(sheet, c.layout, c.first, c.side));
}

TEST(EmptyCells, NumbersWrapAndLimitsHold)
{
    // Only cell 1 is empty.
    const Bitmap sheet = cellSheet(PixelFormat::bgr24(), {}, 0xFF00FF, 0, {1});
    SheetLayout keep = layout(0, 0, 0, 0);
    keep.keepNumbers = true;
    // Kept numbers are the cell index plus 65535, wrapping at 65536. Cells 0, 2, 3, 4 and 5 give
    // 65535, 1, 2, 3 and 4, because 0 would have gone to the empty cell 1.
    EXPECT_EQ(numbersOf(sheet, keep, 65535), (std::vector<std::uint16_t>{65535, 1, 2, 3, 4}));
    // Renumbered, the second frame wraps from 65535 to 0.
    EXPECT_EQ(numbersOf(sheet, layout(0, 0, 0, 0), 65535), (std::vector<std::uint16_t>{65535, 0, 1, 2, 3}));

    SheetLayout skip = layout(0, 0, 0, 0);
    skip.skipEmpty = true;
    const Bitmap blank = cellSheet(PixelFormat::bgr24(), {}, 0xFF00FF, 0, {0, 1, 2, 3, 4, 5});
    // With every cell empty, the plan is refused rather than made with no frames.
    EXPECT_EQ(refusal(blank, laidOut(4, 4, skip)), messages::everyCellEmpty);

    // 300 x 300 cells of one pixel: 90000 frames, or 45000 once half are
    // empty; with numbers kept, the cells count.
    Bitmap grid(300, 300, PixelFormat::bgr24());
    for (std::int32_t y = 0; y < 300; ++y)
        for (std::int32_t x = 0; x < 300; ++x)
            grid.setPixel(x, y, (x + y) % 2 ? 0xFF00FF : 0x000000);
    SheetLayout plain = layout(0, 0, 0, 0);
    EXPECT_EQ(refusal(grid, laidOut(1, 1, plain)), messages::tooManyFrames(90000));
    plain.skipEmpty = true;
    plain.emptyColour = Rgb{255, 0, 255};
    // Skipping the magenta cells halves the frames to 45000, and the plan accepts that many.
    EXPECT_EQ(planBreak(grid, laidOut(1, 1, plain)).count, 45000u);
    EXPECT_EQ(planBreak(grid, laidOut(1, 1, plain)).skippedCells, 45000);
    plain.keepNumbers = true;
    // With numbers kept, the refusal counts cells, so it is 90000 again even though only 45000
    // frames would be written.
    EXPECT_EQ(refusal(grid, laidOut(1, 1, plain)), messages::tooManyFrames(90000));
}

// A run with a margin, gaps, skipped cells and kept partial cells: every file
// holds its cell's rectangle of the sheet, white past the edge.
TEST(SheetLayout, ARunWritesEachCellItsScanGives)
{
    const test::FormatCase argb{"argb32", PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), {}};
    Bitmap sheet = test::patternedBitmap(23, 11, argb);
    for (std::int32_t y = 0; y < 11; ++y)
        for (std::int32_t x = 0; x < 23; ++x)
            if (x >= 8 && x < 14 && y < 6)
                sheet.setPixel(x, y, 0x00FFFFFF); // the second cell, transparent
    // Offset 2, 1 and gap 1 with 5 x 5 cells put columns at 2, 8, 14 and 20 and rows at 1 and 7.
    // The last column (to 25) and the last row (to 12) pass the 23 x 11 sheet but start inside, so
    // eight cells are kept and one of them is skipped.
    SheetLayout l = keepingPartial(layout(2, 1, 1, 1));
    l.skipEmpty = true;
    const test::TempDir dir;
    BreakSettings settings = laidOut(5, 5, l);
    // "##" gives two-digit numbers, hence f01 to f07.
    settings.nameTemplate = (dir / "f##.bmp").string();
    NoProgress progress;
    const BreakPlan written = BreakBitmap(sheet, settings, progress);
    EXPECT_EQ(written.count, 7u);
    EXPECT_EQ(written.skippedCells, 1);
    EXPECT_EQ(test::filesIn(dir.path()), (std::set<std::string>{"f01.bmp", "f02.bmp", "f03.bmp", "f04.bmp",
                                                                "f05.bmp", "f06.bmp", "f07.bmp"}));
    const Positions expected = {{2, 1}, {14, 1}, {20, 1}, {2, 7}, {8, 7}, {14, 7}, {20, 7}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        // The "f0" prefix holds only while k + 1 is below 10, as it is with seven frames.
        const std::string name = "f0" + std::to_string(k + 1) + ".bmp";
        const Bitmap frame = readBmp(readFileBytes((dir / name).string()));
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < 5; ++x) {
                const std::int64_t sx = expected[k].first + x, sy = expected[k].second + y;
                // The values are compared raw, so past the edge the frame must hold the sheet's
                // own white value in the sheet's own layout.
                const std::uint32_t want =
                    sx < 23 && sy < 11 ? sheet.pixel(std::int32_t(sx), std::int32_t(sy)) : sheet.whiteValue();
                ASSERT_EQ(frame.pixel(x, y), want) << name << " at (" << x << ", " << y << ")";
            }
    }
}

} // namespace
} // namespace tessarine
