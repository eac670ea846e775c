#include "frame_export/engine_files/atlas.h"
#include "frame_export/engine_files/text_escapes.h"
#include "frame_export/plan/break_plan.h"
#include "frame_export/sheet/messages.h"
#include "graphics/error.h"
#include "tests/support/bitmaps.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessarine {
namespace {

using Json = nlohmann::json;

const PixelFormat argb = PixelFormat::masked(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

Json atlasOf(const Bitmap& sheet, const BreakSettings& settings)
{
    const std::string text = atlasText(AtlasFormat::jsonHash, planBreak(sheet, settings), settings,
                                       {"walk.png", sheet.width(), sheet.height(), "1.2.3", ""});
    return Json::parse(text);
}

Json frame(int x, int y, int w, int h, int inX, int inY, int frameW, int frameH)
{
    return {{"frame", {{"x", x}, {"y", y}, {"w", w}, {"h", h}}},
            {"rotated", false},
            {"trimmed", w < frameW || h < frameH},
            {"spriteSourceSize", {{"x", inX}, {"y", inY}, {"w", w}, {"h", h}}},
            {"sourceSize", {{"w", frameW}, {"h", frameH}}}};
}

// A 100 x 60 sheet in 30 x 30 frames by the classic rule: six frames, a row
// wrapping once x passes the width, so the fourth reaches past the edge and
// only 10 columns of it come from the sheet.
TEST(Atlas, TheClassicRuleTrimsAFramePastTheEdge)
{
    Bitmap sheet(100, 60, argb);
    BreakSettings settings;
    settings.frameWidth = settings.frameHeight = 30;
    settings.nameTemplate = "out/walk ##.png";
    const Json atlas = atlasOf(sheet, settings);
    EXPECT_EQ(atlas["frames"], (Json{{"walk 01.png", frame(0, 0, 30, 30, 0, 0, 30, 30)},
                                     {"walk 02.png", frame(30, 0, 30, 30, 0, 0, 30, 30)},
                                     {"walk 03.png", frame(60, 0, 30, 30, 0, 0, 30, 30)},
                                     {"walk 04.png", frame(90, 0, 10, 30, 0, 0, 30, 30)},
                                     {"walk 05.png", frame(0, 30, 30, 30, 0, 0, 30, 30)},
                                     {"walk 06.png", frame(30, 30, 30, 30, 0, 0, 30, 30)}}));
    EXPECT_EQ(atlas["meta"], (Json{{"app", "tessarine"},
                                   {"version", "1.2.3"},
                                   {"image", "walk.png"},
                                   {"format", "RGBA8888"},
                                   {"size", {{"w", 100}, {"h", 60}}},
                                   {"scale", "1"}}));
    // In the run's order, not sorted by name: numbers that wrap.
    settings.firstIndex = 65535;
    const std::string text =
        atlasText(AtlasFormat::jsonHash, planBreak(sheet, settings), settings, {"walk.png", 100, 60, "", ""});
    EXPECT_LT(text.find("walk 65535.png"), text.find("walk 00.png"));
}

// Partial cells kept are trimmed; skipped empty cells are not listed.
TEST(Atlas, ALayoutListsTheFramesItWritesOnly)
{
    Bitmap sheet(50, 20, argb); // all transparent but the second and third cells
    for (const int left : {23, 43})
        sheet.setPixel(left, 5, 0xFF102030);
    BreakSettings settings;
    settings.frameWidth = 18;
    settings.frameHeight = 20;
    settings.nameTemplate = "f#.bmp";
    SheetLayout layout;
    layout.offsetX = 2;
    layout.gapX = 2;
    layout.partial = PartialCells::keep;
    layout.skipEmpty = true;
    settings.layout = layout;
    const Json atlas = atlasOf(sheet, settings);
    EXPECT_EQ(atlas["frames"], (Json{{"f1.bmp", frame(22, 0, 18, 20, 0, 0, 18, 20)},
                                     {"f2.bmp", frame(42, 0, 8, 20, 0, 0, 18, 20)}}));
}

// A sprite's frame holds its box, placed by the alignment.
TEST(Atlas, ASpriteIsItsBoxInItsFrame)
{
    Bitmap sheet(40, 20, argb);
    test::fillRectangle(sheet, 3, 2, 6, 10, 0xFF405060);
    test::fillRectangle(sheet, 20, 5, 4, 4, 0xFF405060);
    BreakSettings settings;
    settings.nameTemplate = "s#.bmp";
    settings.sprites = SpriteSettings{};
    const Json atlas = atlasOf(sheet, settings);
    // Its pivot is the point the alignment holds still: the bottom's middle.
    const Json pivot{{"x", 0.5}, {"y", 1}};
    Json first = frame(3, 2, 6, 10, 0, 0, 6, 10), second = frame(20, 5, 4, 4, 1, 6, 6, 10);
    for (Json* entry : {&first, &second}) {
        (*entry)["pivot"] = pivot;
        (*entry)["anchor"] = pivot;
    }
    EXPECT_EQ(atlas["frames"], (Json{{"s1.bmp", first}, {"s2.bmp", second}}));
}

// Quotes, backslashes and control characters escaped, valid UTF-8 kept, any
// other byte the Latin-1 character of its code: the file still parses.
TEST(Atlas, NamesThatNeedEscapingStillParse)
{
    Bitmap sheet(20, 10, argb);
    BreakSettings settings;
    settings.frameWidth = settings.frameHeight = 10;
    settings.nameTemplate = "q\"b\\c\x01\xC3\xA9\xFF#.bmp";
    const Json atlas = atlasOf(sheet, settings);
    ASSERT_EQ(atlas["frames"].size(), 2u);
    EXPECT_TRUE(atlas["frames"].contains("q\"b\\c\x01\xC3\xA9\xC3\xBF"
                                         "1.bmp"));
    // A surrogate's bytes are no UTF-8: each is its Latin-1 character.
    settings.nameTemplate = "s\xED\xA0\x80#.bmp";
    EXPECT_TRUE(atlasOf(sheet, settings)["frames"].contains("s\xC3\xAD\xC2\xA0\xC2\x80"
                                                            "1.bmp"));
}

// Each format's escapes keep a name that needs them; a name a format cannot
// hold is refused, naming the format and the reason.
TEST(Atlas, EachFormatEscapesOrRefusesANameThatNeedsIt)
{
    EXPECT_EQ(xmlAttribute("a&<b>\"c'\t\n"), "a&amp;&lt;b&gt;&quot;c&apos;&#9;&#10;");
    EXPECT_EQ(xmlAttribute("bell\a"), std::nullopt);
    EXPECT_EQ(godotString("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
    Bitmap sheet(20, 10, argb);
    BreakSettings settings;
    settings.frameWidth = settings.frameHeight = 10;
    const struct {
        AtlasFormat format;
        std::string nameTemplate;
        std::string refusal; // empty where the name is written
    } cases[] = {
        {AtlasFormat::libgdx, "a:b #.png",
         "the frame name \"a:b 1\" holds a ':', which marks a field in this format."},
        {AtlasFormat::libgdx, " lead#.png",
         "the frame name \" lead1\" begins or ends with a blank, which readers trim."},
        {AtlasFormat::libgdx, "two\nlines#.png",
         "the frame name \"two\nlines1\" holds a line break, and each name is a line of its own."},
        {AtlasFormat::starling, "bell\a#.png",
         "the frame name \"bell\a1\" holds a control character, which XML cannot hold."},
        {AtlasFormat::starling, "a&b\n#.png", ""},
        {AtlasFormat::godot, "a\"b#.png", ""},
    };
    for (const auto& c : cases) {
        settings.nameTemplate = c.nameTemplate;
        try {
            const std::string text =
                atlasText(c.format, planBreak(sheet, settings), settings, {"w.png", 20, 10, "", ""});
            EXPECT_EQ(c.refusal, "") << c.nameTemplate;
        } catch (const Refusal& e) {
            EXPECT_EQ(e.what(), messages::atlasCannotDescribe(atlasFormatTitle(c.format), c.refusal))
                << c.nameTemplate;
        }
    }
}

// Named animations take frames by their place in the run; rows and columns
// of the grid hold the frames written there, skipped cells left out.
TEST(Atlas, AnimationsByRangeAndByRowInTheJson)
{
    Bitmap sheet(30, 20, argb); // 3 x 2 cells of 10, the second empty
    for (const int cell : {0, 2, 3, 4, 5})
        sheet.setPixel(cell % 3 * 10 + 1, cell / 3 * 10 + 1, 0xFF102030);
    BreakSettings settings;
    settings.frameWidth = settings.frameHeight = 10;
    settings.nameTemplate = "f#.png";
    settings.layout = SheetLayout{};
    settings.layout->skipEmpty = true;
    AnimationRequest animations;
    animations.named = {{"walk", {{0, 1}, {4, 4}}}};
    animations.by = AnimationsBy::columns;
    const Json atlas = Json::parse(atlasText(AtlasFormat::jsonHash, planBreak(sheet, settings), settings,
                                             {"w.png", 30, 20, "", ""}, animations));
    EXPECT_EQ(atlas["animations"], (Json{{"walk", {"f1.png", "f2.png", "f5.png"}},
                                         {"column 1", {"f1.png", "f3.png"}},
                                         {"column 2", {"f4.png"}},
                                         {"column 3", {"f2.png", "f5.png"}}}));
    animations.named = {{"run", {{2, 5}}}};
    EXPECT_THROW(atlasText(AtlasFormat::jsonHash, planBreak(sheet, settings), settings,
                           {"w.png", 30, 20, "", ""}, animations),
                 AnimationOutOfRange);
}

TEST(Atlas, TwoFramesOfOneNameAreRefused)
{
    Bitmap sheet(20, 10, argb);
    BreakSettings settings;
    settings.frameWidth = settings.frameHeight = 10;
    settings.nameTemplate = "dir#/frame.bmp"; // the number names the folder
    try {
        atlasOf(sheet, settings);
        FAIL() << "no refusal";
    } catch (const Refusal& e) {
        EXPECT_STREQ(e.what(), messages::sameNameInAtlas);
    }
}

TEST(Atlas, IsWrittenWholeOrNotAtAll)
{
    test::TempDir dir;
    const std::string path = (dir / "a.json").string();
    {
        AtlasFile file(path, std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(path)); // no name before it is complete
        file.write("{}\n");
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{}\n");
    // One never written leaves nothing behind, and a folder that does not exist refuses it at once.
    {
        AtlasFile abandoned((dir / "b.json").string(), std::nullopt);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "b.json"));
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
        1);
    EXPECT_THROW(AtlasFile((dir / "missing" / "c.json").string(), std::nullopt), Failure);
}

TEST(Atlas, TheWindowsNameIsThePatternWithoutItsNumber)
{
    EXPECT_EQ(atlasNameFor("walk ##"), "walk.json");
    EXPECT_EQ(atlasNameFor("f_#####"), "f.json");
    EXPECT_EQ(atlasNameFor("hero-#-left"), "hero--left.json");
    EXPECT_EQ(atlasNameFor("##"), "atlas.json");
    EXPECT_EQ(atlasNameFor("walk ##."), "walk.json");
    EXPECT_EQ(atlasNameFor("walk ##", AtlasFormat::godot), "walk.tres");
    EXPECT_EQ(atlasNameFor("walk ##", AtlasFormat::tiled), "walk.tsx");
}

} // namespace
} // namespace tessarine
