#include "frame_export/finding/grid_axes.h"

#include "frame_export/sheet/cell_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <tuple>

namespace tessarine::grid_finding {
namespace {

// Cells below this many pixels are not taken for sprites, nor cells above
// this for frames that repeat (a larger one is the whole side).
constexpr std::int64_t smallestCell = 4;
constexpr std::int64_t largestPeriod = 1024;
// Touching tiles below this many pixels are not told apart from a texture's
// own grain, dithering or the steps of a diagonal edge.
constexpr std::int64_t smallestTile = 8;
// Separated cells are blocks of touching tiles when they hold at least this
// many tiles along the axis; a sprite of two halves is no block.
constexpr std::int64_t leastTilesInBlock = 3;
// A boundary between cells cuts through content at most this share as often
// as a boundary anywhere does: a few glyphs of a font may touch, a sprite's
// middle may not.
constexpr double mostCutShare = 0.2;
// Boundaries that cut this much more than the cleanest period's are not clean.
constexpr double cleanSlack = 0.1;
// Periods that leave this larger a share of their cells empty than the
// fullest does split sprites or pass between them.
constexpr double fillSlack = 0.15;
// Tiles that fill their cells have about as much content at the cells' edges
// as inside them; floating sprites much less.
constexpr double leastEdgeShare = 0.5;
// Content whose centre wanders by more than this share of the period across
// the cells is not placed alike in them.
constexpr double mostSpread = 0.5;
// Outlines recur at a tile's period this much beyond chance, after falling
// by this much at a shorter distance.
constexpr double leastRecurrence = 0.4;
constexpr double leastRecurrenceRise = 0.3;
// Seams at a period this many times shorter than the outlines' are steps of
// an edge inside the tiles.
constexpr std::int64_t leastStepsInOutline = 4;
// Content a grid may leave in its margins and past its last cell, as a share
// of all the content.
constexpr double mostLostContent = 0.01;
// Where cells touch, their boundaries' excess of change must be this many
// times as large as chance gives (in standard deviations of the sum); a period
// is a tile's within this share of the best; and the boundaries between
// every m-th must change at least this share as much as those, or the period
// is a part of a tile.
constexpr double leastSeamScore = 3;
constexpr double nearlyBestSeams = 0.5;
constexpr double leastPartSeam = 0.2;
// Tiles inside separated blocks are told by seams at most of their
// boundaries, and by twice the evidence that tiles alone need.
constexpr double leastSeamShare = 0.6;
constexpr double leastBlockSeamScore = 2 * leastSeamScore;
// Where frames touch and repeat alike, the content's profile must repeat this
// well after falling by this much.
constexpr double leastCorrelation = 0.5;
constexpr double leastDip = 0.5;
// Content that margins and gaps copied from the other axis may hold, in percent.
constexpr std::uint64_t mostSpilledPercent = 5;
// Guesses kept along one axis, for a user who asks for the next one.
constexpr std::size_t maxGuessesPerAxis = 3;

// The cells inside the content's extent within cells of `period` from
// `phase`: the first one's start, their side, the gap left between them and
// how many of them fit.
Axis tightCells(const Profile& p, std::int64_t period, std::int64_t phase)
{
    // The content at each place within a cell, over all the cells, and the
    // extent where there is any.
    const std::int64_t side = p.side();
    std::vector<std::uint64_t> folded(std::size_t(period), 0);
    for (std::int64_t x = phase; x < side; ++x)
        folded[std::size_t((x - phase) % period)] += p.content[std::size_t(x)];
    const std::uint64_t most = *std::max_element(folded.begin(), folded.end());
    if (most == 0)
        return Axis{phase, period, 0, 0};
    std::int64_t from = 0, to = period;
    while (folded[std::size_t(from)] == 0)
        ++from;
    while (folded[std::size_t(to - 1)] == 0)
        --to;
    // A trace at the edge, next to a cliff where the tiles begin, is art
    // reaching into the gap; a sprite's tapering edge is no cliff.
    const auto trace = [&](std::int64_t at, std::int64_t inner) {
        return folded[std::size_t(at)] * 20 <= most &&
               folded[std::size_t(at)] * 5 <= folded[std::size_t(inner)];
    };
    while (to - from > 2 && trace(from, from + 1))
        ++from;
    while (to - from > 2 && trace(to - 1, to - 2))
        --to;
    const Axis tight{phase + from, to - from, period - (to - from), 0};
    return Axis{tight.offset, tight.cell, tight.gap, (side - tight.offset + tight.gap) / period};
}

// Whether tight cells have the margin that sprites centred in cells of the
// whole period, from the corner, leave: about half the gap.
bool looksCentred(const Axis& tight)
{
    return tight.gap >= 2 && std::abs(2 * tight.offset - tight.gap) <= 2;
}

// Cells separated by background, or by boundaries that hardly any content
// crosses: of the periods and phases whose boundaries cut content far less
// often than boundaries anywhere and that lose no content, the one that puts
// content in the most cells, then places it most alike in them, then the larger.
std::vector<Axis> separatedAxes(const Profile& p)
{
    const std::int64_t side = p.side();
    const std::vector<std::uint64_t> content = prefixSums(p.content);
    std::vector<std::uint64_t> weighted(std::size_t(side) + 1, 0); // content x position
    for (std::int64_t i = 0; i < side; ++i)
        weighted[std::size_t(i) + 1] =
            weighted[std::size_t(i)] + std::uint64_t(i) * p.content[std::size_t(i)];
    const std::uint64_t total = content.back();
    if (total == 0 || side < 2 * smallestCell)
        return {};
    // The last line with content before each line, and the first of all.
    std::vector<std::int64_t> lastContentBefore(std::size_t(side) + 1, -1);
    for (std::int64_t i = 0; i < side; ++i)
        lastContentBefore[std::size_t(i) + 1] =
            p.content[std::size_t(i)] > 0 ? i : lastContentBefore[std::size_t(i)];
    const std::int64_t firstContent =
        std::find_if(p.content.begin(), p.content.end(), [](std::uint32_t c) { return c > 0; }) -
        p.content.begin();
    // How much of the content beside each boundary it would cut: 0 at an
    // empty line, near 1 through the middle of sprites or touching tiles.
    std::vector<double> cutShare(std::size_t(side), 0);
    for (std::int64_t b = 1; b < side; ++b) {
        const std::uint32_t beside = std::min(p.content[std::size_t(b - 1)], p.content[std::size_t(b)]);
        cutShare[std::size_t(b)] = beside == 0 ? 0 : double(p.cut[std::size_t(b)]) / double(beside);
    }

    struct Candidate {
        std::int64_t period, phase, occupied, cells, spanned;
        double cut, spread;
        // The share of the cells from the first holding content to the last
        // that hold some: empty cells after the last sprite split nothing.
        double filled() const { return double(occupied) / double(spanned); }
        // Content placed alike in every cell, as frames and tiles are; a
        // period that splits sprites places their parts all over the cells.
        bool regular() const { return spread <= std::max(2.0, mostSpread * double(period)); }
    };
    std::vector<Candidate> candidates;
    std::vector<double> cutAt, cutOf, centres, shares;
    std::vector<std::uint32_t> boundaries;
    for (std::int64_t period = smallestCell; period <= std::min(side / 2, largestPeriod); ++period) {
        int phaseSimplicity = 0;
        // Each phase's boundaries, row of periods by row of periods so that
        // the additions run without a division.
        cutAt.assign(std::size_t(period), 0);
        for (std::int64_t start = 0; start < side; start += period) {
            const std::int64_t n = std::min(period, side - start);
            const double* shares = cutShare.data() + start;
            for (std::int64_t f = 0; f < n; ++f)
                cutAt[std::size_t(f)] += shares[f];
        }
        boundaries.assign(std::size_t(period), 0);
        for (std::int64_t f = 0; f < period; ++f)
            boundaries[std::size_t(f)] = std::uint32_t((side - 1 - f) / period + 1 - (f == 0 ? 1 : 0));
        // The cells from a phase: the whole ones, and a last, partial one
        // only where it holds about as much content as a whole one (the last
        // gap of a sheet is often left out); a sliver there is lost content.
        const auto partialHolds = [&](std::int64_t f) {
            const std::int64_t whole = (side - f) / period, end = f + whole * period;
            const std::uint64_t inPartial = content[std::size_t(side)] - content[std::size_t(end)];
            return end < side && whole > 0 &&
                   inPartial * 2 * std::uint64_t(whole) >=
                       content[std::size_t(end)] - content[std::size_t(f)];
        };
        // Content before the first cell that an empty line parts from it
        // and that is thinner than a quarter of a cell is a label above the grid
        // (a title, a line of text), no content the cells lose.
        const auto labelBefore = [&](std::int64_t f) {
            const std::int64_t last = lastContentBefore[std::size_t(f)];
            return last >= 0 && last + 1 < f && 4 * (last - firstContent + 1) < period;
        };
        const auto lostFrom = [&](std::int64_t f) {
            const std::int64_t end = f + (side - f) / period * period;
            return (labelBefore(f) ? 0 : content[std::size_t(f)]) +
                   (partialHolds(f) ? 0 : content[std::size_t(side)] - content[std::size_t(end)]);
        };
        const auto cellsFrom = [&](std::int64_t f) {
            return (side - f) / period + (partialHolds(f) ? 1 : 0);
        };
        // The phase whose boundaries between cells cut least; of the phases
        // that cut about as little, one that explains the side (as many
        // pixels after the last cell as before the first), the smallest.
        cutOf.assign(std::size_t(period), -1);
        double leastCut = mostCutShare;
        for (std::int64_t f = 0; f < period; ++f) {
            const std::int64_t cells = cellsFrom(f);
            if (cells < 2 || double(lostFrom(f)) > mostLostContent * double(total))
                continue;
            // The boundaries at f and past the last cell are no boundaries between cells.
            double sum = cutAt[std::size_t(f)];
            std::int64_t count = boundaries[std::size_t(f)];
            for (const std::int64_t outer : {f, f + cells * period})
                if (outer >= 1 && outer < side) {
                    sum -= cutShare[std::size_t(outer)];
                    --count;
                }
            cutOf[std::size_t(f)] = count > 0 ? sum / double(count) : 0;
            leastCut = std::min(leastCut, cutOf[std::size_t(f)]);
        }
        // Cells from the corner where they cut as little; else cells that
        // leave as much after the last one as before the first; else the cleanest.
        std::int64_t phase = -1;
        for (std::int64_t f = 0; f < period; ++f) {
            const double cut = cutOf[std::size_t(f)];
            if (cut < 0 || cut > leastCut + cleanSlack)
                continue;
            const int simplicity = f == 0 ? 2 : (side - f) % period == f ? 1 : 0;
            if (phase < 0 || simplicity > phaseSimplicity ||
                (simplicity == phaseSimplicity && cut < cutOf[std::size_t(phase)])) {
                phase = f;
                phaseSimplicity = simplicity;
            }
        }
        if (phase < 0)
            continue;
        const std::int64_t cells = cellsFrom(phase);
        // The cut, the worst tenth of the boundaries aside: a drawn line that
        // art crosses once, or two glyphs that touch, do not rule a period out.
        shares.clear();
        for (std::int64_t k = 1; k < cells; ++k)
            shares.push_back(cutShare[std::size_t(phase + k * period)]);
        std::sort(shares.begin(), shares.end());
        const std::size_t kept =
            shares.size() - (shares.size() >= 5 ? std::max<std::size_t>(1, shares.size() / 10) : 0);
        const double phaseCut =
            kept == 0
                ? 0
                : std::accumulate(shares.begin(), shares.begin() + std::ptrdiff_t(kept), 0.0) / double(kept);
        if (phaseCut > mostCutShare)
            continue;
        std::int64_t occupied = 0, firstOccupied = -1, lastOccupied = -1;
        centres.clear();
        for (std::int64_t c = 0; c < cells; ++c) {
            const std::size_t from = std::size_t(phase + c * period),
                              to = std::min(from + std::size_t(period), std::size_t(side));
            const std::uint64_t mass = content[to] - content[from];
            if (mass == 0)
                continue;
            ++occupied;
            if (firstOccupied < 0)
                firstOccupied = c;
            lastOccupied = c;
            centres.push_back(double(weighted[to] - weighted[from]) / double(mass) - double(from));
        }
        // How far the content's centre wanders from cell to cell, the most
        // unusual tenth of the cells aside (a font's '_' and '^').
        double spread = 0;
        if (centres.size() >= 2) {
            std::sort(centres.begin(), centres.end());
            const std::size_t aside = centres.size() / 20;
            spread = centres[centres.size() - 1 - aside] - centres[aside];
        }
        if (occupied < 2 || 2 * occupied < cells)
            continue;
        candidates.push_back(
            {period, phase, occupied, cells, lastOccupied - firstOccupied + 1, phaseCut, spread});
    }
    if (candidates.empty())
        return {};
    // A grid puts content in nearly every cell and cuts next to nothing: of
    // the periods that fill their cells nearly as well as the best and cut
    // nearly as little as the cleanest, the one with the most cells holding
    // content, then the one that explains the side (no pixels left over, or
    // as many after the last cell as before the first), then the one that
    // places the content most alike in its cells, then the larger.
    double fullest = 0, cleanest = mostCutShare;
    for (const Candidate& c : candidates)
        fullest = std::max(fullest, c.filled());
    for (const Candidate& c : candidates)
        if (c.filled() >= fullest - fillSlack)
            cleanest = std::min(cleanest, c.cut);
    const auto fits = [&](const Candidate& c) {
        // As wide a margin after the last cell as before the first, or
        // tighter cells inside the content's extent that leave such margins
        // (the last cell lacking its gap), and not as centred sprites would.
        if ((side - c.phase) % c.period == c.phase)
            return true;
        const Axis tight = tightCells(p, c.period, c.phase);
        return tight.gap > 0 && side - (tight.offset + tight.count * c.period - tight.gap) == tight.offset &&
               !looksCentred(tight);
    };
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates) {
        if (c.filled() < fullest - fillSlack || c.cut > cleanest + cleanSlack)
            continue;
        const auto rank = [&](const Candidate& x) { return std::tuple(x.regular(), x.occupied, -x.spread); };
        if (!best || rank(c) > rank(*best))
            best = &c;
    }
    // Placements a pixel or two apart are alike: of those, one that explains
    // the side, then cells from the corner.
    const Candidate* simplest = best;
    for (const Candidate& c : candidates) {
        if (c.filled() < fullest - fillSlack || c.cut > cleanest + cleanSlack ||
            c.regular() != best->regular() || c.occupied != best->occupied ||
            c.spread > best->spread + std::max(1.0, double(c.period) / 32))
            continue;
        if (std::tuple(fits(c), c.phase == 0, -c.spread) >
            std::tuple(fits(*simplest), simplest->phase == 0, -simplest->spread))
            simplest = &c;
    }
    best = simplest;
    // Cells from the corner that tile the side exactly are what an author
    // draws; they win over a placement a few pixels more alike that does not
    // explain the side, or a pixel more alike that does.
    const Candidate* exact = nullptr;
    const bool explained = fits(*best);
    for (const Candidate& c : candidates) {
        const double slack =
            explained ? std::max(1.0, double(c.period) / 32) : std::max(3.0, double(c.period) / 8);
        if (c.phase == 0 && side % c.period == 0 && c.regular() == best->regular() &&
            c.occupied == best->occupied && c.filled() >= fullest - fillSlack &&
            c.cut <= cleanest + cleanSlack && c.spread <= best->spread + slack &&
            (!exact || c.spread < exact->spread))
            exact = &c;
    }
    if (exact)
        best = exact;

    // The cells a candidate gives: whole cells of its period, or the tighter
    // cells inside the content's extent where those explain the sheet better.
    const auto finish = [&](const Candidate* best) {
        // How much of the content stands at the edges of its extent within the
        // cells: much where tiles fill their cells, little where sprites of
        // different sizes float in them.
        const std::int64_t period = best->period;
        const std::int64_t cells = (side - best->phase + period - 1) / period;
        const Axis tight = tightCells(p, period, best->phase);
        const std::int64_t from = tight.offset - best->phase, to = from + tight.cell;
        std::uint64_t atEdges = 0, inside = 0;
        for (std::int64_t c = 0; c < cells; ++c) {
            const std::int64_t start = best->phase + c * period;
            if (start + to > side)
                continue;
            atEdges += p.content[std::size_t(start + from)] + p.content[std::size_t(start + to - 1)];
            inside += content[std::size_t(start + to)] - content[std::size_t(start + from)];
        }
        const double edgeShare =
            inside == 0 ? 0 : double(atEdges) * double(to - from) / (2.0 * double(inside));

        // Cells of the whole period with no gap explain floating sprites as well
        // as tighter cells with a gap do, and are simpler. The tighter cells win
        // where whole cells would lose content, and where they leave as wide a
        // margin after the last cell as before the first, as a sheet drawn with
        // margins and gaps has, unless that margin is half the gap, as sprites
        // centred in whole cells also give, and the content does not fill the cells.
        const std::int64_t tightLeftover = side - (tight.offset + tight.count * period - tight.gap);
        const std::int64_t wholeCells = cellsAlong(side, best->phase, 0, period);
        const std::int64_t wholeEnd = best->phase + wholeCells * period;
        const std::uint64_t lost = content[std::size_t(side)] - content[std::size_t(wholeEnd)];
        const bool wholeLoses = lost > 0;
        const bool tightHolds =
            tight.gap > 0 && tight.count >= 2 && tight.count * period - tight.gap + tight.offset <= side;
        const bool centred = looksCentred(tight);
        if (tightHolds &&
            (wholeLoses || (tightLeftover == tight.offset && (!centred || edgeShare >= leastEdgeShare))))
            return std::optional<Axis>(tight);
        // Whole cells may leave a little content past the last one (a
        // credits line under the grid), as the candidates may.
        if (double(lost) > mostLostContent * double(total) || wholeCells < 2)
            return std::optional<Axis>();
        return std::optional<Axis>(Axis{best->phase, period, 0, wholeCells});
    };

    // The chosen cells first, then the next candidates by the same order, of
    // other periods, for a user who asks for another guess.
    std::vector<Axis> ranked;
    if (const std::optional<Axis> chosen = finish(best))
        ranked.push_back(*chosen);
    // Other guesses are blocks of the chosen cells or their parts, not a
    // pixel more or less.
    std::vector<const Candidate*> others;
    for (const Candidate& c : candidates)
        if (c.period != best->period && (c.period % best->period == 0 || best->period % c.period == 0) &&
            c.regular() && c.cut <= mostCutShare && c.filled() >= fullest - fillSlack)
            others.push_back(&c);
    std::sort(others.begin(), others.end(), [](const Candidate* a, const Candidate* b) {
        return std::tuple(a->occupied, -a->spread) > std::tuple(b->occupied, -b->spread);
    });
    for (const Candidate* c : others) {
        if (ranked.size() >= maxGuessesPerAxis)
            break;
        if (const std::optional<Axis> axis = finish(c))
            ranked.push_back(*axis);
    }
    return ranked;
}

// The extent of the content along an axis, [first, last).
std::pair<std::int64_t, std::int64_t> extentOf(const Profile& p)
{
    std::int64_t first = 0, last = p.side();
    while (first < last && p.content[std::size_t(first)] == 0)
        ++first;
    while (last > first && p.content[std::size_t(last - 1)] == 0)
        --last;
    return {first, last};
}

// Cells that touch: the period whose boundaries are seams, where the colours
// change far more than just before and after them. Each boundary's excess is
// weighed against how much such excesses vary anywhere, and the periods
// compared by how unlikely their boundaries' sum is by chance, which favours
// the period with the most seams; of the periods that do well, the smallest,
// so that whole tiles win over blocks of them. The side is a whole number of
// tiles.
// Touching tiles, and the share of their boundaries that stand out at all.
struct Seams {
    Axis axis;
    double score = 0, standing = 0;
    std::int64_t halfTile = 0; // half the period, where its seams stand out only every other time
};

std::optional<Seams> touchingAxis(const Profile& p)
{
    const std::int64_t side = p.side();
    if (side < 3 * smallestTile)
        return std::nullopt;
    // Content inside equal empty margins is one cell with a margin, not
    // tiles, unless the margins are whole empty tiles.
    const auto [first, last] = extentOf(p);
    const bool margined = first > 0 && side - last == first;
    std::vector<double> excess(std::size_t(side), 0);
    double sum = 0, squares = 0;
    for (std::int64_t b = 1; b < side; ++b) {
        const double before = b > 1 ? p.seam[std::size_t(b - 1)] : p.seam[std::size_t(b + 1)];
        const double after = b + 1 < side ? p.seam[std::size_t(b + 1)] : before;
        excess[std::size_t(b)] = double(p.seam[std::size_t(b)]) - (before + after) / 2;
        sum += excess[std::size_t(b)];
        squares += excess[std::size_t(b)] * excess[std::size_t(b)];
    }
    const double mean = sum / double(side - 1);
    const double deviation = std::sqrt(std::max(0.0, squares / double(side - 1) - mean * mean));
    if (deviation <= 0)
        return std::nullopt;
    struct Candidate {
        std::int64_t period;
        double score, standing;
    };
    std::vector<Candidate> candidates;
    std::vector<std::int64_t> parts; // periods whose seams stand out, but only every m-th
    std::vector<double> heights;
    for (std::int64_t period = smallestTile; period <= std::min(side / 3, largestPeriod); ++period) {
        if (side % period != 0 || (margined && first % period != 0))
            continue;
        heights.clear();
        double total = 0;
        std::int64_t standing = 0;
        for (std::int64_t b = period; b < side; b += period) {
            heights.push_back(excess[std::size_t(b)]);
            total += heights.back();
            standing += heights.back() > 0 ? 1 : 0;
        }
        const auto count = std::int64_t(heights.size());
        const double score = total / deviation / std::sqrt(double(count));
        // Every boundary stands out, not only every m-th one: where only
        // those do, the period is a part of a tile.
        bool part = false;
        for (std::int64_t m = 2; m <= 8 && count / m >= 2 && !part; ++m) {
            double every = 0, rest = 0;
            std::int64_t everyCount = 0;
            for (std::int64_t k = 1; k <= count; ++k)
                if (k % m == 0) {
                    every += heights[std::size_t(k - 1)];
                    ++everyCount;
                } else {
                    rest += heights[std::size_t(k - 1)];
                }
            part =
                every > 0 && rest / double(count - everyCount) < leastPartSeam * every / double(everyCount);
        }
        if (score >= leastSeamScore && !part)
            candidates.push_back({period, score, double(standing) / double(count)});
        else if (score >= leastSeamScore)
            parts.push_back(period);
    }
    if (candidates.empty())
        return std::nullopt;
    double best = 0;
    for (const Candidate& c : candidates)
        best = std::max(best, c.score);
    for (const Candidate& c : candidates)
        if (c.score >= nearlyBestSeams * best) {
            const bool halves = std::find(parts.begin(), parts.end(), c.period / 2) != parts.end();
            return Seams{Axis{0, c.period, 0, side / c.period}, c.score, c.standing,
                         halves && c.period % 2 == 0 ? c.period / 2 : 0};
        }
    return std::nullopt;
}

// Tiles told by their recurring outlines, and whether their boundaries run
// through content about as much as lines anywhere do.
struct Outlines {
    Axis axis;
    bool cutsContent = false;
};

// The tiles of a period at which outlines recur: none where the content at
// their boundaries is drawn lines across the whole sheet (a grid drawn in a
// colour of its own recurs too; the lines' colour is tried as empty apart).
std::optional<Outlines> outlinesOf(const Profile& p, std::int64_t period)
{
    const std::int64_t side = p.side();
    std::int64_t boundaries = 0, lines = 0;
    std::uint64_t atBoundaries = 0, total = 0;
    for (std::int64_t x = 0; x < side; ++x)
        total += p.content[std::size_t(x)];
    for (std::int64_t b = 0; b < side; b += period, ++boundaries) {
        lines += std::uint64_t(p.content[std::size_t(b)]) * 10 >= std::uint64_t(p.length) * 9 ? 1 : 0;
        atBoundaries += p.content[std::size_t(b)];
    }
    if (2 * lines > boundaries)
        return std::nullopt;
    // Less than half the content of a line anywhere, or about as much.
    const bool cuts = double(atBoundaries) / double(boundaries) * 2 > double(total) / double(side);
    return Outlines{Axis{0, period, 0, side / period}, cuts};
}

// Tiles whose outlines repeat: the first period, a whole fraction of the
// side (a pixel or two aside), at which the content recurs, the same pixels
// content again a period further along, far more than by chance and far more
// than at a shorter distance before it. Isometric tiles and sprites of one
// outline show it where no line or seam parts them.
std::optional<Outlines> recurringAxis(const Profile& p, std::int64_t longestPeriod)
{
    const std::int64_t side = p.side(), longest = std::min({side / 3, largestPeriod, longestPeriod});
    if (p.tracks.empty() || longest < smallestTile)
        return std::nullopt;
    // The tracks as bits, 64 pixels to a word and a zero word after the
    // last, so that pixels and those `lag` further are compared 64 at once;
    // and the content from each track's start.
    const std::size_t words = std::size_t(side + 63) / 64 + 1;
    std::vector<std::vector<std::uint64_t>> bits, sums;
    for (const std::vector<std::uint8_t>& track : p.tracks) {
        bits.emplace_back(words, 0);
        sums.emplace_back(std::size_t(side) + 1, 0);
        for (std::int64_t x = 0; x < side; ++x) {
            sums.back()[std::size_t(x) + 1] = sums.back()[std::size_t(x)] + track[std::size_t(x)];
            bits.back()[std::size_t(x) / 64] |= std::uint64_t(track[std::size_t(x)]) << (x % 64);
        }
    }
    // Content pixels with content `lag` further along, beyond chance.
    const auto recurrence = [&](std::int64_t lag) {
        const std::size_t shift = std::size_t(lag) / 64, rest = std::size_t(lag) % 64;
        std::uint64_t both = 0, from = 0, to = 0;
        for (std::size_t t = 0; t < bits.size(); ++t) {
            const std::uint64_t* b = bits[t].data();
            for (std::size_t w = 0; w + shift + 1 < words; ++w) {
                const std::uint64_t further =
                    rest == 0 ? b[w + shift] : b[w + shift] >> rest | b[w + shift + 1] << (64 - rest);
                both += std::uint64_t(std::popcount(b[w] & further));
            }
            from += sums[t][std::size_t(side - lag)];
            to += sums[t][std::size_t(side)] - sums[t][std::size_t(lag)];
        }
        if (from == 0)
            return 0.0;
        const double again = double(both) / double(from);
        const double chance = double(to) / double(std::int64_t(bits.size()) * (side - lag));
        return chance >= 1 ? 0.0 : (again - chance) / (1 - chance);
    };
    // Lag by lag, so that the first period found ends the search.
    double lowest = 1, before = 0, now = recurrence(1);
    for (std::int64_t lag = 1; lag <= longest; ++lag) {
        const double after = lag < longest ? recurrence(lag + 1) : now;
        const bool peak = now >= before && now >= after;
        if (lag >= smallestTile && side % lag <= std::max<std::int64_t>(2, lag / 16) &&
            now >= leastRecurrence && now - lowest >= leastRecurrenceRise && peak)
            return outlinesOf(p, lag);
        lowest = std::min(lowest, now);
        before = now;
        now = after;
    }
    return std::nullopt;
}

// Frames that touch and repeat: the smallest period, a whole fraction of
// the side, at which the content's profile correlates with itself after a
// dip (a smooth profile correlates at small lags without repeating).
std::optional<Axis> repeatedContentAxis(const Profile& p)
{
    const std::int64_t side = p.side();
    double mean = 0;
    for (std::uint32_t c : p.content)
        mean += c;
    mean /= double(side);
    double variance = 0;
    for (std::uint32_t c : p.content)
        variance += (c - mean) * (c - mean);
    if (variance <= 0)
        return std::nullopt;
    double lowestSoFar = 1;
    for (std::int64_t lag = 1; lag <= std::min(side / 2, largestPeriod); ++lag) {
        double sum = 0;
        for (std::int64_t x = 0; x + lag < side; ++x)
            sum += (p.content[std::size_t(x)] - mean) * (p.content[std::size_t(x + lag)] - mean);
        const double r = sum / variance * double(side) / double(side - lag);
        if (lag >= smallestCell && side % lag == 0 && r >= leastCorrelation && lowestSoFar <= r - leastDip)
            return Axis{0, lag, 0, side / lag};
        lowestSoFar = std::min(lowestSoFar, r);
    }
    return std::nullopt;
}

} // namespace

// Runs of content separated by empty lines, counting only those of more than
// a hundredth of the content, so that stray pixels do not count.
std::int64_t contentRuns(const Profile& p)
{
    const std::uint64_t total = std::accumulate(p.content.begin(), p.content.end(), std::uint64_t(0));
    std::int64_t runs = 0;
    for (std::size_t i = 0; i < p.content.size();) {
        if (p.content[i] == 0) {
            ++i;
            continue;
        }
        std::uint64_t mass = 0;
        for (; i < p.content.size() && p.content[i] > 0; ++i)
            mass += p.content[i];
        runs += mass * 100 > total;
    }
    return runs;
}

// The cells between the drawn lines of a repeating axis: the places within
// the period where the lines' colour fills most of the line, taken as the
// gap, the cells starting after them.
Axis betweenLines(const Profile& p, const Axis& axis)
{
    const std::int64_t period = axis.cell + axis.gap, side = p.side();
    std::vector<std::uint64_t> folded(std::size_t(period), 0);
    std::vector<std::uint32_t> counted(std::size_t(period), 0);
    for (std::int64_t x = axis.offset; x < side; ++x) {
        folded[std::size_t((x - axis.offset) % period)] += p.line[std::size_t(x)];
        ++counted[std::size_t((x - axis.offset) % period)];
    }
    // The line: the run of places that are mostly line colour, one run only.
    std::int64_t first = -1, last = -1;
    for (std::int64_t i = 0; i < period; ++i) {
        const bool line =
            folded[std::size_t(i)] * 2 > std::uint64_t(counted[std::size_t(i)]) * std::uint64_t(p.length);
        if (!line)
            continue;
        if (first >= 0 && i != last + 1)
            return axis;
        if (first < 0)
            first = i;
        last = i;
    }
    // A line is thin beside the cells; a colour that fills them is no line.
    if (first < 0 || 4 * (last - first + 1) > period)
        return axis;
    const std::int64_t gap = last - first + 1;
    std::int64_t offset = axis.offset + last + 1;
    if (offset >= period)
        offset -= period;
    const std::int64_t count = (side - offset + gap) / period;
    if (count < 2)
        return axis;
    return Axis{offset, period - gap, gap, count};
}

// The ways an axis repeats, the likeliest first: separated cells, seams
// between touching tiles, repeating content.
std::vector<Repeat> repeatingAxes(const Profile& p, bool onBackground)
{
    std::vector<Repeat> found;
    for (const Axis& axis : separatedAxes(p))
        found.push_back({axis, false});
    // Tiles inside blocks that empty lines separate are seen by their seams.
    const auto add = [&](const std::optional<Axis>& axis, bool bySeams, bool strong, std::int64_t halfTile) {
        if (axis && std::none_of(found.begin(), found.end(),
                                 [&](const Repeat& r) { return r.axis.cell == axis->cell; }))
            found.push_back({*axis, bySeams, strong, halfTile});
    };
    const std::optional<Seams> touching = touchingAxis(p);
    const bool strong =
        touching && touching->score >= leastBlockSeamScore && touching->standing >= leastSeamShare;
    // Separated blocks of touching tiles, most of whose boundaries are seams:
    // the tiles are the cells.
    if (touching && !found.empty() && found.front().axis.gap == 0 &&
        found.front().axis.cell % touching->axis.cell == 0 &&
        found.front().axis.cell >= leastTilesInBlock * touching->axis.cell && strong) {
        found.insert(found.begin(), Repeat{touching->axis, true, true, touching->halfTile});
        return found;
    }
    // Where empty lines part cells, outlines matter only inside them, as tiles of a block.
    const std::int64_t longestOutline = found.empty()                 ? largestPeriod
                                        : found.front().axis.gap == 0 ? found.front().axis.cell / 2
                                                                      : 0;
    const std::optional<Outlines> recurring = onBackground ? recurringAxis(p, longestOutline) : std::nullopt;
    const auto addRecurring = [&] {
        if (recurring && std::none_of(found.begin(), found.end(),
                                      [&](const Repeat& r) { return r.axis.cell == recurring->axis.cell; }))
            found.push_back({recurring->axis, false, false, 0, true, recurring->cutsContent});
    };
    if (!found.empty()) {
        // Separated blocks of tiles whose outlines recur inside them: the
        // tiles are the cells.
        if (recurring && found.front().axis.gap == 0 && found.front().axis.cell % recurring->axis.cell == 0 &&
            found.front().axis.cell > recurring->axis.cell) {
            found.insert(found.begin(),
                         Repeat{recurring->axis, false, false, 0, true, recurring->cutsContent});
            return found;
        }
        if (touching)
            add(touching->axis, true, strong, touching->halfTile);
        return found;
    }
    // Where nothing parts the tiles, outlines that recur; seams at a small
    // part of their period are steps inside them (an isometric edge's).
    if (recurring && (!touching || (recurring->axis.cell % touching->axis.cell == 0 &&
                                    recurring->axis.cell >= leastStepsInOutline * touching->axis.cell)))
        addRecurring();
    if (touching) {
        // Weak seams alone come after frames whose content repeats.
        if (found.empty() && touching->score < leastBlockSeamScore)
            add(repeatedContentAxis(p), false, false, 0);
        add(touching->axis, true, strong, touching->halfTile);
    }
    addRecurring();
    if (found.empty())
        add(repeatedContentAxis(p), false, false, 0);
    return found;
}

// An axis along which nothing repeats: one cell of the whole side, or where
// the other axis has a margin and the content has the same margin on both
// sides here, the cell inside those margins.
Axis singleAxis(const Profile& p, const Axis& other)
{
    const auto [first, last] = extentOf(p);
    if (first > 0 && other.gap > 0 && other.offset == first && p.side() - last == first)
        return Axis{first, last - first, 0, 1};
    return Axis{0, p.side(), 0, 1};
}

// `axis`, cells of the whole period, as cells with the margin and gap of
// `other` (its tight cells where the period is the same) where those margins
// and gaps here hold next to no content.
Axis sameSpacing(const Profile& p, const Axis& axis, const Axis& other)
{
    const std::int64_t period = axis.cell, side = p.side();
    if (axis.gap != 0 || axis.count < 2)
        return axis;
    // Of another period, the same margin and gap: lines drawn one way, the
    // room they would take left empty the other way.
    const bool samePeriod = other.cell + other.gap == period;
    if (!samePeriod && other.offset > other.gap)
        return axis;
    const std::int64_t offset = samePeriod ? other.offset : axis.offset + other.offset;
    const Axis tight{offset, period - other.gap, other.gap, (side - offset + other.gap) / period};
    if (tight.count < 2)
        return axis;
    std::uint64_t total = 0, outside = 0;
    for (std::int64_t x = 0; x < side; ++x) {
        total += p.content[std::size_t(x)];
        const std::int64_t within = x - tight.offset;
        const bool inCell = within >= 0 && within / period < tight.count && within % period < tight.cell;
        outside += inCell ? 0 : p.content[std::size_t(x)];
    }
    return outside * 100 <= total * mostSpilledPercent ? tight : axis;
}

} // namespace tessarine::grid_finding
