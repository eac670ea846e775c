// Each engine file, read back by its engine's own parser where a package
// brings one (PixiJS, spine-core, Tiled's tmxrasterizer) and by its grammar
// where none can be had (Godot, Starling); the rectangles the engine reads
// must cut from the sheet exactly the pixels of the frame files.
#include "graphics/bitmap.h"
#include "graphics/png.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/engine_readers.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessarine {
namespace {

namespace fs = std::filesystem;
using test::EngineAtlas;
using test::EngineRegion;
using test::RgbaImage;

using Result = test::CliResult;

// Hands the arguments to the shared test runner; every test here checks the result's status, out
// and err.
Result runWith(std::vector<std::string> args)
{
    return test::runCliWith(std::move(args));
}

void writePng(const fs::path& path, const Bitmap& bitmap)
{
    // The encoded PNG is written in binary mode, and the stream is a temporary, so the file is
    // closed by the end of the statement, before any run reads it.
    const std::vector<std::uint8_t> bytes = encodePng(bitmap);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::uint64_t rgba(int r, int g, int b)
{
    // Packs one opaque pixel with red in the low byte, then green, then blue, and alpha 0xFF in
    // the top byte; for example, rgba(15, 30, 24) is 0xFF181E0F.
    return std::uint64_t(r) | std::uint64_t(g) << 8 | std::uint64_t(b) << 16 | 0xFF000000u;
}

// 16 x 16 cells from 2,2 with gaps of 2: 5 whole columns and a partial one
// of 9 pixels, 3 rows, every pixel of a cell its own colour; cells 4 and 8
// (in the scan's order, counted from 1) are empty.
const int cell = 16, step = 18, margin = 2;
// The width of 101 is the margin of 2, plus five steps of 18 that reach x 92, plus the 9 pixels of
// the sixth column; the height of 56 is 2 + 2 * 18 + 16, leaving 2 below the third row.
Bitmap gridSheet()
{
    Bitmap sheet(101, 56, PixelFormat::png(Samples::rgba, 8));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column) {
            // Cells are numbered six to a row here, so cell 8 is row 1, column 1.
            const int number = row * 6 + column + 1;
            if (number == 4 || number == 8)
                continue;
            // The x bound clips the sixth column at the sheet's edge. Red and green follow the
            // pixel's place in its cell and blue follows the cell number, so a region one pixel
            // off, or cut from the wrong cell, fails the comparison.
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell && margin + column * step + x < sheet.width(); ++x)
                    sheet.setPixel(margin + column * step + x, margin + row * step + y,
                                   rgba(x * 15, y * 15, number * 12));
        }
    return sheet;
}

// Sprites of several sizes on a transparent background.
Bitmap spriteSheet()
{
    // The boxes sit apart on a transparent background, so each one can be found as its own sprite.
    Bitmap sheet(64, 40, PixelFormat::png(Samples::rgba, 8));
    const struct {
        int x, y, w, h;
    } boxes[] = {{2, 3, 10, 14}, {20, 1, 6, 6}, {34, 5, 12, 9}, {3, 25, 7, 12}, {40, 22, 20, 15}};
    // k numbers the boxes from 1, so their blue runs 40, 80 and so on up to 200, which tells the
    // sprites apart.
    int k = 0;
    for (const auto& b : boxes) {
        ++k;
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x)
                sheet.setPixel(b.x + x, b.y + y, rgba(x * 20, y * 16, k * 40));
    }
    return sheet;
}

// A frame of the run as its dry run lists it.
struct Listed {
    // x and y are the top-left of the frame's place on the sheet; the Tiled test turns them into a
    // cell with margin and step.
    long x = 0;
    long y = 0;
    // The path of the frame file that the real run writes.
    std::string file;
};

// Each line of the listing is tab-separated into index, x, y and file; the index is dropped, and
// the file takes the rest of the line. std::stol throws if a line lacks numeric x or y fields.
std::vector<Listed> listed(const std::string& dryRunOutput)
{
    std::vector<Listed> frames;
    std::istringstream lines(dryRunOutput);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string index, x, y, file;
        std::getline(fields, index, '\t');
        std::getline(fields, x, '\t');
        std::getline(fields, y, '\t');
        std::getline(fields, file);
        frames.push_back({std::stol(x), std::stol(y), file});
    }
    return frames;
}

std::string baseName(const std::string& path)
{
    return fs::path(path).filename().string();
}

// The region cuts the frame's pixels from the sheet at its place in the
// frame, and the frame is the size the atlas gives it.
void expectCutsTheFrame(const RgbaImage& sheet, const EngineRegion& r, const std::string& framePath)
{
    // Labels every failure below with the region and the frame it was compared against.
    SCOPED_TRACE(r.name + " against " + framePath);
    const RgbaImage frame = test::readPng(framePath);
    // The frame file must be the full frame size that the atlas records, not just the trimmed
    // region.
    ASSERT_EQ(frame.width, r.frameW);
    ASSERT_EQ(frame.height, r.frameH);
    ASSERT_GT(r.w, 0);
    ASSERT_GT(r.h, 0);
    // These bounds keep every read in the loop inside both pixel buffers.
    ASSERT_LE(r.x + r.w, sheet.width);
    ASSERT_LE(r.y + r.h, sheet.height);
    ASSERT_LE(r.inX + r.w, frame.width);
    ASSERT_LE(r.inY + r.h, frame.height);
    // Counts mismatched channels, so one wrong pixel can add up to 4.
    int differing = 0;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            for (int c = 0; c < 4; ++c)
                differing += sheet.pixels[((r.y + y) * sheet.width + r.x + x) * 4 + c] !=
                             frame.pixels[((r.inY + y) * frame.width + r.inX + x) * 4 + c];
    EXPECT_EQ(differing, 0);
}

// Every frame of the run, in its order, is one region, and the regions cut them.
void expectRegionsCutTheFrames(const EngineAtlas& atlas, const fs::path& sheetPath,
                               const std::vector<Listed>& frames, const std::string& extension)
{
    const RgbaImage sheet = test::readPng(sheetPath.string());
    // The atlas names its sheet by file name alone, not by full path.
    EXPECT_EQ(atlas.image, sheetPath.filename().string());
    // The count is asserted first, because the loop indexes both vectors by the same position.
    ASSERT_EQ(atlas.regions.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // An empty extension skips the name check; regions still pair with frames by order alone.
        if (!extension.empty()) {
            EXPECT_EQ(atlas.regions[i].name + extension, baseName(frames[i].file));
        }
        expectCutsTheFrame(sheet, atlas.regions[i], frames[i].file);
    }
}

class EngineFiles : public testing::Test {
  protected:
    // Both sheets are written fresh into this fixture's temporary directory before each test.
    void SetUp() override
    {
        writePng(dir / "grid.png", gridSheet());
        writePng(dir / "sprites.png", spriteSheet());
    }
    // Runs the cut, writing every atlas asked for beside the sheet, and returns its frames.
    std::vector<Listed> cut(const std::string& sheet, std::vector<std::string> options,
                            const std::vector<std::string>& atlases)
    {
        // The output directory depends only on the sheet, so a second cut of the same sheet in one
        // test writes into it again.
        const std::string out = (dir / (sheet + "-frames")).string();
        options.insert(options.end(), {"-q", "-o", out});
        for (const std::string& atlas : atlases) {
            const std::string path = (dir / atlas).string();
            // A .array.json atlas gets json-array as its format, given after its --atlas, because
            // the tool refuses --atlas-format before any --atlas.
            if (atlas.ends_with(".array.json"))
                options.insert(options.end(), {"--atlas", path, "--atlas-format", "json-array"});
            else
                options.insert(options.end(), {"--atlas", path});
        }
        options.push_back((dir / (sheet + ".png")).string());
        // The dry run takes the same options with -n in front; the frames it lists must come in
        // the same order as the real run's files and regions.
        std::vector<std::string> dry = options;
        dry.insert(dry.begin(), "-n");
        const Result listing = runWith(dry);
        EXPECT_EQ(listing.status, 0) << listing.err;
        const Result r = runWith(options);
        EXPECT_EQ(r.status, 0) << r.err;
        // The frames come from the dry run's listing, not from reading the output directory.
        return listed(listing.out);
    }
    fs::path sheetPath(const std::string& name) const { return dir / (name + ".png"); }
    test::TempDir dir;
};

// The names the frames of a row have, in order.
std::vector<std::string> rowOf(const std::vector<Listed>& frames, long y, bool withExtension)
{
    // Keeps the frames whose top edge is at y, in listing order, named either by file name or by
    // stem.
    std::vector<std::string> names;
    for (const Listed& f : frames)
        if (f.y == y)
            names.push_back(withExtension ? baseName(f.file) : fs::path(f.file).stem().string());
    return names;
}

// These match gridSheet's constants: 16-pixel cells, a margin of 2, and a gap of 2, for a step of
// 18.
const std::vector<std::string> gridOptions = {"-W", "16", "-H", "16", "--offset", "2,2", "--gap", "2,2"};

// The same cuts read by each engine: a grid with an animation per row; a
// layout with empty and left-out cells, partial cells kept and named
// animations; and sprites with their pivots.
TEST_F(EngineFiles, PixiReadsTheJsonHashAndArrayWithTheirAnimations)
{
    if (!test::nodeReadersInstalled())
        GTEST_SKIP() << "PixiJS is not installed under tests/engines (no network at set-up)";
    std::vector<std::string> options = gridOptions;
    options.insert(options.end(), {"--animations", "rows"});
    const std::vector<Listed> grid = cut("grid", options, {"grid.json", "grid.array.json"});
    // 15 is 3 rows of 5 whole cells: the partial column is dropped without --partial keep, and the
    // empty cells stay.
    ASSERT_EQ(grid.size(), 15u);
    const EngineAtlas hash = test::readWithNode("pixi", (dir / "grid.json").string());
    expectRegionsCutTheFrames(hash, sheetPath("grid"), grid, "");
    expectRegionsCutTheFrames(test::readWithNode("pixi", (dir / "grid.array.json").string()),
                              sheetPath("grid"), grid, "");
    EXPECT_EQ(hash.animations.size(), 3u);
    // The second row's top is at 2 + 18 = 20; the animation names carry the file names'
    // extensions.
    EXPECT_EQ(hash.animations.at("row 2"), rowOf(grid, 2 + step, true));

    options = gridOptions;
    options.insert(options.end(), {"--skip-empty", "--skip-cells", "2,11", "--partial", "keep", "--animation",
                                   "walk=1-4", "--animation", "blink=2,1,2"});
    const std::vector<Listed> layout = cut("grid", options, {"layout.json", "layout.array.json"});
    // The 18 cells include the partial column, minus empties 4 and 8 and minus skipped cells 2 and
    // 11, which leaves 14.
    ASSERT_EQ(layout.size(), 18u - 2 - 2);
    const EngineAtlas laidOut = test::readWithNode("pixi", (dir / "layout.json").string());
    expectRegionsCutTheFrames(laidOut, sheetPath("grid"), layout, "");
    expectRegionsCutTheFrames(test::readWithNode("pixi", (dir / "layout.array.json").string()),
                              sheetPath("grid"), layout, "");
    // Animation lists count from 1 over the written frames, so blink=2,1,2 plays layout[1],
    // layout[0], layout[1].
    EXPECT_EQ(laidOut.animations.at("blink"),
              (std::vector<std::string>{baseName(layout[1].file), baseName(layout[0].file),
                                        baseName(layout[1].file)}));
    EXPECT_EQ(laidOut.animations.at("walk").size(), 4u);

    const std::vector<Listed> sprites =
        cut("sprites", {"--sprites", "--align", "center"}, {"sprites.json", "sprites.array.json"});
    const EngineAtlas spriteAtlas = test::readWithNode("pixi", (dir / "sprites.json").string());
    expectRegionsCutTheFrames(spriteAtlas, sheetPath("sprites"), sprites, "");
    expectRegionsCutTheFrames(test::readWithNode("pixi", (dir / "sprites.array.json").string()),
                              sheetPath("sprites"), sprites, "");
    // With --align center, each sprite's pivot is the middle of its frame.
    for (const EngineRegion& r : spriteAtlas.regions)
        EXPECT_EQ(r.pivot, (std::pair{0.5, 0.5})) << r.name;
}

TEST_F(EngineFiles, SpineReadsTheTextureAtlas)
{
    if (!test::nodeReadersInstalled())
        GTEST_SKIP() << "spine-core is not installed under tests/engines (no network at set-up)";
    std::vector<std::string> options = gridOptions;
    options.insert(options.end(), {"--skip-empty", "--skip-cells", "2,11", "--partial", "keep"});
    // The ".png" extension checks that Spine region names are the frame file names without their
    // extension.
    expectRegionsCutTheFrames(test::readWithNode("spine", (dir / "layout.atlas").string()), sheetPath("grid"),
                              cut("grid", options, {"layout.atlas"}), ".png");
    // Offsets count from the frame's bottom edge: a sprite at the top of a taller frame shows where it is.
    expectRegionsCutTheFrames(
        test::readWithNode("spine", (dir / "sprites.atlas").string()), sheetPath("sprites"),
        cut("sprites", {"--sprites", "--align", "top-left"}, {"sprites.atlas"}), ".png");
}

TEST_F(EngineFiles, GodotsGrammarReadsTheSpriteFrames)
{
    std::vector<std::string> options = gridOptions;
    options.insert(options.end(), {"--animations", "rows", "--fps", "12"});
    const std::vector<Listed> grid = cut("grid", options, {"grid.tres"});
    // Godot's file is read by its grammar, so this test runs without any package installed.
    const EngineAtlas frames = test::readGodotSpriteFrames((dir / "grid.tres").string());
    expectRegionsCutTheFrames(frames, sheetPath("grid"), grid, "");
    ASSERT_EQ(frames.animations.size(), 3u);
    // The speed comes from --fps 12.
    EXPECT_EQ(frames.speeds.at("row 3"), 12);
    // Row 3's animation plays row 3's frames: the textures of those frames, in their order.
    const std::vector<std::string>& third = frames.animations.at("row 3");
    const std::vector<std::string> expected = rowOf(grid, 2 + 2 * step, true);
    ASSERT_EQ(third.size(), expected.size());
    // Each animation entry names a region; its position in regions is its frame's position in
    // grid, because the order was already checked to match.
    for (std::size_t k = 0; k < third.size(); ++k) {
        const auto at = std::find_if(frames.regions.begin(), frames.regions.end(),
                                     [&](const EngineRegion& r) { return r.name == third[k]; });
        ASSERT_NE(at, frames.regions.end());
        EXPECT_EQ(baseName(grid[std::size_t(at - frames.regions.begin())].file), expected[k]);
    }

    // Where no animation is named, "default" plays every frame; margins place the partial cells and sprites.
    options = gridOptions;
    options.insert(options.end(), {"--skip-empty", "--skip-cells", "2,11", "--partial", "keep"});
    const std::vector<Listed> layout = cut("grid", options, {"layout.tres"});
    const EngineAtlas laidOut = test::readGodotSpriteFrames((dir / "layout.tres").string());
    expectRegionsCutTheFrames(laidOut, sheetPath("grid"), layout, "");
    // With no --animation, "default" lists every frame, at a speed of 10 when no --fps is given.
    EXPECT_EQ(laidOut.animations.at("default").size(), layout.size());
    EXPECT_EQ(laidOut.speeds.at("default"), 10);
    expectRegionsCutTheFrames(test::readGodotSpriteFrames((dir / "sprites.tres").string()),
                              sheetPath("sprites"), cut("sprites", {"--sprites"}, {"sprites.tres"}), "");
}

TEST_F(EngineFiles, StarlingsGrammarReadsTheTextureAtlasWithPivots)
{
    std::vector<std::string> options = gridOptions;
    options.insert(options.end(), {"--skip-empty", "--skip-cells", "2,11", "--partial", "keep"});
    expectRegionsCutTheFrames(test::readStarlingAtlas((dir / "layout.xml").string()), sheetPath("grid"),
                              cut("grid", options, {"layout.xml"}), ".png");
    const std::vector<Listed> sprites = cut("sprites", {"--sprites"}, {"sprites.xml"});
    const EngineAtlas atlas = test::readStarlingAtlas((dir / "sprites.xml").string());
    expectRegionsCutTheFrames(atlas, sheetPath("sprites"), sprites, ".png");
    // Without --align, each sprite's pivot is expected at the middle of its bottom edge.
    for (const EngineRegion& r : atlas.regions)
        EXPECT_EQ(r.pivot, (std::pair{0.5, 1.0})) << r.name;
}

// Tiled renders a map that shows every tile of the tileset once, in its
// order; a frame is the tile of its cell, and an animation's tiles are its
// frames.
TEST_F(EngineFiles, TiledRendersTheTilesetsTilesAsTheFrames)
{
    // command -v succeeds only if tmxrasterizer is on the PATH.
    if (!test::outputOf("command -v tmxrasterizer >/dev/null"))
        GTEST_SKIP() << "Tiled's tmxrasterizer is not installed (no network at set-up)";
    std::vector<std::string> options = gridOptions;
    options.insert(options.end(), {"--skip-empty", "--skip-cells", "2", "--animation", "walk=1-3",
                                   "--animation", "back=6,5", "--fps", "4"});
    const std::vector<Listed> frames = cut("grid", options, {"grid.tsx"});
    // 15 whole cells, minus the two empties, minus skipped cell 2, leaves 12; the partial column
    // is never a tile.
    ASSERT_EQ(frames.size(), 15u - 2 - 1);
    tinyxml2::XMLDocument tileset;
    ASSERT_EQ(tileset.LoadFile((dir / "grid.tsx").string().c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = tileset.FirstChildElement("tileset");
    ASSERT_NE(root, nullptr);
    const int columns = root->IntAttribute("columns"), count = root->IntAttribute("tilecount");
    // 5 columns, because the partial sixth column cannot hold a 16-pixel tile.
    EXPECT_EQ(columns, 5);
    EXPECT_EQ(count, 15);

    std::string tiles;
    // Lists gids 1 to count. With firstgid 1, gid t shows tile t - 1, so tile id lands at x = 16 *
    // id in the render.
    for (int t = 1; t <= count; ++t) {
        if (t > 1)
            tiles += ',';
        tiles += std::to_string(t);
    }
    // A one-row map, count tiles wide, shows each tile once and in order.
    std::ofstream(dir / "map.tmx")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" "
           "renderorder=\"right-down\" width=\""
        << count
        << "\" height=\"1\" tilewidth=\"16\" tileheight=\"16\" infinite=\"0\" nextlayerid=\"2\" "
           "nextobjectid=\"1\">\n <tileset firstgid=\"1\" source=\"grid.tsx\"/>\n <layer id=\"1\" "
           "name=\"tiles\" width=\""
        << count << "\" height=\"1\">\n  <data encoding=\"csv\">" << tiles << "</data>\n </layer>\n</map>\n";
    const std::string render = (dir / "map.png").string();
    // The offscreen Qt platform lets tmxrasterizer render without a display.
    ASSERT_TRUE(test::outputOf("QT_QPA_PLATFORM=offscreen tmxrasterizer '" + (dir / "map.tmx").string() +
                               "' '" + render + "' 2>&1"));
    const RgbaImage map = test::readPng(render);
    ASSERT_EQ(map.width, 16 * count);
    const auto tile = [](int id) {
        std::string name = "tile ";
        name += std::to_string(id);
        // The tile's whole 16-by-16 square in the rendered row, taken as a whole frame with no
        // inset.
        return EngineRegion{name, 16 * id, 0, 16, 16, 0, 0, 16, 16, {}};
    };
    // A frame is the tile of its cell.
    std::vector<int> tileOfFrame;
    for (const Listed& f : frames) {
        // Recovers the cell from the frame's top-left; for example, x 38, y 20 gives (18 / 18) * 5
        // + 36 / 18 = 7.
        tileOfFrame.push_back(int((f.y - margin) / step * columns + (f.x - margin) / step));
        expectCutsTheFrame(map, tile(tileOfFrame.back()), f.file);
    }
    // Each animation is on its first frame's tile, its frames the tiles of its frames.
    const std::map<std::string, std::vector<int>> expected{{"walk", {0, 1, 2}}, {"back", {5, 4}}};
    int animations = 0;
    for (const tinyxml2::XMLElement* t = root->FirstChildElement("tile"); t;
         t = t->NextSiblingElement("tile")) {
        const tinyxml2::XMLElement* property =
            t->FirstChildElement("properties")->FirstChildElement("property");
        // The property's value names the animation; at() throws on a name not in expected, and
        // that fails the test.
        const std::vector<int>& members = expected.at(property->Attribute("value"));
        // The animation is stored on the tile of its first frame.
        EXPECT_EQ(t->IntAttribute("id"), tileOfFrame[std::size_t(members.front())]);
        std::vector<int> played;
        for (const tinyxml2::XMLElement* f = t->FirstChildElement("animation")->FirstChildElement("frame"); f;
             f = f->NextSiblingElement("frame")) {
            played.push_back(f->IntAttribute("tileid"));
            // 250 ms per frame is 1000 / 4 for --fps 4.
            EXPECT_EQ(f->IntAttribute("duration"), 250);
        }
        std::vector<int> tilesOfMembers;
        for (const int m : members)
            tilesOfMembers.push_back(tileOfFrame[std::size_t(m)]);
        EXPECT_EQ(played, tilesOfMembers);
        ++animations;
    }
    // Exactly the two named animations appear as tiles; no other tile element is allowed.
    EXPECT_EQ(animations, 2);
}

// What a tileset cannot say is refused, with the reason, before any frame.
TEST_F(EngineFiles, ATilesetRefusesWhatTiledCannotExpress)
{
    const std::string out = (dir / "refused").string();
    const struct {
        std::vector<std::string> options;
        std::string reason;
    } cases[] = {
        {{"--sprites"}, "its frames are sprites, and a tileset holds the cells of a grid."},
        {{"-W", "16", "-H", "16", "--offset", "2,2", "--gap", "2,2", "--partial", "keep"},
         "the frame \"f06.png\" reaches past the sheet's edge, and a tile is whole."},
        {{"-W", "16", "-H", "16", "--offset", "2,3", "--gap", "2,2"},
         "its offset is 2,3, and a tileset has one margin for both sides."},
        {{"-W", "16", "-H", "16", "--offset", "2,2", "--gap", "2,1"},
         "its gap is 2,1, and a tileset has one spacing for both axes."},
        {{"-W", "16", "-H", "16", "--offset", "2,2", "--gap", "2,2", "--order", "columns"},
         "it takes the cells down the columns, and Tiled numbers tiles along the rows."},
        {{"-W", "16", "-H", "16", "--grid", "3x3", "--offset", "2,2", "--gap", "2,2"},
         "its grid is 3 columns by 3 rows, and Tiled finds 5 columns by 3 rows of tiles on this sheet."},
        {{"-W", "16", "-H", "16", "--offset", "2,2", "--gap", "2,2", "--animation", "a=1-2", "--animation",
          "b=1,3"},
         "the animations \"a\" and \"b\" start on the same tile, and a tile holds one animation."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        // -p f## names the frames f01, f02 and so on, so the partial sixth cell is "f06.png" in
        // the second case's message.
        args.insert(args.end(), {"-q", "-o", out, "-p", "f##", "--atlas", (dir / "t.json").string(),
                                 "--atlas", (dir / "t.tsx").string(),
                                 sheetPath(c.options.front() == "--sprites" ? "sprites" : "grid").string()});
        const Result r = runWith(args);
        // A refused tileset exits with 1, unlike the usage errors below, which exit with 2.
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_EQ(r.err, "tessarine-break: The Tiled file cannot describe this cut: " + c.reason + "\n");
        // No frame file may be written before the refusal.
        EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << c.reason;
    }
    // Every file is written or none: the JSON the run could write is not either.
    EXPECT_FALSE(fs::exists(dir / "t.tsx"));
    EXPECT_FALSE(fs::exists(dir / "t.json"));
}

// Mistakes in the engine files' options are bad usage, told before anything is written.
TEST_F(EngineFiles, BadAtlasOptionsAreUsageErrors)
{
    const std::string sheet = sheetPath("grid").string(), atlas = (dir / "a.json").string();
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--atlas", atlas, "--animation", "walk=1-2", "--animation", "walk=3"},
         "--animation: the name 'walk' is given twice"},
        {{"--atlas", atlas, "--animation", "walk"}, "--animation: expected NAME=LIST"},
        {{"--animation", "walk=1"}, "--animation requires --atlas"},
        {{"--atlas-format", "godot", "--atlas", atlas}, "--atlas-format: give it after the --atlas"},
        {{"--atlas", atlas, "--atlas", atlas}, "is given twice"},
        {{"--atlas", atlas, "--sprites", "--animations", "rows"}, "--sprites excludes --animations"},
        {{"--atlas", atlas, "--animations", "rows", "--animation", "row 2=1"},
         "the name 'row 2' is one that --animations rows gives"},
        {{"--atlas", atlas, "--fps", "61"}, "--fps"},
        {{"--atlas", atlas, "-W", "16", "--animation", "walk=5-7"},
         "--animation: The animation \"walk\" takes frame 7, and the run writes 6 frames."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Only the options under test vary; the output, quiet flag and sheet are the same every
        // time.
        args.insert(args.end(), {"-q", "-o", (dir / "out").string(), sheet});
        const Result r = runWith(args);
        EXPECT_EQ(r.status, 2) << c.error << ": " << r.err;
        // Only a part of the message is matched, so the usage text around it may change.
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // A usage error must come before the atlas is written.
        EXPECT_FALSE(fs::exists(atlas)) << c.error;
    }
}

} // namespace
} // namespace tessarine
