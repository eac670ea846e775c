#include "frame_export/grid_detection.h"
#include "graphics/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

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
        {"noise", noise(128, 128), std::nullopt},
        {"an atlas of mixed sizes", atlas(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FoundGrid> grid = detectGrid(c.sheet);
        ASSERT_EQ(grid.has_value(), c.expected.has_value());
        if (!grid)
            continue;
        EXPECT_EQ(grid->frameWidth, c.expected->frameWidth);
        EXPECT_EQ(grid->frameHeight, c.expected->frameHeight);
        EXPECT_EQ(grid->layout.offsetX, c.expected->layout.offsetX);
        EXPECT_EQ(grid->layout.offsetY, c.expected->layout.offsetY);
        EXPECT_EQ(grid->layout.gapX, c.expected->layout.gapX);
        EXPECT_EQ(grid->layout.gapY, c.expected->layout.gapY);
    }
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

} // namespace
} // namespace tessarine
