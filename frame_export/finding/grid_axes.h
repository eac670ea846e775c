#pragma once

#include "frame_export/finding/grid_profiles.h"

#include <cstdint>
#include <vector>

// How one axis of a sheet divides into cells, read from its profile.
namespace tessarine::grid_finding {

// The cells along one axis: the first one's start, their side, the gap and
// how many whole cells there are.
struct Axis {
    std::int64_t offset = 0;
    std::int64_t cell = 0;
    std::int64_t gap = 0;
    std::int64_t count = 1;
    bool repeats() const { return count > 1; }
};

// How an axis repeats, with the kind of evidence found: separated cells,
// seams between touching tiles, or repeating content.
struct Repeat {
    Axis axis;
    bool bySeams = false;
    bool strongSeams = false; // seams at most boundaries, far above chance
    // By seams, half the period where its seams stand out only every other
    // time: the tiles where the other axis has tiles of that side.
    std::int64_t halfTile = 0;
    bool byOutlines = false;  // the content's outlines recur, nothing parting the tiles
    bool cutsContent = false; // by outlines, boundaries that cut through content
};

// The ways an axis repeats, the likeliest first: separated cells (and blocks
// or parts of them), seams between touching tiles, repeating content.
// Outlines that recur are looked for on the sheet's own background only;
// another colour tried as empty (the edge's, a line colour) tells lines and
// gaps, and the outlines of what it leaves are those of the lines.
std::vector<Repeat> repeatingAxes(const Profile& p, bool onBackground);

// The cells between the drawn lines of a repeating axis.
Axis betweenLines(const Profile& p, const Axis& axis);

// An axis along which nothing repeats: one cell of the whole side, or the
// cell inside equal margins where `other` has that margin.
Axis singleAxis(const Profile& p, const Axis& other);

// `axis`, cells of the whole period, as cells with the margin and gap of
// `other` (its tight cells where the period is the same) where those margins
// and gaps here hold next to no content.
Axis sameSpacing(const Profile& p, const Axis& axis, const Axis& other);

// Runs of content separated by empty lines, stray pixels aside.
std::int64_t contentRuns(const Profile& p);

} // namespace tessarine::grid_finding
