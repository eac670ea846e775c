#include "frame_export/finding/grid_detection.h"

#include "frame_export/finding/grid_axes.h"
#include "frame_export/finding/grid_profiles.h"
#include "frame_export/finding/sprites_in_cells.h"
#include "frame_export/sheet/cell_grid.h"
#include "frame_export/sheet/content_pieces.h"
#include "frame_export/sheet/sheet_keys.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace tessarine {
namespace {

using namespace grid_finding;

// A frame of a strip found by seams is at most this many times as long one
// way as the other.
constexpr std::int64_t maxStripAspect = 8;
// A cell of a grid that repeats both ways is at most this many times as long
// one way as the other.
constexpr std::int64_t maxCellAspect = 4;
// Seams that repeat at a period explain this many times more of their
// variance per phase than chance does before the period is a guess.
constexpr double leastSeamF = 3;
// Tiles told by their seams alone, and frames of a strip, are at least this
// long a side.
constexpr std::int64_t shortestTile = 8;
// Boundaries cut next to nothing where content lies on both sides of at
// most this share of their pixels, as a few sprites reaching into the next
// frame do.
constexpr double mostBoundaryCut = 0.2;
// Guesses kept in all, for a user who asks for the next one.
constexpr std::size_t maxGuesses = 8;

// Whether the content is one sprite: at least a fiftieth of the picture is
// background, at most a quarter of the sheet's edge is content, and one
// connected piece holds nine tenths of the content (the rest stray pixels or
// small parts, such as a shadow). Pieces are the sprites' own, labelled a
// row at a time, so nothing as large as the sheet is held.
bool isOneSprite(const Bitmap& sheet, const SheetKeys& keys, const Empties& empty)
{
    const std::int32_t width = sheet.width(), height = sheet.height();
    std::vector<SheetKeys::Key> row(static_cast<std::size_t>(width));
    std::uint64_t content = 0, atBorder = 0;
    const std::optional<std::vector<Piece>> pieces =
        labelPieces(width, height, [&](std::int32_t y, std::uint8_t* marks) {
            keys.read(y, row.data());
            std::uint64_t inRow = 0;
            for (std::int32_t x = 0; x < width; ++x) {
                marks[x] = empty(row[std::size_t(x)]) ? 0 : 1;
                inRow += marks[x];
            }
            content += inRow;
            // A sprite meets the sheet's edge here and there (its feet, a
            // tip); a block of tiles lines it.
            atBorder += y == 0 || y + 1 == height ? inRow : std::uint64_t(marks[0]) + marks[width - 1];
        });
    // A million separate pieces are no one sprite.
    if (!pieces)
        return false;
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (content * 50 > pixels * 49)
        return false;
    const std::uint64_t border =
        height == 1 || width == 1 ? pixels : 2 * std::uint64_t(width) + 2 * std::uint64_t(height) - 4;
    if (atBorder * 4 > border)
        return false;
    std::uint64_t largest = 0;
    for (const Piece& piece : *pieces)
        largest = std::max(largest, piece.pixels);
    return largest * 10 >= content * 9;
}

// The grids a background gives, the likeliest first: each axis's likeliest
// way of repeating; then both axes' next ways; then the other ways of one
// axis with the other's likeliest.
std::vector<FoundGrid> gridsFor(const Bitmap& sheet, const SheetKeys& keys, const Empties& empty,
                                const Survey& s)
{
    Profile columns, rows;
    if (const ProfilePair* known = s.profileOf(empty)) {
        columns = known->columns;
        rows = known->rows;
    } else {
        profile(sheet, keys, empty, columns, rows);
    }
    columns.seam = s.columnSeam;
    rows.seam = s.rowSeam;
    const bool onBackground = empty == s.candidates.front();
    std::vector<Repeat> acrossRepeats = repeatingAxes(columns, onBackground),
                        downRepeats = repeatingAxes(rows, onBackground);
    // Where grid lines are drawn, the cells are the room between them.
    if (empty.count > 1) {
        for (Repeat& r : acrossRepeats)
            r.axis = betweenLines(columns, r.axis);
        for (Repeat& r : downRepeats)
            r.axis = betweenLines(rows, r.axis);
    }
    const auto compose = [&](const Repeat* acrossRepeat,
                             const Repeat* downRepeat) -> std::optional<FoundGrid> {
        std::optional<Axis> across, down;
        if (acrossRepeat)
            across = acrossRepeat->axis;
        if (downRepeat)
            down = downRepeat->axis;
        // Tiles that touch are square where the seams allow it: a period
        // whose every other seam is weaker is pairs of tiles the other way's side.
        if (acrossRepeat && downRepeat && acrossRepeat->bySeams && downRepeat->bySeams) {
            if (downRepeat->halfTile == across->cell)
                down = Axis{0, across->cell, 0, rows.side() / across->cell};
            else if (acrossRepeat->halfTile == down->cell)
                across = Axis{0, down->cell, 0, columns.side() / down->cell};
        }
        // Recurring outlines tell tiles that nothing parts both ways; beside
        // cells that empty lines part, outlines whose boundaries cut through
        // content are sprites of one width among others (keys of a
        // keyboard), no grid.
        const auto parted = [](const Repeat* r) { return r && !r->bySeams && !r->byOutlines; };
        if ((acrossRepeat && acrossRepeat->cutsContent && parted(downRepeat)) ||
            (downRepeat && downRepeat->cutsContent && parted(acrossRepeat)))
            return std::nullopt;
        // Seams along one axis alone make a strip only of frames of a
        // plausible shape; thin slices of one row of sprites are no frames.
        if (acrossRepeat && acrossRepeat->bySeams && !down && across->cell * maxStripAspect < rows.side())
            across.reset();
        if (downRepeat && downRepeat->bySeams && !across && down->cell * maxStripAspect < columns.side())
            down.reset();
        // Sprites in rows or columns that no period explains: not a grid.
        if ((!across && contentRuns(columns) > 1) || (!down && contentRuns(rows) > 1))
            return std::nullopt;
        if (!across && !down) {
            // One cell of the whole sheet is one sprite on a background: not
            // noise (hardly any background), nor several sprites that no grid
            // holds, nor a sheet along which tiles repeat in a shape no frame has,
            // nor a colour of lines with no cells between them.
            if (acrossRepeat || downRepeat || empty.count > 1 || !isOneSprite(sheet, keys, empty))
                return std::nullopt;
            across = Axis{0, sheet.width(), 0, 1};
            down = Axis{0, sheet.height(), 0, 1};
        }
        if (!across)
            across = singleAxis(columns, *down);
        if (!down)
            down = singleAxis(rows, *across);
        // Margins and gaps found one way, with cells of the same period the
        // other way, are the same both ways where that loses next to nothing
        // (art reaching a pixel into a gap).
        if (across->gap > 0 && down->gap == 0)
            down = sameSpacing(rows, *down, *across);
        else if (down->gap > 0 && across->gap == 0)
            across = sameSpacing(columns, *across, *down);
        FoundGrid grid;
        grid.frameWidth = across->cell;
        grid.frameHeight = down->cell;
        grid.layout.offsetX = across->offset;
        grid.layout.offsetY = down->offset;
        grid.layout.gapX = across->gap;
        grid.layout.gapY = down->gap;
        if (grid.frameWidth > 65535 || grid.frameHeight > 65535)
            return std::nullopt;
        // Cells repeating both ways are of a frame's shape, not thin slices.
        if (across->repeats() && down->repeats() &&
            std::max(grid.frameWidth, grid.frameHeight) >
                maxCellAspect * std::min(grid.frameWidth, grid.frameHeight))
            return std::nullopt;
        if (cellsHoldSeveralSprites(sheet, keys, empty, grid))
            return std::nullopt;
        return grid;
    };
    const Repeat* firstAcross = acrossRepeats.empty() ? nullptr : &acrossRepeats.front();
    const Repeat* firstDown = downRepeats.empty() ? nullptr : &downRepeats.front();
    std::vector<FoundGrid> grids;
    const auto add = [&](std::optional<FoundGrid> grid) {
        if (grid && std::find(grids.begin(), grids.end(), *grid) == grids.end())
            grids.push_back(*grid);
    };
    add(compose(firstAcross, firstDown));
    // Where the likeliest ways make no grid together, tiles that touch both
    // ways, told by strong seams, may; the other ways are weaker evidence.
    if (grids.empty())
        for (const Repeat& across : acrossRepeats)
            for (const Repeat& down : downRepeats)
                if (grids.empty() && across.strongSeams && down.strongSeams)
                    add(compose(&across, &down));
    if (!grids.empty()) {
        // Blocks of tiles come apart both ways at once.
        if (acrossRepeats.size() > 1 && downRepeats.size() > 1)
            add(compose(&acrossRepeats[1], &downRepeats[1]));
        for (std::size_t i = 1; i < acrossRepeats.size(); ++i)
            add(compose(&acrossRepeats[i], firstDown));
        for (std::size_t i = 1; i < downRepeats.size(); ++i)
            add(compose(firstAcross, &downRepeats[i]));
    }
    // Where no two ways make a grid together, one axis alone may.
    if (grids.empty() && firstAcross && firstDown) {
        add(compose(nullptr, firstDown));
        add(compose(firstAcross, nullptr));
        if (grids.size() > 1)
            grids.resize(1);
    }
    return grids;
}

// The whole cells a grid gives on a sheet of this size.
std::int64_t cellCount(const FoundGrid& grid, std::int64_t width, std::int64_t height)
{
    return cellsAlong(width, grid.layout.offsetX, grid.layout.gapX, grid.frameWidth) *
           cellsAlong(height, grid.layout.offsetY, grid.layout.gapY, grid.frameHeight);
}

// What a sheet holds line by line along one axis, as the background's
// profile has it: the content of each line (a column, or a row), and the
// pixels of each boundary between two lines that have content on both sides.
struct AxisLines {
    bool across = true;         // lines are columns, along the width
    std::int64_t thickness = 0; // pixels in a line
    std::span<const std::uint32_t> content;
    std::span<const std::uint32_t> cutBefore; // between line i - 1 and line i
};

AxisLines linesOf(const ProfilePair& background, bool across)
{
    const Profile& p = across ? background.columns : background.rows;
    return {across, p.length, p.content, p.cut};
}

// The lines along a strip's length: a sheet at least twice as long one way as the other.
std::optional<AxisLines> stripLines(const Bitmap& sheet, const ProfilePair& background)
{
    if (sheet.width() >= 2 * sheet.height())
        return linesOf(background, true);
    if (sheet.height() >= 2 * sheet.width())
        return linesOf(background, false);
    return std::nullopt;
}

// The share of the boundaries' pixels, at every `period` from the start,
// with content on both sides.
double cutShareEvery(const AxisLines& lines, std::int64_t period)
{
    const auto length = std::int64_t(lines.content.size());
    std::uint64_t cut = 0;
    std::int64_t boundaries = 0;
    for (std::int64_t at = period; at < length; at += period, ++boundaries)
        cut += lines.cutBefore[std::size_t(at)];
    return boundaries == 0 ? 0 : double(cut) / double(boundaries * lines.thickness);
}

// Whether frames `side` long, from the start, hold content every one and
// have boundaries that cut next to nothing.
bool cleanFrames(const AxisLines& lines, std::int64_t side)
{
    const auto length = std::int64_t(lines.content.size());
    if (side <= 0 || length % side != 0 || length / side < 2)
        return false;
    std::uint64_t cut = 0;
    for (std::int64_t start = 0; start < length; start += side) {
        if (std::all_of(lines.content.begin() + start, lines.content.begin() + start + side,
                        [](std::uint64_t c) { return c == 0; }))
            return false;
        if (start > 0)
            cut += lines.cutBefore[std::size_t(start)];
    }
    return double(cut) <= mostBoundaryCut * double((length / side - 1) * lines.thickness);
}

FoundGrid stripOf(const AxisLines& lines, std::int64_t side)
{
    FoundGrid grid;
    grid.frameWidth = lines.across ? side : lines.thickness;
    grid.frameHeight = lines.across ? lines.thickness : side;
    return grid;
}

// A strip n times as long as it is thick in square frames of its thickness,
// the commonest strip of all, where those frames are clean or, where
// nothing parts them (opaque frames), the seams along it repeat at that
// period: content placed alike in every frame.
std::optional<FoundGrid> squareStrip(const std::optional<AxisLines>& lines,
                                     std::optional<std::int64_t> seamsAlong)
{
    if (!lines || !(cleanFrames(*lines, lines->thickness) || seamsAlong == lines->thickness))
        return std::nullopt;
    return stripOf(*lines, lines->thickness);
}

// The most frames of one size that a strip divides into cleanly, as a later
// guess: frames that do not drift, each as long as the others.
std::optional<FoundGrid> evenStrip(const std::optional<AxisLines>& lines)
{
    if (!lines)
        return std::nullopt;
    for (std::int64_t side = shortestTile; side <= std::int64_t(lines->content.size()) / 2; ++side)
        if (cleanFrames(*lines, side))
            return stripOf(*lines, side);
    return std::nullopt;
}

// Other readings of a grid found, as later guesses: cells of the whole
// period from the corner where the margins are half the gaps (sprites
// centred in their frames), and square cells of either side.
std::vector<FoundGrid> readingsOf(const FoundGrid& grid, std::int64_t width, std::int64_t height)
{
    std::vector<FoundGrid> readings;
    FoundGrid whole = grid;
    const auto widen = [](std::int64_t& cell, std::int64_t& offset, std::int64_t& gap, std::int64_t side) {
        const bool alone = offset + cell + gap > side - cell; // a single cell along this side
        if (offset > 0 && (gap == 2 * offset || (alone && side - offset - cell == offset))) {
            cell += 2 * offset;
            offset = gap = 0;
        }
    };
    widen(whole.frameWidth, whole.layout.offsetX, whole.layout.gapX, width);
    widen(whole.frameHeight, whole.layout.offsetY, whole.layout.gapY, height);
    if (!(whole == grid))
        readings.push_back(whole);
    for (const bool byWidth : {true, false}) {
        FoundGrid square;
        square.frameWidth = square.frameHeight = byWidth ? grid.frameWidth : grid.frameHeight;
        if (square.frameWidth <= width && square.frameHeight <= height && !(square == grid))
            readings.push_back(square);
    }
    return readings;
}

// How many pixels each cell along one axis repeats its first and its last
// line into: the padding of extruded tiles, which belongs to the gaps
// between them. Every cell's edges repeat content (a sprite's empty border
// is no padding), most of them exactly that far (flat tiles repeat further),
// and the lines inside the tiles mostly do not (art drawn at twice its size
// repeats every other line).
std::int64_t extrusionOf(const std::vector<std::uint8_t>& repeats, const std::vector<std::uint32_t>& content,
                         std::int64_t offset, std::int64_t cell, std::int64_t side)
{
    const auto repeated = [&](std::int64_t line) {
        return repeats[std::size_t(line)] != 0 && content[std::size_t(line)] > 0;
    };
    // The tile inside its padding keeps at least half the cell.
    const std::int64_t most = cell / 4;
    std::vector<std::int64_t> runs;
    for (std::int64_t start = offset; start + cell <= side; start += cell) {
        std::int64_t before = 0, after = 0;
        while (before < most && repeated(start + 1 + before))
            ++before;
        while (after < most && repeated(start + cell - 1 - after))
            ++after;
        runs.push_back(before);
        runs.push_back(after);
    }
    if (runs.empty())
        return 0;
    const std::int64_t pad = *std::min_element(runs.begin(), runs.end());
    if (pad == 0 || pad == most)
        return 0;
    if (4 * std::count(runs.begin(), runs.end(), pad) < 3 * std::int64_t(runs.size()))
        return 0;
    std::int64_t inside = 0, repeatedInside = 0;
    for (std::int64_t start = offset; start + cell <= side; start += cell)
        for (std::int64_t line = start + pad + 2; line < start + cell - pad - 1; ++line) {
            ++inside;
            repeatedInside += repeats[std::size_t(line)];
        }
    return 4 * repeatedInside < inside ? pad : 0;
}

// Whether a grid's cells, from the corner and with no gap, fill another's
// cells whole: tiles inside the strip's frames.
bool tilesInside(const FoundGrid& tiles, const FoundGrid& frame)
{
    const SheetLayout& l = tiles.layout;
    return l.offsetX == 0 && l.offsetY == 0 && l.gapX == 0 && l.gapY == 0 &&
           frame.frameWidth % tiles.frameWidth == 0 && frame.frameHeight % tiles.frameHeight == 0;
}

// The period along one side at which the seams (how much the picture changes
// from one line to the next) repeat most clearly: of the periods of at least
// `shortest` pixels that divide the side into two or more, the one whose
// phases best explain the seams (the largest F of an analysis of variance
// by phase), where that explains them well beyond chance. Tiles that touch
// repeat their own edges, highlights and shadows at their period wherever
// the boundary itself lies.
std::optional<std::int64_t> seamPeriod(const std::vector<std::uint32_t>& seams, std::int64_t shortest)
{
    const auto side = std::int64_t(seams.size());
    const std::int64_t n = side - 1; // seams[x] lies between x - 1 and x
    if (n < 2 * shortest)
        return std::nullopt;
    double mean = 0;
    for (std::int64_t x = 1; x < side; ++x)
        mean += seams[std::size_t(x)];
    mean /= double(n);
    double total = 0;
    for (std::int64_t x = 1; x < side; ++x)
        total += (seams[std::size_t(x)] - mean) * (seams[std::size_t(x)] - mean);
    if (total == 0)
        return std::nullopt;
    std::optional<std::int64_t> best;
    double bestF = leastSeamF;
    std::vector<double> sums;
    std::vector<std::int64_t> counts;
    for (std::int64_t period = shortest; period <= side / 2; ++period) {
        if (side % period != 0)
            continue;
        sums.assign(std::size_t(period), 0);
        counts.assign(std::size_t(period), 0);
        for (std::int64_t x = 1; x < side; ++x) {
            sums[std::size_t(x % period)] += seams[std::size_t(x)];
            ++counts[std::size_t(x % period)];
        }
        double between = 0;
        for (std::size_t phase = 0; phase < sums.size(); ++phase)
            if (counts[phase] > 0) {
                const double d = sums[phase] / double(counts[phase]) - mean;
                between += double(counts[phase]) * d * d;
            }
        const double within = total - between;
        if (within <= 0 || n <= period)
            continue;
        const double f = (between / double(period - 1)) / (within / double(n - period));
        if (f > bestF) {
            bestF = f;
            best = period;
        }
    }
    return best;
}

} // namespace

std::vector<FoundGrid> detectGrids(const Bitmap& sheet)
{
    if (sheet.isEmpty())
        return {};
    const SheetKeys keys(sheet);
    const Survey s = survey(sheet, keys);
    // The backgrounds are tried in turn; the first whose likeliest grid has
    // several cells wins. Its other guesses follow, then the grids of the
    // backgrounds tried before it.
    std::vector<std::vector<FoundGrid>> byBackground;
    std::size_t best = 0;
    std::int64_t bestCells = 0;
    for (const Empties& empty : s.candidates) {
        // Once a background has given a grid of several cells, the others
        // are not looked at: each costs a look over the sheet.
        if (bestCells > 1)
            break;
        byBackground.push_back(gridsFor(sheet, keys, empty, s));
        if (byBackground.back().empty())
            continue;
        // The first background whose grid has several cells; a single cell
        // only where no background gives more.
        const std::int64_t cells = cellCount(byBackground.back().front(), sheet.width(), sheet.height());
        if (bestCells <= 1 && cells > bestCells) {
            best = byBackground.size() - 1;
            bestCells = cells;
        }
    }
    std::vector<FoundGrid> guesses;
    const auto add = [&](const FoundGrid& grid) {
        if (guesses.size() < maxGuesses && std::find(guesses.begin(), guesses.end(), grid) == guesses.end())
            guesses.push_back(grid);
    };
    // A strip of square frames comes first, unless the grid found puts whole
    // tiles inside its frames.
    const ProfilePair& background = *s.profileOf(s.candidates.front());
    const std::optional<AxisLines> lines = stripLines(sheet, background);
    const std::optional<std::int64_t> across = seamPeriod(s.columnSeam, shortestTile),
                                      down = seamPeriod(s.rowSeam, shortestTile);
    const std::optional<FoundGrid> strip = squareStrip(lines, lines && lines->across ? across : down);
    if (strip && (bestCells == 0 || !tilesInside(byBackground[best].front(), *strip)))
        add(*strip);
    // Where nothing else is found, there is no grid: nor any other reading.
    if (guesses.empty() && bestCells == 0)
        return guesses;
    if (bestCells > 0) {
        // Cells that touch and divide a side exactly start at its edge where
        // their boundaries there cut next to nothing: every cell whole, none
        // lost to a margin at each end (a font whose first and last lines
        // of glyphs leave room above and below).
        FoundGrid likeliest = byBackground[best].front();
        for (const bool across : {true, false}) {
            std::int64_t& offset = across ? likeliest.layout.offsetX : likeliest.layout.offsetY;
            const std::int64_t gap = across ? likeliest.layout.gapX : likeliest.layout.gapY;
            const std::int64_t cell = across ? likeliest.frameWidth : likeliest.frameHeight;
            const std::int64_t side = across ? sheet.width() : sheet.height();
            if (gap != 0 || offset <= 0 || offset >= cell || side % cell != 0 || side / cell < 2)
                continue;
            if (cutShareEvery(linesOf(background, across), cell) <= mostBoundaryCut)
                offset = 0;
        }
        // Touching cells whose edges repeat into a padding are the tiles
        // inside it, the padding their gaps: the tight cells.
        const ProfilePair* cellsOn = s.profileOf(s.candidates[best]);
        for (const bool across : {true, false}) {
            std::int64_t& offset = across ? likeliest.layout.offsetX : likeliest.layout.offsetY;
            std::int64_t& gap = across ? likeliest.layout.gapX : likeliest.layout.gapY;
            std::int64_t& cell = across ? likeliest.frameWidth : likeliest.frameHeight;
            if (gap != 0 || !cellsOn)
                continue;
            const std::int64_t pad = extrusionOf(across ? s.columnRepeats : s.rowRepeats,
                                                 across ? cellsOn->columns.content : cellsOn->rows.content,
                                                 offset, cell, across ? sheet.width() : sheet.height());
            offset += pad;
            cell -= 2 * pad;
            gap = 2 * pad;
        }
        add(likeliest);
    }
    // Then other readings, for a user who steps on: tiles that touch, told by
    // seams that repeat both ways (first, where they fill the frames of a
    // strip found alone or rows of the whole width: whole tiles over blocks
    // of them); one axis as the seams repeat; the likeliest grid read
    // otherwise; the strip's even frames; the other ways the sheet repeats.
    if (across && down) {
        FoundGrid tiles;
        tiles.frameWidth = *across;
        tiles.frameHeight = *down;
        const FoundGrid& first = guesses.front();
        // Cells as wide as the sheet in several rows (or as tall, in several
        // columns of a sheet that is no strip) are rows of tiles, not frames.
        const std::int64_t width = sheet.width(), height = sheet.height();
        const bool wholeLines =
            (first.frameWidth == width && height / first.frameHeight >= 2) ||
            (first.frameHeight == height && width / first.frameWidth >= 2 && width < 2 * height);
        if ((bestCells == 0 || wholeLines) && tilesInside(tiles, first) && !(tiles == first))
            guesses.insert(guesses.begin(), tiles);
        else
            add(tiles);
    }
    // One axis as the seams repeat, the other as the likeliest grid has it
    // (cells found at half their width, where the seams tell the whole).
    if (bestCells > 0) {
        const FoundGrid& likeliest = byBackground[best].front();
        if (across) {
            FoundGrid mixed = likeliest;
            mixed.frameWidth = *across;
            mixed.layout.offsetX = mixed.layout.gapX = 0;
            add(mixed);
        }
        if (down) {
            FoundGrid mixed = likeliest;
            mixed.frameHeight = *down;
            mixed.layout.offsetY = mixed.layout.gapY = 0;
            add(mixed);
        }
    }
    for (const FoundGrid& reading : readingsOf(bestCells > 0 ? byBackground[best].front() : guesses.front(),
                                               sheet.width(), sheet.height()))
        add(reading);
    if (const std::optional<FoundGrid> even = evenStrip(lines))
        add(*even);
    for (std::size_t i = 0; i < byBackground.size(); ++i)
        for (const FoundGrid& grid : byBackground[i])
            add(grid);
    return guesses;
}

std::optional<FoundGrid> detectGrid(const Bitmap& sheet)
{
    const std::vector<FoundGrid> guesses = detectGrids(sheet);
    if (guesses.empty())
        return std::nullopt;
    return guesses.front();
}

} // namespace tessarine
