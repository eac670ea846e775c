/*
 * Reads a sheet's colour keys to propose what counts as empty, and to build the per-column and
 * per-row counts that grid finding works from. survey makes one pass over the rows. It records
 * where neighbouring pixels change, finds the border's commonest colour, profiles the sheet
 * against that colour and against the transparent key, and collects candidate Empties without
 * repeats: the background, the edge colour, a background-plus-line-colour pair when grid lines
 * turn up, and the commonest sampled colour. profile then counts, for one chosen Empties, the
 * content, the content that continues across each boundary, and the line-colour pixels. prefixSums
 * turns such counts into running totals.
 */
#include "frame_export/grid_profiles.h"

#include <algorithm>
#include <unordered_map>

namespace tessarine::grid_finding {
namespace {

// Picks the key with the highest count, and ties go to the smaller key, so the answer does not
// depend on the unordered map's iteration order.
template <class Map> typename Map::key_type commonest(const Map& counts)
{
    typename Map::key_type best = 0;
    std::uint64_t bestCount = 0;
    for (const auto& [key, count] : counts)
        if (count > bestCount || (count == bestCount && key < best)) {
            best = key;
            bestCount = count;
        }
    return best;
}

} // namespace

Survey survey(const Bitmap& sheet, const SheetKeys& keys)
{
    const auto width = std::size_t(sheet.width()), height = std::size_t(sheet.height());
    Survey s;
    s.columnSeam.assign(width, 0);
    s.rowSeam.assign(height, 0);
    // sameDown[x] counts the vertically neighbouring pairs in column x that are equal; with
    // middleOfColumns it tells which columns are lines.
    std::vector<std::uint32_t> sameDown(width, 0);
    std::vector<SheetKeys::Key> middleOfColumns(width);
    std::unordered_map<SheetKeys::Key, std::uint64_t> edge, sampled, lines, columnLines;
    std::vector<SheetKeys::Key> row(width), above(width);
    // The outermost rows and columns, each pixel once, before the look.
    for (const std::size_t y : {std::size_t(0), height - 1}) {
        keys.read(std::int32_t(y), row.data());
        for (std::size_t x = 0; x < width; ++x)
            ++edge[row[x]];
        // A sheet one row high has the same top and bottom row, so the break counts it only once.
        if (height == 1)
            break;
    }
    // The left and right columns without their corners, which the rows above already counted; a
    // sheet one pixel wide has only one column.
    for (std::size_t y = 1; y + 1 < height; ++y) {
        ++edge[keys.at(0, std::int32_t(y))];
        if (width > 1)
            ++edge[keys.at(std::int32_t(width - 1), std::int32_t(y))];
    }
    const SheetKeys::Key edgeColour = commonest(edge);
    ProfilePair clear(width, height), edged(width, height);
    // The transparent key is tried as a background of its own only where it differs from the
    // border's colour; otherwise the edged profile already covers it.
    const bool mayBeClear = keys.canBeTransparent() && keys.transparentKey() != edgeColour;
    // above holds the previous row because the two buffers are swapped at the end of each pass;
    // row 0 has nothing above it, so rowSeam[0] stays 0.
    for (std::size_t y = 0; y < height; ++y) {
        keys.read(std::int32_t(y), row.data());
        // Plain loops over local pointers, which the compiler runs many pixels at once.
        const SheetKeys::Key* here = row.data();
        const SheetKeys::Key* up = above.data();
        std::uint32_t* seams = s.columnSeam.data();
        std::uint32_t* same = sameDown.data();
        std::uint32_t changesAcross = 0, changesDown = 0;
        for (std::size_t x = 1; x < width; ++x) {
            const std::uint32_t differs = here[x] != here[x - 1] ? 1 : 0;
            changesAcross += differs;
            // columnSeam[x] counts the rows in which pixel x differs from pixel x - 1, so column 0
            // stays 0.
            seams[x] += differs;
        }
        if (y > 0) {
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint32_t differs = here[x] != up[x] ? 1 : 0;
                changesDown += differs;
                same[x] += 1 - differs;
            }
            s.rowSeam[y] = changesDown;
        }
        edged.add(y, row.data(), edgeColour);
        if (mayBeClear)
            clear.add(y, row.data(), keys.transparentKey());
        // Every eighth pixel of every eighth row for the commonest colour.
        if (y % 8 == 0)
            for (std::size_t x = 0; x < width; x += 8)
                ++sampled[row[x]];
        // Copied before the swap below, so it holds this row's own keys.
        if (y == height / 2)
            middleOfColumns = row;
        // A row of one colour (a few breaks aside) is a line, of whatever colour.
        if (width > 1 && (width - 1 - changesAcross) * 10 >= (width - 1) * 9)
            ++lines[row[width / 2]];
        std::swap(row, above);
    }
    // Both line tests let a tenth of the neighbouring pairs differ: a row 101 pixels wide has 100
    // pairs and is still a line with up to 10 changes. A column needs the same share of equal
    // pairs down its height, and it is keyed by its colour in the middle row.
    if (height > 1)
        for (std::size_t x = 0; x < width; ++x)
            if (sameDown[x] * 10 >= (height - 1) * 9)
                ++columnLines[middleOfColumns[x]];

    const auto add = [&](Empties e) {
        if (std::find(s.candidates.begin(), s.candidates.end(), e) == s.candidates.end())
            s.candidates.push_back(e);
    };
    // When mayBeClear is false, the transparent key either equals the edge colour or cannot occur,
    // so the edged profile decides.
    const bool transparent = mayBeClear ? clear.empty > 0 : keys.canBeTransparent() && edged.empty > 0;
    const SheetKeys::Key background = transparent ? keys.transparentKey() : edgeColour;
    // add drops repeats, so when the background is the edge colour it is listed only once.
    add({{background, 0}, 1});
    if (transparent)
        add({{edgeColour, 0}, 1});
    if (mayBeClear && transparent)
        s.profiled.emplace_back(Empties{{keys.transparentKey(), 0}, 1}, std::move(clear));
    s.profiled.emplace_back(Empties{{edgeColour, 0}, 1}, std::move(edged));
    // Lines of a colour of their own, drawn between the cells: a grid has
    // several of them (a ground line under one row of sprites is no grid),
    // and the colour is mostly in them.
    for (const auto& entry : columnLines)
        lines.try_emplace(entry.first, 0); // every colour that makes a line, either way
    // A colour stays only if it is not the background, makes at least leastGridLines lines in one
    // direction, and has at least half its pixels in lines. sampled sees one pixel in 64, so 64
    // times its count estimates the total. Three row lines across 100 pixels and two column lines
    // down 50 give 400; with 10 samples the total is 640, and 800 >= 640 keeps it.
    std::erase_if(lines, [&](const auto& entry) {
        const auto down = columnLines.find(entry.first);
        const std::uint64_t across = entry.second, downward = down == columnLines.end() ? 0 : down->second;
        const std::uint64_t inLines = across * width + downward * height;
        const auto sample = sampled.find(entry.first);
        const std::uint64_t everywhere = sample == sampled.end() ? 0 : sample->second * 64;
        return entry.first == background || std::max(across, downward) < leastGridLines ||
               2 * inLines < everywhere;
    });
    if (!lines.empty())
        add({{background, commonest(lines)}, 2});
    // The commonest sampled colour comes last, and add skips it where it matches a candidate
    // already listed.
    add({{commonest(sampled), 0}, 1});
    return s;
}

void profile(const Bitmap& sheet, const SheetKeys& keys, const Empties& empty, Profile& columns,
             Profile& rows)
{
    const auto width = std::size_t(sheet.width()), height = std::size_t(sheet.height());
    columns.content.assign(width, 0);
    columns.cut.assign(width, 0);
    columns.line.assign(width, 0);
    columns.length = std::int64_t(height);
    rows.content.assign(height, 0);
    rows.cut.assign(height, 0);
    rows.line.assign(height, 0);
    rows.length = std::int64_t(width);
    // Only an Empties with two keys names a line colour, in keys[1]; those pixels are counted in
    // line whether or not they count as content.
    const bool lines = empty.count > 1;
    std::vector<SheetKeys::Key> row(width);
    std::vector<std::uint8_t> filled(width), filledAbove(width, 0);
    for (std::size_t y = 0; y < height; ++y) {
        keys.read(std::int32_t(y), row.data());
        std::uint32_t content = 0, cut = 0, line = 0;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t f = empty(row[x]) ? 0 : 1;
            if (lines && row[x] == empty.keys[1]) {
                ++columns.line[x];
                ++line;
            }
            filled[x] = f;
            content += f;
            columns.content[x] += f;
            // cut counts the content pixels that have content directly above them (rows) or
            // directly to their left (columns), that is, content crossing that boundary;
            // filledAbove starts at zero, so row 0 gets none.
            cut += f & filledAbove[x];
            if (x > 0)
                columns.cut[x] += f & filled[x - 1];
        }
        rows.content[y] = content;
        rows.cut[y] = y > 0 ? cut : 0;
        rows.line[y] = line;
        std::swap(filled, filledAbove);
    }
}

// Sums of a profile from its start, so that any stretch's sum is one subtraction.
std::vector<std::uint64_t> prefixSums(const std::vector<std::uint32_t>& values)
{
    // sums has one more entry than values: sums[i] totals values[0..i), so the stretch [a, b) sums
    // to sums[b] - sums[a]. 64 bits hold totals that 32 could not.
    std::vector<std::uint64_t> sums(values.size() + 1, 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        sums[i + 1] = sums[i] + values[i];
    return sums;
}

} // namespace tessarine::grid_finding
