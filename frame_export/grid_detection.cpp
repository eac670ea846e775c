#include "frame_export/grid_detection.h"

#include "frame_export/empty_cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tessarine {
namespace {

// The cells along one axis: the first one's start, their side and the gap.
struct Axis {
    std::int64_t offset = 0;
    std::int64_t cell = 0;
    std::int64_t gap = 0;
};

struct Run {
    std::int64_t start = 0;
    std::int64_t end = 0; // one past the last
};

// Cells below this many pixels are not taken for sprites.
constexpr std::int64_t smallestCell = 4;
// Where cells touch, the content must repeat at least this well.
constexpr double leastCorrelation = 0.5;
constexpr double leastDip = 0.5;

std::vector<Run> runsOf(const std::vector<std::uint32_t>& counts)
{
    std::vector<Run> runs;
    for (std::size_t i = 0; i < counts.size();) {
        if (counts[i] == 0) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < counts.size() && counts[i] > 0)
            ++i;
        runs.push_back({std::int64_t(start), std::int64_t(i)});
    }
    return runs;
}

// At most this many disjoint intervals of phases stay allowed: an arc cuts an
// interval into at most two, and every arc is longer than the gaps between them.
constexpr std::size_t maxIntervals = 8;

struct Intervals {
    std::array<std::pair<std::int64_t, std::int64_t>, maxIntervals> items;
    std::size_t count = 0;
};

// The phases φ (0 <= φ < period) for which every run lies inside one cell
// [φ + k period, φ + (k + 1) period), as sorted disjoint intervals [from, to];
// none when no phase does.
Intervals phasesFor(const std::vector<Run>& runs, std::int64_t period)
{
    Intervals allowed;
    allowed.items[0] = {0, period - 1};
    allowed.count = 1;
    for (const Run& run : runs) {
        const std::int64_t width = run.end - run.start;
        if (width > period)
            return {};
        // φ in [start - (period - width), start], modulo the period.
        const std::int64_t last = run.start % period;
        const std::int64_t first = last - (period - width);
        const std::pair<std::int64_t, std::int64_t> arcs[2] = {{std::max<std::int64_t>(first, 0), last},
                                                               {first + period, period - 1}};
        const std::size_t arcCount = first >= 0 ? 1 : 2;
        Intervals next;
        for (std::size_t a = 0; a < allowed.count; ++a)
            for (std::size_t b = 0; b < arcCount; ++b) {
                const std::int64_t from = std::max(allowed.items[a].first, arcs[b].first);
                const std::int64_t to = std::min(allowed.items[a].second, arcs[b].second);
                if (from <= to && next.count < maxIntervals)
                    next.items[next.count++] = {from, to};
            }
        std::sort(next.items.begin(), next.items.begin() + std::ptrdiff_t(next.count));
        allowed = next;
        if (allowed.count == 0)
            return {};
    }
    return allowed;
}

// Cells separated by background: the period at which no run crosses from one
// cell into the next, most cells hold content, and the content sits alike in
// every cell.
std::optional<Axis> separatedAxis(const std::vector<Run>& runs, std::int64_t side)
{
    std::int64_t widestRun = 0;
    for (const Run& run : runs)
        widestRun = std::max(widestRun, run.end - run.start);
    // Of the periods that keep every run to a cell of its own, the true one
    // places the sprites alike in their cells: the spread of their centres
    // within the cells is least (a wrong period drifts across the sheet).
    struct Candidate {
        std::int64_t period, phase, spread, occupied;
    };
    std::optional<Candidate> best;
    for (std::int64_t period = std::max(widestRun, smallestCell); period <= side / 2; ++period) {
        const Intervals phases = phasesFor(runs, period);
        // The smallest phase no later than the first run: an offset only where one is needed.
        if (phases.count == 0 || phases.items[0].first > runs.front().start)
            continue;
        const std::int64_t phase = phases.items[0].first;
        // Runs are in scan order, so those of one cell follow each other; a
        // sprite may be in pieces (a shadow, say), so cells are compared by
        // the extent of all their content.
        std::int64_t occupied = 0, lowest = 2 * period, highest = -1;
        for (std::size_t i = 0; i < runs.size();) {
            const std::int64_t cell = (runs[i].start - phase) / period;
            const std::int64_t from = runs[i].start;
            std::int64_t to = runs[i].end;
            for (++i; i < runs.size() && (runs[i].start - phase) / period == cell; ++i)
                to = runs[i].end;
            ++occupied;
            const std::int64_t centre = from + to - 2 * (phase + cell * period); // twice, within the cell
            lowest = std::min(lowest, centre);
            highest = std::max(highest, centre);
        }
        const std::int64_t cells = (side - phase) / period;
        if (occupied < 2 || 2 * occupied < cells)
            continue;
        // The period that puts content in the most cells explains the most;
        // of those, the one that places it most alike, then the larger.
        const std::int64_t spread = highest - lowest;
        if (!best || occupied > best->occupied || (occupied == best->occupied && spread < best->spread) ||
            (occupied == best->occupied && spread == best->spread && period > best->period))
            best = Candidate{period, phase, spread, occupied};
    }
    if (!best)
        return std::nullopt;
    // The content's extent within a cell. Cells of the whole period with no
    // gap explain floating sprites as well as tighter cells with a gap do, and
    // are simpler; the tighter cells win only where they leave a margin as
    // wide on the far side as on the near one, as a sheet drawn with a margin
    // and gaps does, and the simpler cells do not.
    std::int64_t from = best->period, to = 0;
    for (const Run& run : runs) {
        const std::int64_t cellStart = best->phase + (run.start - best->phase) / best->period * best->period;
        from = std::min(from, run.start - cellStart);
        to = std::max(to, run.end - cellStart);
    }
    const std::int64_t period = best->period;
    const std::int64_t wholeLeftover = (side - best->phase) % period;
    const Axis tight{best->phase + from, to - from, period - (to - from)};
    const std::int64_t tightCells = (side - tight.offset + tight.gap) / period;
    const std::int64_t tightLeftover = side - (tight.offset + tightCells * period - tight.gap);
    if (tight.gap > 0 && tightLeftover == tight.offset && wholeLeftover != best->phase)
        return tight;
    return Axis{best->phase, best->period, 0};
}

// Cells that touch: the period, a whole fraction of the side, at which the
// content's profile repeats.
std::optional<Axis> touchingAxis(const std::vector<std::uint32_t>& counts)
{
    const auto side = std::int64_t(counts.size());
    double mean = 0;
    for (std::uint32_t c : counts)
        mean += c;
    mean /= double(side);
    double variance = 0;
    for (std::uint32_t c : counts)
        variance += (c - mean) * (c - mean);
    if (variance <= 0)
        return std::nullopt;
    // The correlation of the profile with itself shifted by each lag. A period
    // is a lag that divides the side and repeats the content well after a dip
    // (a smooth profile correlates at small lags without repeating);
    // multiples of the true period repeat as well as it does, so the smallest
    // is taken.
    std::vector<double> correlation(std::size_t(side / 2 + 1), 0);
    for (std::int64_t lag = 1; lag <= side / 2; ++lag) {
        double sum = 0;
        for (std::int64_t x = 0; x + lag < side; ++x)
            sum += (counts[std::size_t(x)] - mean) * (counts[std::size_t(x + lag)] - mean);
        correlation[std::size_t(lag)] = sum / variance * double(side) / double(side - lag);
    }
    std::optional<std::int64_t> best;
    double lowestSoFar = 1;
    for (std::int64_t lag = 1; lag <= side / 2 && !best; ++lag) {
        const double r = correlation[std::size_t(lag)];
        if (lag >= smallestCell && side % lag == 0 && r >= leastCorrelation && lowestSoFar <= r - leastDip)
            best = lag;
        lowestSoFar = std::min(lowestSoFar, r);
    }
    if (!best)
        return std::nullopt;
    return Axis{0, *best, 0};
}

// Whether the content is one sprite: at least a fiftieth of the picture is
// background, and the content is one connected piece (pieces below a
// hundredth of it, such as stray pixels, aside).
bool isOneSprite(const Bitmap& sheet, const EmptyCellTest& empty, const std::vector<std::uint32_t>& rows)
{
    std::uint64_t content = 0;
    for (std::uint32_t count : rows)
        content += count;
    const std::size_t width = std::size_t(sheet.width()), height = std::size_t(sheet.height());
    if (content * 50 > std::uint64_t(width) * height * 49)
        return false;
    std::vector<std::uint8_t> mask(width * height, 0);
    std::vector<std::uint32_t> column(width);
    for (std::size_t y = 0; y < height; ++y) {
        std::fill(column.begin(), column.end(), 0);
        empty.countContent(std::int32_t(y), column);
        for (std::size_t x = 0; x < width; ++x)
            mask[y * width + x] = std::uint8_t(column[x]);
    }
    std::size_t pieces = 0;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < mask.size(); ++start) {
        if (mask[start] != 1)
            continue;
        std::uint64_t size = 0;
        stack.assign(1, start);
        mask[start] = 2;
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            ++size;
            const std::size_t x = at % width, y = at / width;
            const std::size_t neighbours[4] = {x > 0 ? at - 1 : at, x + 1 < width ? at + 1 : at,
                                               y > 0 ? at - width : at, y + 1 < height ? at + width : at};
            for (std::size_t next : neighbours)
                if (mask[next] == 1) {
                    mask[next] = 2;
                    stack.push_back(next);
                }
        }
        if (size * 100 >= content && ++pieces > 1)
            return false;
    }
    return true;
}

std::optional<Axis> axisOf(const std::vector<std::uint32_t>& counts)
{
    const auto side = std::int64_t(counts.size());
    const std::vector<Run> runs = runsOf(counts);
    if (runs.empty())
        return std::nullopt;
    if (runs.size() >= 2)
        return separatedAxis(runs, side);
    // One run: cells that touch, or a single cell.
    if (const auto touching = touchingAxis(counts))
        return touching;
    return Axis{0, side, 0};
}

} // namespace

std::optional<FoundGrid> detectGrid(const Bitmap& sheet)
{
    if (sheet.isEmpty())
        return std::nullopt;
    const EmptyCellTest empty(sheet, std::nullopt);
    std::vector<std::uint32_t> columns(std::size_t(sheet.width()), 0);
    std::vector<std::uint32_t> rows(std::size_t(sheet.height()), 0);
    for (std::int32_t y = 0; y < sheet.height(); ++y)
        rows[std::size_t(y)] = empty.countContent(y, columns);
    const std::optional<Axis> across = axisOf(columns);
    const std::optional<Axis> down = axisOf(rows);
    if (!across || !down)
        return std::nullopt;
    // One cell of the whole sheet is one sprite on a background: not noise
    // (hardly any background), nor several sprites that no grid holds.
    if (across->cell == sheet.width() && down->cell == sheet.height() && !isOneSprite(sheet, empty, rows))
        return std::nullopt;
    FoundGrid grid;
    grid.frameWidth = across->cell;
    grid.frameHeight = down->cell;
    grid.layout.offsetX = across->offset;
    grid.layout.offsetY = down->offset;
    grid.layout.gapX = across->gap;
    grid.layout.gapY = down->gap;
    if (grid.frameWidth > 65535 || grid.frameHeight > 65535)
        return std::nullopt;
    return grid;
}

} // namespace tessarine
