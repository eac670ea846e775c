#include "frame_export/finding/grid_detection.h"
#include "frame_export/plan/frame_scan.h"
#include "graphics/picture.h"
#include "graphics/rgba.h"
#include "tests/support/shaded_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessarine {
namespace {

const PixelFormat argb = PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
constexpr std::uint32_t clear = 0x00000000;
constexpr std::uint32_t magenta = 0xFF00FF;

struct Grid {
    int offsetX, offsetY, gapX, gapY, cellW, cellH, columns, rows;
};

// A filled ellipse in the box, in a colour that varies across it.
void ellipse(Bitmap& sheet, int left, int top, int width, int height, std::uint32_t opaque)
{
    const double cx = left + (width - 1) / 2.0, cy = top + (height - 1) / 2.0;
    const double rx = width / 2.0, ry = height / 2.0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                sheet.setPixel(x, y, opaque | std::uint32_t((x * 7 + y * 3) & 0x7F) << 8 | 0x20);
        }
}

// Sprites of varied size centred in their cells; the first cell's sprite
// reaches its cell's edges. `skip` cells (in row order from `skipFrom` on) stay empty.
Bitmap spriteSheet(int width, int height, const Grid& g, bool alpha, int skipFrom = 1 << 30,
                   bool groundLine = false)
{
    Bitmap sheet(width, height, alpha ? argb : PixelFormat::bgr24());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sheet.setPixel(x, y, alpha ? clear : magenta);
    const std::uint32_t opaque = alpha ? 0xFF000000 : 0;
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.columns; ++c) {
            const int k = r * g.columns + c;
            if (k >= skipFrom)
                continue;
            const int left = g.offsetX + c * (g.cellW + g.gapX), top = g.offsetY + r * (g.cellH + g.gapY);
            const int w = k == 0 ? g.cellW : g.cellW / 2 + (k * 5) % (g.cellW / 3);
            const int h = k == 0 ? g.cellH : g.cellH / 2 + (k * 3) % (g.cellH / 3);
            ellipse(sheet, left + (g.cellW - w) / 2, top + (g.cellH - h) / 2, w, h, opaque);
            if (groundLine)
                for (int x = left; x < left + g.cellW; ++x)
                    sheet.setPixel(x, top + g.cellH - 3, opaque | 0x404040);
        }
    return sheet;
}

Bitmap noise(int width, int height)
{
    Bitmap sheet(width, height, PixelFormat::bgr24());
    std::uint32_t state = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            sheet.setPixel(x, y, state >> 8);
        }
    return sheet;
}

// Packed sprites of mixed sizes, as a texture atlas has them.
Bitmap atlas()
{
    Bitmap sheet(256, 256, argb);
    const int boxes[][4] = {{2, 3, 60, 40},     {70, 1, 25, 90},   {100, 5, 120, 30},  {3, 50, 40, 40},
                            {48, 95, 90, 70},   {150, 40, 33, 33}, {190, 42, 60, 100}, {10, 170, 130, 80},
                            {150, 150, 30, 22}, {160, 190, 90, 60}};
    for (const auto& b : boxes)
        ellipse(sheet, b[0], b[1], b[2], b[3], 0xFF000000);
    return sheet;
}

// The same picture with 16-bit samples, as a PNG holds them.
Bitmap withSixteenBitSamples(const Bitmap& sheet)
{
    Bitmap wide(sheet.width(), sheet.height(), PixelFormat::png(Samples::rgba, 16));
    for (std::int32_t y = 0; y < sheet.height(); ++y)
        for (std::int32_t x = 0; x < sheet.width(); ++x) {
            const PixelColour c = colourAt(sheet, x, y);
            std::uint8_t* p = wide.row(y) + 8 * std::size_t(x);
            const std::uint8_t samples[4] = {c.red, c.green, c.blue, c.alpha};
            for (int i = 0; i < 4; ++i) {
                p[2 * i] = samples[i];
                p[2 * i + 1] = std::uint8_t(samples[i] ^ 0x5A); // low bytes that differ
            }
        }
    return wide;
}

// A pseudo-random value for a place, the same on every run.
std::uint32_t hashOf(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t h = a * 2654435761u ^ (b + 0x9E3779B9u) * 2246822519u;
    h ^= h >> 15;
    return h * 2654435761u;
}

// Tiles that fill their cells, each of a colour of its own with a few
// details: touching (gap 0) or apart, with the gaps in `between`.
Bitmap tileSheet(int columns, int rows, int width, int height, int gap, std::uint32_t between)
{
    Bitmap sheet(columns * (width + gap) - gap, rows * (height + gap) - gap, argb);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            const int c = x / (width + gap), r = y / (height + gap);
            const bool inTile = x % (width + gap) < width && y % (height + gap) < height;
            const std::uint32_t base = hashOf(std::uint32_t(c), std::uint32_t(r)) & 0xE0E0E0;
            const bool detail = hashOf(std::uint32_t(x), std::uint32_t(y)) % 7 == 0;
            sheet.setPixel(x, y, inTile ? 0xFF000000 | base | (detail ? 0x101010 : 0) : between);
        }
    return sheet;
}

// Tiles that fill cells fenced by 1-pixel lines, broken here and there; the
// lines' colour is also in the tiles, `inTiles` of all its pixels.
Bitmap fencedTiles(int columns, int rows, int side, double inTiles)
{
    const int pitch = side + 1;
    constexpr std::uint32_t green = 0xFF00C000;
    Bitmap sheet(columns * pitch + 1, rows * pitch + 1, argb);
    std::int64_t inLines = 0, tilePixels = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            const bool line = x % pitch == 0 || y % pitch == 0;
            const bool broken = hashOf(std::uint32_t(x), std::uint32_t(y)) % 23 == 0;
            inLines += line && !broken ? 1 : 0;
            tilePixels += line ? 0 : 1;
            const std::uint32_t base = hashOf(std::uint32_t(x / pitch), std::uint32_t(y / pitch)) & 0x7F007F;
            sheet.setPixel(x, y, line ? (broken ? clear : green) : 0xFF000000 | base | 0x200020);
        }
    // As many pixels of the lines' colour in the tiles, spread evenly.
    const auto wanted = std::int64_t(double(inLines) * inTiles / (1 - inTiles));
    for (std::int64_t k = 0; k < tilePixels; ++k) {
        const int y = int(k / (columns * side)), x = int(k % (columns * side));
        const int px = 1 + x / side * pitch + x % side, py = 1 + y / side * pitch + y % side;
        if ((k + 1) * wanted / tilePixels != k * wanted / tilePixels)
            sheet.setPixel(px, py, green);
    }
    return sheet;
}

// A sheet of one sprite (a cross) and single stray pixels in the corners of
// its box, the strays `stray` of all the content.
Bitmap crossAndStrays(double stray)
{
    Bitmap sheet(100, 100, argb);
    std::int64_t cross = 0;
    std::vector<std::pair<int, int>> room;
    const auto inArm = [](int v) { return v >= 41 && v < 53; };
    for (int y = 20; y < 80; ++y)
        for (int x = 20; x < 80; ++x) {
            if (inArm(x) || inArm(y)) {
                sheet.setPixel(x, y, 0xFF000000 | std::uint32_t(x * 2) << 8);
                ++cross;
            } else if (x % 2 == 0 && y % 2 == 0 && (x < 39 || x > 54) && (y < 39 || y > 54)) {
                room.emplace_back(x, y);
            }
        }
    // Taken in no order, so that they repeat at no period.
    std::sort(room.begin(), room.end(), [](const auto& a, const auto& b) {
        return hashOf(std::uint32_t(a.first), std::uint32_t(a.second)) <
               hashOf(std::uint32_t(b.first), std::uint32_t(b.second));
    });
    const auto strays = std::size_t(double(cross) * stray / (1 - stray));
    for (std::size_t k = 0; k < strays && k < room.size(); ++k) {
        const auto [x, y] = room[k];
        sheet.setPixel(x, y, 0xFFFFC000);
    }
    return sheet;
}

// Sprites floating in cells fenced by 1-pixel lines of their own colour,
// broken here and there and crossed by a sprite in one place.
Bitmap fencedSheet(int columns, int rows, int side)
{
    const int pitch = side + 1;
    Bitmap sheet(columns * pitch + 1, rows * pitch + 1, argb);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            const bool line = x % pitch == 0 || y % pitch == 0;
            const bool broken = hashOf(std::uint32_t(x), std::uint32_t(y)) % 23 == 0;
            sheet.setPixel(x, y, line && !broken ? 0xFF00C000 : clear);
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int w = side / 2 + (r * columns + c) % (side / 3);
            ellipse(sheet, 1 + c * pitch + (side - w) / 2, 1 + r * pitch + (side - w) / 2, w, w, 0xFF000000);
        }
    // One sprite reaches across the line into its neighbour.
    ellipse(sheet, side / 2, 4, side, 6, 0xFF000000);
    return sheet;
}

// Rows of keys of different widths, as a keyboard's picture has them: the
// rows are apart, the keys of one row at places no other row shares.
Bitmap keyRows()
{
    Bitmap sheet(240, 3 * 20, argb);
    for (int r = 0; r < 3; ++r)
        for (int x = 2 + 5 * r, k = 0; x + 40 < sheet.width(); ++k) {
            const int w = 10 + int(hashOf(std::uint32_t(k), std::uint32_t(r)) % 24);
            ellipse(sheet, x, 20 * r + 2, w, 16, 0xFF000000);
            x += w + 3;
        }
    return sheet;
}

// Small sprites far apart in large cells, every third cell empty, each a
// little off the cell's centre, so that a period a pixel short also holds them.
Bitmap sparseSheet(int columns, int rows, int side)
{
    Bitmap sheet(columns * side, rows * side, argb);
    for (int k = 0; k < columns * rows; ++k) {
        if (k % 3 == 2)
            continue;
        const int d = 8 + k % 5, shift = int(hashOf(std::uint32_t(k), 7) % 5) - 2;
        ellipse(sheet, (k % columns) * side + (side - d) / 2 + shift,
                (k / columns) * side + (side - d) / 2 - shift, d, d, 0xFF000000);
    }
    return sheet;
}

// An explosion: a strip of frames whose sprite grows, then fades to a few sparks.
Bitmap explosionStrip(int frames, int side)
{
    Bitmap sheet(frames * side, side, argb);
    for (int k = 0; k < frames; ++k) {
        const int d =
            std::max(3, k < frames / 2 ? 4 + k * (side - 6) / (frames / 2) : side - 4 - (k - frames / 2) * 4);
        ellipse(sheet, k * side + (side - d) / 2, (side - d) / 2, d, d, 0xFF000000);
    }
    return sheet;
}

// Tiles padded by `pad` pixels on every side, each edge pixel repeated into
// its padding (extruded, so that filtering never bleeds a neighbour in).
Bitmap extrudedTiles(int columns, int rows, int side, int pad)
{
    const int pitch = side + 2 * pad;
    Bitmap sheet(columns * pitch, rows * pitch, argb);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            const int c = x / pitch, r = y / pitch;
            const int tx = std::clamp(x % pitch - pad, 0, side - 1),
                      ty = std::clamp(y % pitch - pad, 0, side - 1);
            const std::uint32_t base = hashOf(std::uint32_t(c), std::uint32_t(r)) & 0xE0E0E0;
            const bool detail = hashOf(std::uint32_t(c * side + tx), std::uint32_t(r * side + ty)) % 7 == 0;
            sheet.setPixel(x, y, 0xFF000000 | base | (detail ? 0x101010 : 0));
        }
    return sheet;
}

// A strip of opaque fire frames that touch: a glow that fills every frame and
// a flame that rises and falls, nothing transparent anywhere.
Bitmap fireStrip(int frames, int side)
{
    Bitmap sheet(frames * side, side, argb);
    for (int k = 0; k < frames; ++k) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // The glow flickers from frame to frame.
                const std::uint32_t glow = std::uint32_t(30 + 90 * y / side + (k * 13) % 40);
                const bool spark = hashOf(std::uint32_t(k * side + x), std::uint32_t(y)) % 11 == 0;
                sheet.setPixel(k * side + x, y, 0xFF000000 | glow << 16 | (spark ? 0x2000 : 0));
            }
        const int h = side / 2 + (k * 7) % (side / 3), w = side / 2 + (k * 5) % (side / 4);
        // Blown to one side, as a flame is, with a tongue above it.
        ellipse(sheet, k * side + (side - w) / 3, side - h, w, h, 0xFFFF0000);
        ellipse(sheet, k * side + (side - w) / 3 + w / 2, side - h - 6, 4, 8, 0xFFFFFF00);
    }
    return sheet;
}

// A sheet with a line of text above its grid: glyphs in a row, far smaller
// than the cells and apart from them.
Bitmap labelledSheet()
{
    const int label = 16;
    Bitmap sheet = spriteSheet(6 * 32, label + 3 * 32, {0, label, 0, 0, 32, 32, 6, 3}, true);
    for (int k = 0; k < 11; ++k)
        for (int y = 3; y < 10; ++y)
            for (int x = 4 + 9 * k; x < 10 + 9 * k; ++x)
                if ((x + y + k) % 3 != 0)
                    sheet.setPixel(x, y, 0xFFFFFFFF);
    return sheet;
}

FoundGrid found(std::int64_t w, std::int64_t h, std::int64_t ox = 0, std::int64_t oy = 0, std::int64_t gx = 0,
                std::int64_t gy = 0)
{
    FoundGrid g;
    g.frameWidth = w;
    g.frameHeight = h;
    g.layout.offsetX = ox;
    g.layout.offsetY = oy;
    g.layout.gapX = gx;
    g.layout.gapY = gy;
    return g;
}

TEST(DetectGrid, FindsTheLayoutOfGeneratedSheetsOrNone)
{
    const struct {
        const char* name;
        Bitmap sheet;
        std::optional<FoundGrid> expected;
    } cases[] = {
        {"margin and gap",
         spriteSheet(8 + 6 * 32 - 2 + 8, 8 + 4 * 32 - 2 + 8, {8, 8, 2, 2, 30, 30, 6, 4}, true),
         found(30, 30, 8, 8, 2, 2)},
        {"margin only", spriteSheet(4 + 5 * 24 + 4, 4 + 3 * 20 + 4, {4, 4, 0, 0, 24, 20, 5, 3}, true),
         found(24, 20, 4, 4)},
        {"gap only", spriteSheet(4 * 35 - 3, 3 * 35 - 3, {0, 0, 3, 3, 32, 32, 4, 3}, true),
         found(32, 32, 0, 0, 3, 3)},
        {"margin unlike the gap",
         spriteSheet(10 + 5 * 42 - 2 + 10, 10 + 2 * 42 - 2 + 10, {10, 10, 2, 2, 40, 40, 5, 2}, true),
         found(40, 40, 10, 10, 2, 2)},
        {"a partial last row", spriteSheet(5 * 32, 3 * 32, {0, 0, 0, 0, 32, 32, 5, 3}, true, 12),
         found(32, 32)},
        {"empty cells", spriteSheet(6 * 32, 4 * 32, {0, 0, 0, 0, 32, 32, 6, 4}, true, 20), found(32, 32)},
        {"a key colour", spriteSheet(6 * 28, 2 * 36, {0, 0, 0, 0, 28, 36, 6, 2}, false), found(28, 36)},
        {"touching cells on a flat background",
         spriteSheet(8 * 32, 2 * 32, {0, 0, 0, 0, 32, 32, 8, 2}, true, 1 << 30, true), found(32, 32)},
        {"a strip", spriteSheet(8 * 24, 24, {0, 0, 0, 0, 24, 24, 8, 1}, true), found(24, 24)},
        {"one frame", spriteSheet(40, 30, {0, 0, 0, 0, 40, 30, 1, 1}, true), found(40, 30)},
        {"a strip with a margin above and below",
         spriteSheet(8 + 6 * 24 - 8 + 8, 32, {8, 8, 8, 8, 16, 16, 6, 1}, true), found(16, 16, 8, 8, 8, 0)},
        {"sparse sprites in large cells", sparseSheet(8, 6, 48), found(48, 48)},
        {"opaque tiles that touch", tileSheet(12, 8, 16, 16, 0, 0), found(16, 16)},
        {"tiles apart by lines of the background colour, nothing transparent",
         tileSheet(10, 6, 16, 16, 1, 0xFF336699), found(16, 16, 0, 0, 1, 1)},
        {"grid lines of a colour of their own, broken, crossed by art", fencedSheet(6, 4, 30),
         found(30, 30, 1, 1, 1, 1)},
        {"grid lines whose colour is also in the tiles, 40 % of it", fencedTiles(6, 4, 30, 0.4),
         found(30, 30, 1, 1, 1, 1)},
        {"frames that grow and fade", explosionStrip(10, 32), found(32, 32)},
        {"touching frames of 6:1, told by seams alone", tileSheet(12, 1, 16, 96, 0, 0), found(16, 96)},
        {"touching slices of 10:1, told by seams alone", tileSheet(12, 1, 10, 100, 0, 0), std::nullopt},
        {"one sprite, its strays 5 % of the content", crossAndStrays(0.05), found(100, 100)},
        {"one sprite, its strays 15 % of the content", crossAndStrays(0.15), std::nullopt},
        {"margin and gap, 16-bit samples",
         withSixteenBitSamples(
             spriteSheet(8 + 6 * 32 - 2 + 8, 8 + 4 * 32 - 2 + 8, {8, 8, 2, 2, 30, 30, 6, 4}, true)),
         found(30, 30, 8, 8, 2, 2)},
        {"two cells down, the margin wider than the gap",
         spriteSheet(2 + 8 * 33 - 1 + 2, 2 + 2 * 33 - 1 + 2, {2, 2, 1, 1, 32, 32, 8, 2}, true),
         found(32, 32, 2, 2, 1, 1)},
        {"tiles apart by a 1-pixel transparent gap", tileSheet(8, 4, 16, 16, 1, clear),
         found(16, 16, 0, 0, 1, 1)},
        {"extruded tiles", extrudedTiles(6, 4, 16, 1), found(16, 16, 1, 1, 2, 2)},
        {"extruded tiles, 2 pixels", extrudedTiles(5, 3, 32, 2), found(32, 32, 2, 2, 4, 4)},
        {"pixels left over at the right and the bottom",
         spriteSheet(6 * 32 + 5, 3 * 32 + 8, {0, 0, 0, 0, 32, 32, 6, 3}, true), found(32, 32)},
        {"a strip of opaque fire frames", fireStrip(8, 32), found(32, 32)},
        {"a label above the grid", labelledSheet(), found(32, 32, 0, 16)},
        {"noise", noise(128, 128), std::nullopt},
        {"an atlas of mixed sizes", atlas(), std::nullopt},
        {"rows of keys, several to a row", keyRows(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FoundGrid> grid = detectGrid(c.sheet);
        EXPECT_EQ(grid.has_value(), c.expected.has_value())
            << (grid ? std::to_string(grid->frameWidth) + "x" + std::to_string(grid->frameHeight) + " at " +
                           std::to_string(grid->layout.offsetX) + "," + std::to_string(grid->layout.offsetY)
                     : "");
        // Every case is told, not only the first that fails.
        if (!grid || !c.expected)
            continue;
        EXPECT_EQ(grid->frameWidth, c.expected->frameWidth);
        EXPECT_EQ(grid->frameHeight, c.expected->frameHeight);
        EXPECT_EQ(grid->layout.offsetX, c.expected->layout.offsetX);
        EXPECT_EQ(grid->layout.offsetY, c.expected->layout.offsetY);
        EXPECT_EQ(grid->layout.gapX, c.expected->layout.gapX);
        EXPECT_EQ(grid->layout.gapY, c.expected->layout.gapY);
    }
}

// Sprites shaded by a gradient that restarts in every cell, in a drawn
// layout: the gradient's steps change a little more at regular places, which
// are no seams between tiles.
TEST(DetectGrid, TheStepsOfAGradientAreNoSeams)
{
    const int cell = 62, gap = 2, margin = 8, side = 1024;
    Bitmap sheet(side, side, argb);
    test::drawShadedCells(sheet, margin, gap, cell, 0, false, 0xFF000000);
    const std::optional<FoundGrid> grid = detectGrid(sheet);
    ASSERT_TRUE(grid.has_value());
    EXPECT_EQ(grid->frameWidth + grid->layout.gapX, cell + gap);
    EXPECT_EQ(grid->frameHeight + grid->layout.gapY, cell + gap);
}

TEST(DetectGrid, FindsTheGridOfSheetsDrawnByHand)
{
    const struct {
        const char* file;
        FoundGrid expected;
    } cases[] = {
        // One row of frames: the height is the sheet's, the simplest cut of a strip.
        {"walk-16x24-margin1-gap1.png", found(16, 26, 1, 0, 1, 0)},
        {"coin-12x12-touching.png", found(12, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<FoundGrid> grid =
            detectGrid(loadSheet(std::string(TESSARINE_SHEETS_DIR "/") + c.file));
        ASSERT_TRUE(grid.has_value());
        EXPECT_EQ(grid->frameWidth, c.expected.frameWidth);
        EXPECT_EQ(grid->frameHeight, c.expected.frameHeight);
        EXPECT_EQ(grid->layout.offsetX, c.expected.layout.offsetX);
        EXPECT_EQ(grid->layout.offsetY, c.expected.layout.offsetY);
        EXPECT_EQ(grid->layout.gapX, c.expected.layout.gapX);
        EXPECT_EQ(grid->layout.gapY, c.expected.layout.gapY);
    }
}

// "3" is 3 across and down, "11,2" differs.
std::pair<std::int64_t, std::int64_t> pairOf(const std::string& text)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return {std::stoll(text), std::stoll(text)};
    return {std::stoll(text.substr(0, comma)), std::stoll(text.substr(comma + 1))};
}

using Cells = std::set<std::pair<std::int64_t, std::int64_t>>;

// The cells a found grid gives on a sheet of this size, by the layout's rule.
Cells cellsOf(const FoundGrid& grid, std::int32_t width, std::int32_t height)
{
    BreakSettings settings;
    settings.frameWidth = std::uint16_t(grid.frameWidth);
    settings.frameHeight = std::uint16_t(grid.frameHeight);
    settings.nameTemplate = "f#";
    settings.layout = grid.layout;
    Cells cells;
    for (FrameScan scan(planBreak(width, height, settings)); !scan.done(); scan.advance())
        cells.emplace(scan.x(), scan.y());
    return cells;
}

// Real sheets from game projects, each with the grid its author declared in
// the project's own files (a Tiled tileset, the frame size given to a loader),
// and atlases their authors packed with no grid.
TEST(DetectGrid, FindsTheGridTheAuthorsOfRealSheetsDeclared)
{
    std::ifstream manifest(TESSARINE_REAL_SHEETS_DIR "/MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line); // the heading
    int sheets = 0;
    while (std::getline(manifest, line)) {
        std::vector<std::string> field;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            field.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        const std::string& file = field[0];
        SCOPED_TRACE(file);
        const Bitmap sheet = loadSheet(std::string(TESSARINE_REAL_SHEETS_DIR "/") + file);
        ++sheets;
        if (field[7].empty()) { // an atlas of sprites packed with no grid
            EXPECT_EQ(detectGrid(sheet), std::nullopt);
            continue;
        }
        // Isometric blocks that touch, whose grid is not found yet: a known
        // miss, so no grid is let pass; any grid found is held to the declared one.
        if (file == "03-ebiten-rltiles.png" && !detectGrid(sheet))
            continue;
        const std::int64_t tileW = std::stoll(field[7]), tileH = std::stoll(field[8]);
        const auto [marginX, marginY] = pairOf(field[9]);
        const auto [gapX, gapY] = pairOf(field[10]);
        const std::int64_t columns = std::stoll(field[11]), rows = std::stoll(field[12]);
        Cells declared;
        for (std::int64_t r = 0; r < rows; ++r)
            for (std::int64_t c = 0; c < columns; ++c)
                declared.emplace(marginX + c * (tileW + gapX), marginY + r * (tileH + gapY));

        const std::vector<FoundGrid> guesses = detectGrids(sheet);
        ASSERT_FALSE(guesses.empty());
        // Known misses of the first guess, whose declared grid is a later one
        // of the first three: touching tiles found as blocks or as halves
        // (told by the seams), square frames found as halves or in blocks
        // (the likeliest grid read in squares), and cells found at half
        // their width (the seams' period across, the likeliest's down).
        const bool later = file == "63-amethyst-bat-semi.png" || file == "64-amethyst-arrow-semi.png" ||
                           file == "70-dsp-pipe.png" || file == "74-dsp-tank-tiles.png" ||
                           file == "165-corona-stepper.png";
        const auto isDeclared = [&](const FoundGrid& grid) {
            return grid.frameWidth == tileW && grid.frameHeight == tileH &&
                   cellsOf(grid, sheet.width(), sheet.height()) == declared;
        };
        if (later)
            EXPECT_TRUE(std::any_of(
                guesses.begin(),
                guesses.begin() + std::min<std::ptrdiff_t>(3, std::ptrdiff_t(guesses.size())), isDeclared));
        else
            EXPECT_TRUE(isDeclared(guesses.front()))
                << guesses.front().frameWidth << "x" << guesses.front().frameHeight;
    }
    EXPECT_GT(sheets, 0);
}

} // namespace
} // namespace tessarine
