/*
 * Writes a Tiled tileset for a sheet cut as a plain grid of whole cells. tilesOf first checks that
 * the cut fits the tileset's model: untrimmed frames that are not sprites, one margin, one
 * spacing, row-by-row numbering, and the same cell counts that the sheet's size gives. It calls
 * refuseCut for any cut that does not fit. tiledTileset then turns each frame's row and column
 * into a tile id and attaches each animation to the tile of its first frame. Finally it writes the
 * header, the image and the animated tiles.
 */
#include "frame_export/engine_files/atlas_writers.h"
#include "frame_export/engine_files/text_escapes.h"
#include "frame_export/sheet/cell_grid.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

namespace tessarine {
namespace {

// The tileset's geometry: one margin and one spacing for both axes, and as
// many whole tiles as Tiled itself counts on the image.
struct Tiles {
    // Margin and spacing stay 0 when the plan has no grid.
    std::int64_t margin = 0;
    std::int64_t spacing = 0;
    std::int64_t columns = 0;
    std::int64_t rows = 0;
};

// count(1, "row", "rows") gives "1 row", and count(3, "row", "rows") gives "3 rows".
std::string count(std::int64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

Tiles tilesOf(const AtlasContent& content)
{
    const BreakPlan& plan = content.plan;
    const auto refuse = [](const std::string& reason) { refuseCut(AtlasFormat::tiled, reason); };
    if (plan.sprites)
        refuse("its frames are sprites, and a tileset holds the cells of a grid.");
    if (plan.parts)
        refuse("its frames are trimmed to their content, and a tile is whole.");
    // Every trimmed frame is refused, whether or not the plan trims parts.
    for (const AtlasFrame& f : content.frames.frames)
        if (content.frames.trimmed(f))
            refuse("the frame \"" + validUtf8(f.file) +
                   "\" reaches past the sheet's edge, and a tile is whole.");
    Tiles tiles;
    if (plan.grid) {
        const CellGrid& grid = *plan.grid;
        // Offsets of 2,3, for example, are refused, because a tileset has a single margin.
        if (grid.offsetX != grid.offsetY)
            refuse("its offset is " + std::to_string(grid.offsetX) + "," + std::to_string(grid.offsetY) +
                   ", and a tileset has one margin for both sides.");
        // The gap is the step minus the cell: a step of 18 with a cell of 16 gives a spacing of 2.
        const std::int64_t gapX = grid.stepX - grid.cellWidth, gapY = grid.stepY - grid.cellHeight;
        if (gapX != gapY)
            refuse("its gap is " + std::to_string(gapX) + "," + std::to_string(gapY) +
                   ", and a tileset has one spacing for both axes.");
        // Column order is accepted with a single row or a single column, because both orders
        // number the cells the same way there.
        if (grid.order == CellOrder::columns && grid.columns > 1 && grid.rows > 1)
            refuse("it takes the cells down the columns, and Tiled numbers tiles along the rows.");
        tiles.margin = grid.offsetX;
        tiles.spacing = gapX;
    }
    // The counts are derived from the sheet's size, margin, spacing and frame size rather than
    // taken from the grid. The check below refuses any disagreement, so ids built from row and
    // column match the tileset's own numbering.
    tiles.columns = cellsAlong(plan.width, tiles.margin, tiles.spacing, plan.frameWidth);
    tiles.rows = cellsAlong(plan.height, tiles.margin, tiles.spacing, plan.frameHeight);
    if (plan.grid && (plan.grid->columns != tiles.columns || plan.grid->rows != tiles.rows))
        refuse("its grid is " + count(plan.grid->columns, "column", "columns") + " by " +
               count(plan.grid->rows, "row", "rows") + ", and Tiled finds " +
               count(tiles.columns, "column", "columns") + " by " + count(tiles.rows, "row", "rows") +
               " of tiles on this sheet.");
    return tiles;
}

std::string attribute(const std::string& text, const char* what)
{
    if (const std::optional<std::string> escaped = xmlAttribute(text))
        return *escaped;
    refuseCut(AtlasFormat::tiled, std::string(what) + " holds a control character, which XML cannot hold.");
}

} // namespace

// A Tiled tileset of the sheet's tiles. The frames are its tiles by their
// places; cells left out or skipped are tiles nothing uses. An animation is
// the first tile's, its frames shown for a time each that the speed gives.
std::string tiledTileset(const AtlasContent& content)
{
    const Tiles tiles = tilesOf(content);
    const AtlasFrames& frames = content.frames;
    const auto tileOf = [&](std::size_t frame) {
        // Tile id is row times columns plus column: row 2, column 3 on a sheet of 8 columns gives
        // tile 19.
        return *frames.frames[frame].row * tiles.columns + *frames.frames[frame].column;
    };
    // Keyed by tile id, so animated tiles are written in increasing id order. emplace also catches
    // two animations that start on the same tile.
    std::map<std::int64_t, const Animation*> animated;
    for (const Animation& animation : content.animations) {
        if (animation.frames.empty())
            continue;
        const auto [at, fresh] = animated.emplace(tileOf(animation.frames.front()), &animation);
        if (!fresh)
            refuseCut(AtlasFormat::tiled, "the animations \"" + at->second->name + "\" and \"" +
                                              animation.name + "\" start on the same tile, and a tile " +
                                              "holds one animation.");
    }
    // The tileset takes its name from the image name with its directory and extension removed:
    // "hero.png" gives "hero".
    const std::string name = std::filesystem::path(content.sheet.imageName).stem().string();
    // Every frame gets the same duration in milliseconds: at 12 frames per second, 1000/12 = 83.3
    // rounds to 83.
    const long duration = std::lround(1000.0 / content.framesPerSecond);
    std::ostringstream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<tileset version=\"1.8\" tiledversion=\"1.8.2\" name=\"" << attribute(name, "the sheet's name")
         << "\" tilewidth=\"" << content.plan.frameWidth << "\" tileheight=\"" << content.plan.frameHeight
         << "\" spacing=\"" << tiles.spacing << "\" margin=\"" << tiles.margin << "\" tilecount=\""
         << tiles.columns * tiles.rows << "\" columns=\"" << tiles.columns << "\">\n"
         << " <image source=\"" << attribute(content.sheet.reference(), "the sheet's path") << "\" width=\""
         << content.sheet.width << "\" height=\"" << content.sheet.height << "\"/>\n";
    // The "animation" property repeats the animation's name on its first tile.
    for (const auto& [tile, animation] : animated) {
        text << " <tile id=\"" << tile << "\">\n  <properties>\n   <property name=\"animation\" value=\""
             << attribute(animation->name, "the animation's name")
             << "\"/>\n  </properties>\n  <animation>\n";
        for (const std::size_t frame : animation->frames)
            text << "   <frame tileid=\"" << tileOf(frame) << "\" duration=\"" << duration << "\"/>\n";
        text << "  </animation>\n </tile>\n";
    }
    text << "</tileset>\n";
    return text.str();
}

} // namespace tessarine
