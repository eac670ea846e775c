#pragma once

#include "frame_export/sheet/sheet_keys.h"
#include "graphics/bitmap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// What finding the grid reads off a sheet: per column and per row, where
// content lies, where a boundary would cut through it and where neighbouring
// pixels differ, for the backgrounds a sheet can have.
namespace tessarine::grid_finding {

// Drawn grid lines of one colour are at least this many each way.
constexpr std::uint64_t leastGridLines = 2;
// Lines of pixels kept each way for where the sprites' outlines lie.
constexpr std::size_t tracksEachWay = 64;

// What the pixels say about one axis, a value per column (or row) across
// the other axis: content pixels, pixels whose neighbour before them is
// content too (so that a cell boundary there would cut), and how far the
// colours differ from that neighbour's.
struct Profile {
    std::vector<std::uint32_t> content;
    std::vector<std::uint32_t> cut;  // [b]: between b - 1 and b
    std::vector<std::uint32_t> line; // pixels of the grid lines' colour, where lines count as empty
    std::vector<std::uint32_t> seam; // [b]: between b - 1 and b
    // A few lines of pixels along this axis, spread across the other, with
    // 1 where a pixel is content: where the sprites' outlines lie.
    std::vector<std::vector<std::uint8_t>> tracks;
    std::int64_t length = 0; // pixels across the other axis

    std::int64_t side() const { return std::int64_t(content.size()); }
};

// The colours that count as empty: a background and, where the sheet has
// them, the colour of drawn grid lines.
struct Empties {
    std::array<SheetKeys::Key, 2> keys{};
    int count = 0;
    bool operator()(SheetKeys::Key key) const { return key == keys[0] || (count > 1 && key == keys[1]); }
    bool operator==(const Empties& other) const
    {
        return count == other.count && keys[0] == other.keys[0] && (count < 2 || keys[1] == other.keys[1]);
    }
};

// Where content lies across the rows and down the columns for one set of
// empty colours, gathered a row at a time.
struct ProfilePair {
    Profile columns, rows;
    std::vector<std::uint32_t> filled, filledAbove;
    std::uint64_t empty = 0; // pixels of the background

    std::size_t trackRowStep = 0, trackColumnStep = 0; // 0: no tracks kept

    // With `withTracks`, the profiles keep their tracks too.
    ProfilePair(std::size_t width, std::size_t height, bool withTracks)
        : filled(width, 0), filledAbove(width, 0)
    {
        if (withTracks) {
            trackRowStep = std::max<std::size_t>(1, height / tracksEachWay);
            trackColumnStep = std::max<std::size_t>(1, width / tracksEachWay);
            rows.tracks.assign((width + trackColumnStep - 1) / trackColumnStep,
                               std::vector<std::uint8_t>(height, 0));
        }
        columns.content.assign(width, 0);
        columns.cut.assign(width, 0);
        columns.line.assign(width, 0);
        columns.length = std::int64_t(height);
        rows.content.assign(height, 0);
        rows.cut.assign(height, 0);
        rows.line.assign(height, 0);
        rows.length = std::int64_t(width);
    }
    // Adds row y: its pixels' keys, and the colours that count as empty.
    void add(std::size_t y, const SheetKeys::Key* keys, const Empties& empty);
};

// What one look over the sheet finds: the seams of both axes, the
// candidates for its background, and the profiles of the first two (the
// transparent pixels and the colour most of the edge holds).
struct Survey {
    std::vector<std::uint32_t> columnSeam, rowSeam;
    // [b]: line b repeats line b - 1 pixel for pixel (edges extruded into a padding).
    std::vector<std::uint8_t> columnRepeats, rowRepeats;
    std::vector<Empties> candidates;
    std::vector<std::pair<Empties, ProfilePair>> profiled;
    // The profiles kept for these empty colours, or none: every sheet's
    // first candidate for its background has them.
    const ProfilePair* profileOf(const Empties& empty) const;
};

Survey survey(const Bitmap& sheet, const SheetKeys& keys);

// The content profiles of both axes for the colours in `empty`, without
// tracks: those are the sheet's own background's, which the survey keeps.
void profile(const Bitmap& sheet, const SheetKeys& keys, const Empties& empty, Profile& columns,
             Profile& rows);

// Sums of a profile from its start, so that any stretch's sum is one subtraction.
std::vector<std::uint64_t> prefixSums(const std::vector<std::uint32_t>& values);

} // namespace tessarine::grid_finding
