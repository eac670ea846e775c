#include "frame_export/finding/sheet_sprites.h"
#include "frame_export/plan/break_plan.h"
#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/content_pieces.h"
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/break_bitmap.h"
#include "graphics/error.h"
#include "graphics/picture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tessarine {
namespace {

using Encode = std::function<std::uint64_t(int red, int green, int blue, int alpha)>;

// A sheet format, how a colour is stored in it, and its background.
struct SheetCase {
    std::string name;
    PixelFormat format;
    std::vector<ColourEntry> table;
    Encode encode;
    std::uint64_t background;
};

// A case is named in test output by its name, not by its bytes.
void PrintTo(const SheetCase& c, std::ostream* os)
{
    *os << c.name;
}

const PixelFormat argb = PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

std::uint64_t argbValue(int r, int g, int b, int a)
{
    return std::uint64_t(a) << 24 | std::uint64_t(r) << 16 | std::uint64_t(g) << 8 | std::uint64_t(b);
}

std::uint64_t rgbaPngValue(int r, int g, int b, int a)
{
    return std::uint64_t(r) | std::uint64_t(g) << 8 | std::uint64_t(b) << 16 | std::uint64_t(a) << 24;
}

// Four colours, the first the magenta background (alpha 0 where `clear`).
std::vector<ColourEntry> fourColours(bool clear)
{
    return {{255, 0, 255, std::uint8_t(clear ? 0 : 255)},
            {10, 20, 200, 255},
            {30, 200, 40, 255},
            {200, 60, 5, 255}};
}

// An index of a sprite's colour: never the background's entry 0.
std::uint64_t indexOf(int r, int g, int, int)
{
    return std::uint64_t(1 + (r + g) % 3);
}

std::vector<SheetCase> sheetCases()
{
    return {
        {"argb32 on alpha", argb, {}, argbValue, argbValue(255, 255, 255, 0)},
        {"bgr24 on magenta",
         PixelFormat::bgr24(),
         {},
         [](int r, int g, int b, int) { return argbValue(r, g, b, 0); },
         argbValue(255, 0, 255, 0)},
        {"indexed 8 on magenta", PixelFormat::indexed(8), fourColours(false), indexOf, 0},
        {"indexed 4 on magenta", PixelFormat::indexed(4), fourColours(false), indexOf, 0},
        {"PNG RGBA on alpha", PixelFormat::png(Samples::rgba, 8), {}, rgbaPngValue, rgbaPngValue(0, 0, 0, 0)},
        {"PNG RGBA, no transparent pixel",
         PixelFormat::png(Samples::rgba, 8),
         {},
         rgbaPngValue,
         rgbaPngValue(40, 50, 60, 255)},
        {"PNG palette with tRNS", PixelFormat::png(Samples::palette, 8), fourColours(true), indexOf, 0},
    };
}

// A filled rectangle whose colour varies over it, never the background's.
void block(Bitmap& sheet, const SheetCase& c, int left, int top, int width, int height)
{
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            sheet.setPixel(x, y, c.encode(10 + x * 3 % 200, 20 + y * 7 % 200, 90, 255 - (x + y) % 2));
}

// Sprites of several kinds on a 60 x 40 sheet:
//   A at 0,0, 5 x 7, touching the sheet's corner (its top-left pixel);
//   B, a ring at 20,2 (9 x 9) with a dot in its hole: two pieces, one box;
//   C at 40,3, 4 x 10, with a detached 2 x 2 part 3 pixels to its right;
//   D at 8,25, 11 x 6, in the band below the others.
Bitmap spritesSheet(const SheetCase& c)
{
    Bitmap sheet(60, 40, c.format, c.table);
    sheet.fill(c.background);
    block(sheet, c, 0, 0, 5, 7);
    block(sheet, c, 20, 2, 9, 9);
    for (int y = 4; y < 9; ++y)
        for (int x = 22; x < 27; ++x)
            sheet.setPixel(x, y, c.background);
    block(sheet, c, 24, 6, 1, 1);
    block(sheet, c, 40, 3, 4, 10);
    block(sheet, c, 47, 5, 2, 2);
    block(sheet, c, 8, 25, 11, 6);
    return sheet;
}

const std::vector<SpriteBox> expectedBoxes = {
    {0, 0, 5, 7}, {20, 2, 9, 9}, {40, 3, 4, 10}, {47, 5, 2, 2}, {8, 25, 11, 6}};

class SpritesOfEachFormat : public testing::TestWithParam<SheetCase> {};

TEST_P(SpritesOfEachFormat, AreFoundOnTheBackgroundOfTheEdge)
{
    const SheetCase& c = GetParam();
    const FoundSprites found = findSprites(spritesSheet(c), SpriteSettings{});
    EXPECT_EQ(found.boxes, expectedBoxes);
}

// Every pixel of every frame: the box as on the sheet, the rest the fill,
// white with alpha 0 on a transparent background, else the background.
TEST_P(SpritesOfEachFormat, FramesHoldTheirBoxExactlyAndTheBackgroundAround)
{
    const SheetCase& c = GetParam();
    const Bitmap sheet = spritesSheet(c);
    test::TempDir dir;
    BreakSettings settings;
    settings.nameTemplate = (dir / "s#.x").string();
    settings.fileFormat = c.format.isPng() ? FrameFileFormat::png : FrameFileFormat::bmp;
    settings.sprites = SpriteSettings{};
    NoProgress progress;
    const BreakPlan plan = BreakBitmap(sheet, settings, progress);
    ASSERT_EQ(plan.count, 5u);
    EXPECT_EQ(plan.frameWidth, 11);
    EXPECT_EQ(plan.frameHeight, 10);
    const bool clear =
        c.format.hasAlpha() ? c.background >> 24 == 0 : c.table.size() && c.table[0].alpha == 0;
    const std::uint64_t fill = clear && c.format.hasAlpha() ? sheet.whiteValue() : c.background;
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        SCOPED_TRACE(scan.index());
        const Bitmap frame = loadSheet((dir / ("s" + std::to_string(scan.number()) + ".x")).string());
        ASSERT_EQ(frame.format().bitsPerPixel, c.format.bitsPerPixel);
        const SpriteBox& box = expectedBoxes[scan.index()];
        for (std::int32_t v = 0; v < frame.height(); ++v)
            for (std::int32_t u = 0; u < frame.width(); ++u) {
                const std::int64_t x = scan.x() + u, y = scan.y() + v;
                const bool inBox =
                    x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
                ASSERT_EQ(frame.pixel(u, v), inBox ? sheet.pixel(std::int32_t(x), std::int32_t(y)) : fill)
                    << "at " << u << "," << v;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, SpritesOfEachFormat, testing::ValuesIn(sheetCases()),
                         [](const testing::TestParamInfo<SheetCase>& info) {
                             std::string name;
                             for (const char ch : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(Sprites, PiecesWithinTheMergeDistanceAreOneSprite)
{
    const Bitmap sheet = spritesSheet(sheetCases()[0]);
    SpriteSettings settings;
    settings.merge = 2;
    EXPECT_EQ(findSprites(sheet, settings).boxes.size(), 5u); // C's part lies 3 pixels off
    settings.merge = 3;
    const std::vector<SpriteBox> merged = findSprites(sheet, settings).boxes;
    ASSERT_EQ(merged.size(), 4u);
    EXPECT_EQ(merged[2], (SpriteBox{40, 3, 9, 10}));
}

// Merging compares boxes by their buckets of the sheet: boxes far apart in
// a tall sheet, larger than a bucket, or joined only once another pair has
// merged, are found as a full comparison finds them.
TEST(Sprites, MergingFindsEveryPairWithinTheDistanceWhereverTheyLie)
{
    Bitmap sheet(300, 400, PixelFormat::indexed(8), {{255, 255, 255}, {0, 0, 0}});
    const auto block = [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        for (std::int32_t v = y; v < y + h; ++v)
            for (std::int32_t u = x; u < x + w; ++u)
                sheet.setPixel(u, v, 1);
    };
    block(10, 10, 100, 100); // A: larger than a bucket
    block(150, 40, 5, 5);    // B: 40 px right of A
    block(10, 300, 5, 5);    // C: 190 px below A
    block(20, 316, 5, 5);    // D: 11 px below C, 5 across
    block(250, 200, 30, 30); // E: 95 px right of B, and 90 below it; A, B and E then reach C and D
    const struct {
        std::int64_t merge;
        std::size_t sprites;
    } cases[] = {{0, 5}, {10, 5}, {11, 4}, {40, 3}, {94, 3}, {95, 1}};
    for (const auto& c : cases) {
        SpriteSettings settings;
        settings.merge = c.merge;
        EXPECT_EQ(findSprites(sheet, settings).boxes.size(), c.sprites) << "merge " << c.merge;
    }
}

// Specks everywhere stop the labelling early, with the limit named, instead
// of labelling every one of them first.
TEST(Sprites, MoreSeparatePiecesThanAnySheetOfSpritesHoldsAreRefused)
{
    Bitmap sheet(2051, 2049, PixelFormat::indexed(8), {{255, 255, 255}, {0, 0, 0}});
    for (std::int32_t y = 1; y < sheet.height(); y += 2)
        for (std::int32_t x = 1; x < sheet.width(); x += 2)
            sheet.setPixel(x, y, 1);
    try {
        findSprites(sheet, SpriteSettings{});
        FAIL() << "the specks were taken as sprites";
    } catch (const Refusal& e) {
        EXPECT_EQ(e.what(), messages::tooManySprites(maxPieces));
    }
}

// The finder keeps what it found for settings that change only the frames,
// and searches again for a new merge distance, background, order or sheet.
TEST(Sprites, TheFinderKeepsItsSpritesOnlyWhileWhatFindsThemStays)
{
    const Bitmap sheet = spritesSheet(sheetCases()[0]);
    SpriteFinder finder;
    SpriteSettings settings;
    settings.merge = 2;
    EXPECT_EQ(finder.find(sheet, settings).boxes.size(), 5u);
    settings.align = SpriteAlign::topLeft;
    EXPECT_EQ(finder.find(sheet, settings).boxes.size(), 5u);
    settings.merge = 3;
    EXPECT_EQ(finder.find(sheet, settings).boxes.size(), 4u);
    settings.order = CellOrder::columns;
    EXPECT_EQ(finder.find(sheet, settings).boxes, findSprites(sheet, settings).boxes);
    const Bitmap other = spritesSheet(sheetCases()[2]);
    EXPECT_EQ(finder.find(other, settings).boxes, findSprites(other, settings).boxes);
    // A plan through the finder is the plan without it.
    const SpritePlan kept = planSprites(sheet, settings, 0, 0, finder);
    const SpritePlan fresh = planSprites(sheet, settings, 0, 0);
    ASSERT_EQ(kept.frames.size(), fresh.frames.size());
    EXPECT_EQ(kept.frameWidth, fresh.frameWidth);
    EXPECT_EQ(kept.frames.back().box, fresh.frames.back().box);
}

TEST(Sprites, ANamedBackgroundAndTheOrderByColumns)
{
    // Sprites on magenta; the edge is mostly a green frame drawn around them.
    const SheetCase c = sheetCases()[1];
    Bitmap sheet = spritesSheet(c);
    for (int x = 0; x < 60; ++x)
        for (const int y : {0, 39})
            sheet.setPixel(x, y, argbValue(0, 255, 0, 0));
    for (int y = 0; y < 40; ++y)
        for (const int x : {0, 59})
            sheet.setPixel(x, y, argbValue(0, 255, 0, 0));
    SpriteSettings settings;
    settings.background = Rgb{255, 0, 255};
    settings.order = CellOrder::columns;
    const std::vector<SpriteBox> boxes = findSprites(sheet, settings).boxes;
    // The frame is one sprite around all of them, as magenta is the background.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (SpriteBox{0, 0, 60, 40}));
    // Without the frame, by columns: strips left to right, top to bottom in each.
    settings.background.reset();
    const std::vector<SpriteBox> byColumns = findSprites(spritesSheet(c), settings).boxes;
    EXPECT_EQ(byColumns, (std::vector<SpriteBox>{
                             {0, 0, 5, 7}, {8, 25, 11, 6}, {20, 2, 9, 9}, {40, 3, 4, 10}, {47, 5, 2, 2}}));
}

TEST(Sprites, EachAlignmentPlacesTheBoxWithOddLeftoversRoundedDown)
{
    const Bitmap sheet = spritesSheet(sheetCases()[0]);
    const struct {
        SpriteAlign align;
        std::int64_t x, y; // the corner of B's frame (box 20,2, 9 x 9) in 14 x 12
    } cases[] = {{SpriteAlign::bottom, 20 - 2, 2 - 3},
                 {SpriteAlign::center, 20 - 2, 2 - 1},
                 {SpriteAlign::topLeft, 20, 2}};
    for (const auto& c : cases) {
        SpriteSettings settings;
        settings.align = c.align;
        const SpritePlan plan = planSprites(sheet, settings, 14, 12);
        EXPECT_EQ(plan.frames[1].x, c.x);
        EXPECT_EQ(plan.frames[1].y, c.y);
    }
}

// A band is the rows with no empty row between them: a sprite that starts on
// the row right under another's box, to its left, comes first in the band.
TEST(Sprites, ASpriteStartingRightUnderAnotherBoxSharesItsBand)
{
    Bitmap sheet(40, 20, PixelFormat::indexed(8), {{255, 255, 255}, {0, 0, 0}});
    for (std::int32_t y = 1; y < 6; ++y)
        for (std::int32_t x = 20; x < 25; ++x)
            sheet.setPixel(x, y, 1); // A: rows 1 to 5
    for (std::int32_t y = 6; y < 11; ++y)
        for (std::int32_t x = 2; x < 7; ++x)
            sheet.setPixel(x, y, 1); // B: from row 6, left of A
    EXPECT_EQ(findSprites(sheet, SpriteSettings{}).boxes,
              (std::vector<SpriteBox>{{2, 6, 5, 5}, {20, 1, 5, 5}}));
}

// The background is transparent only where more than half the edge is: at
// exactly half, it is the colour most of the edge holds.
TEST(Sprites, AnEdgeExactlyHalfTransparentHasAColourBackground)
{
    Bitmap sheet(10, 10, argb);
    sheet.fill(argbValue(0, 0, 255, 255));
    // The edge's 36 pixels: half the top and bottom rows and 8 of the left
    // column's transparent, 18 in all, each of its own colour, so that blue
    // is the colour most of the edge holds.
    int shade = 0;
    const auto clear = [&](std::int32_t x, std::int32_t y) {
        sheet.setPixel(x, y, argbValue(++shade, 0, 0, 0));
    };
    for (std::int32_t x = 0; x < 5; ++x) {
        clear(x, 0);
        clear(x, 9);
    }
    for (std::int32_t y = 1; y < 9; ++y)
        clear(0, y);
    sheet.setPixel(5, 5, argbValue(255, 0, 0, 255));
    const FoundSprites found = findSprites(sheet, SpriteSettings{});
    EXPECT_EQ(found.fill, argbValue(0, 0, 255, 255));
    ASSERT_FALSE(found.boxes.empty());
    // The transparent pixels are content, and the red one touches their box.
    EXPECT_EQ(found.boxes, (std::vector<SpriteBox>{{0, 0, 6, 10}}));
}

TEST(Sprites, Refusals)
{
    const SheetCase c = sheetCases()[0];
    Bitmap empty(20, 20, c.format);
    empty.fill(c.background);
    const auto refusal = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const Refusal& e) {
            return std::string(e.what());
        }
        return std::string("no refusal");
    };
    EXPECT_EQ(refusal([&] { planSprites(empty, SpriteSettings{}, 0, 0); }), messages::noSprites);
    EXPECT_EQ(refusal([&] { planSprites(spritesSheet(c), SpriteSettings{}, 10, 10); }),
              "The sprite at 8,25 (11 x 6) does not fit a frame of 10 x 10.");
    // 513 x 129 dots a pixel apart: more sprites than one run can number.
    Bitmap dots(1026, 258, c.format);
    dots.fill(c.background);
    for (int y = 0; y < 258; y += 2)
        for (int x = 0; x < 1026; x += 2)
            dots.setPixel(x, y, argbValue(1, 2, 3, 255));
    BreakSettings settings;
    settings.nameTemplate = "f#.bmp";
    settings.sprites = SpriteSettings{};
    EXPECT_EQ(refusal([&] { planBreak(dots, settings); }), messages::tooManyFrames(513 * 129));
    settings.nameTemplate = "no-number.bmp";
    EXPECT_EQ(refusal([&] { planBreak(spritesSheet(c), settings); }), messages::noNumberSlot);
}

} // namespace
} // namespace tessarine
