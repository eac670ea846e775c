#include "frame_export/finding/grid_profiles.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

namespace tessarine::grid_finding {
namespace {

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

// Pixels summed into a seam at least, where the sheet has them, in runs
// of this many neighbours that the compiler sums many at once.
constexpr std::size_t seamSamples = 512;
constexpr std::size_t seamRun = 16;

// How far apart two samples are.
inline std::uint8_t apart(std::uint8_t a, std::uint8_t b)
{
    return std::uint8_t(a > b ? a - b : b - a);
}

// The colour of a line, from three of its pixels spread along it: the one two
// of them share, so that a break or a speck where the line is looked at does
// not name its colour.
std::optional<SheetKeys::Key> twoOfThree(SheetKeys::Key a, SheetKeys::Key b, SheetKeys::Key c)
{
    if (a == b || a == c)
        return a;
    if (b == c)
        return b;
    return std::nullopt;
}

} // namespace

Survey survey(const Bitmap& sheet, const SheetKeys& keys)
{
    const auto width = std::size_t(sheet.width()), height = std::size_t(sheet.height());
    Survey s;
    s.columnSeam.assign(width, 0);
    s.rowSeam.assign(height, 0);
    std::vector<std::uint32_t> sameDown(width, 0), sameAcross(width, 0), sampleSeams(4 * width, 0);
    s.rowRepeats.assign(height, 0);
    // Rows at a quarter, a half and three quarters of the height, for the colour of a column.
    std::array<std::vector<SheetKeys::Key>, 3> quarterRows;
    std::unordered_map<SheetKeys::Key, std::uint64_t> sampled, lines, columnLines;
    std::vector<SheetKeys::Key> row(width), above(width), tone(width), toneAbove(width);
    const SheetKeys::Key edgeColour = edgeOf(sheet, keys).commonest;
    ProfilePair clear(width, height, true), edged(width, height, true);
    const Empties clearEmpty{{keys.transparentKey(), 0}, 1}, edgeEmpty{{edgeColour, 0}, 1};
    const bool mayBeClear = keys.canBeTransparent() && keys.transparentKey() != edgeColour;
    const std::size_t seamRowStep = std::max<std::size_t>(1, height / seamSamples),
                      seamColumnStep = std::max<std::size_t>(1, width / seamSamples);
    for (std::size_t y = 0; y < height; ++y) {
        keys.read(std::int32_t(y), row.data());
        // Tones where the seams are sampled: the whole of a sampled row, the
        // runs of sampled columns of every row.
        if (y % seamRowStep == 0)
            keys.readTones(std::int32_t(y), tone.data());
        else
            for (std::size_t from = 0; from < width; from += seamColumnStep * seamRun)
                keys.readTones(std::int32_t(y), tone.data(), std::int32_t(from),
                               std::int32_t(std::min(width, from + seamRun)));
        // Plain loops over local pointers, which the compiler runs many pixels at once.
        const SheetKeys::Key* here = row.data();
        const SheetKeys::Key* up = above.data();
        const auto* toneHere = reinterpret_cast<const std::uint8_t*>(tone.data());
        const auto* toneUp = reinterpret_cast<const std::uint8_t*>(toneAbove.data());
        std::uint32_t* seams = sampleSeams.data();
        std::uint32_t* same = sameDown.data();
        std::uint32_t* sameBefore = sameAcross.data();
        std::uint32_t changesAcross = 0;
        for (std::size_t x = 1; x < width; ++x) {
            const std::uint32_t repeated = here[x] == here[x - 1] ? 1 : 0;
            sameBefore[x] += repeated;
            changesAcross += 1 - repeated;
        }
        // Sample by sample, how far each pixel's colour lies from its
        // neighbour's: the four samples of a pixel are summed once, at the
        // end. A seam is a sum over the other axis, and a few hundred pixels
        // of it, evenly spread, tell it as well as all of them.
        if (y % seamRowStep == 0)
            for (std::size_t i = 4; i < 4 * width; ++i)
                seams[i] += apart(toneHere[i], toneHere[i - 4]);
        if (y > 0) {
            std::uint32_t changesDown = 0, repeatedDown = 0;
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint32_t repeated = here[x] == up[x] ? 1 : 0;
                same[x] += repeated;
                repeatedDown += repeated;
            }
            s.rowRepeats[y] = repeatedDown == width ? 1 : 0;
            for (std::size_t from = 0; from < 4 * width; from += 4 * seamColumnStep * seamRun) {
                const std::size_t to = std::min(4 * width, from + 4 * seamRun);
                for (std::size_t i = from; i < to; ++i)
                    changesDown += apart(toneHere[i], toneUp[i]);
            }
            s.rowSeam[y] = changesDown;
        }
        edged.add(y, row.data(), edgeEmpty);
        if (mayBeClear)
            clear.add(y, row.data(), clearEmpty);
        // Every eighth pixel of every eighth row for the commonest colour.
        if (y % 8 == 0)
            for (std::size_t x = 0; x < width; x += 8)
                ++sampled[row[x]];
        for (std::size_t q = 0; q < 3; ++q)
            if (y == height * (q + 1) / 4)
                quarterRows[q] = row;
        // A row of one colour (a few breaks aside) is a line, of whatever colour.
        if (width > 1 && (width - 1 - changesAcross) * 10 >= (width - 1) * 9)
            if (const std::optional<SheetKeys::Key> colour =
                    twoOfThree(row[width / 4], row[width / 2], row[width * 3 / 4]))
                ++lines[*colour];
        std::swap(row, above);
        std::swap(tone, toneAbove);
    }
    for (std::size_t x = 0; x < width; ++x)
        s.columnSeam[x] =
            sampleSeams[4 * x] + sampleSeams[4 * x + 1] + sampleSeams[4 * x + 2] + sampleSeams[4 * x + 3];
    s.columnRepeats.assign(width, 0);
    for (std::size_t x = 1; x < width; ++x)
        s.columnRepeats[x] = sameAcross[x] == height ? 1 : 0;
    if (height > 1)
        for (std::size_t x = 0; x < width; ++x)
            if (sameDown[x] * 10 >= (height - 1) * 9)
                if (const std::optional<SheetKeys::Key> colour =
                        twoOfThree(quarterRows[0][x], quarterRows[1][x], quarterRows[2][x]))
                    ++columnLines[*colour];

    const auto add = [&](Empties e) {
        if (std::find(s.candidates.begin(), s.candidates.end(), e) == s.candidates.end())
            s.candidates.push_back(e);
    };
    const bool transparent = mayBeClear ? clear.empty > 0 : keys.canBeTransparent() && edged.empty > 0;
    const SheetKeys::Key background = transparent ? keys.transparentKey() : edgeColour;
    add({{background, 0}, 1});
    if (transparent)
        add({{edgeColour, 0}, 1});
    if (mayBeClear && transparent)
        s.profiled.emplace_back(clearEmpty, std::move(clear));
    s.profiled.emplace_back(edgeEmpty, std::move(edged));
    // Lines of a colour of their own, drawn between the cells: a grid has
    // several of them (a ground line under one row of sprites is no grid),
    // and the colour is mostly in them.
    for (const auto& entry : columnLines)
        lines.try_emplace(entry.first, 0); // every colour that makes a line, either way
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
    add({{commonest(sampled), 0}, 1});
    return s;
}

const ProfilePair* Survey::profileOf(const Empties& empty) const
{
    const auto known = std::find_if(profiled.begin(), profiled.end(),
                                    [&](const auto& entry) { return entry.first == empty; });
    return known == profiled.end() ? nullptr : &known->second;
}

void ProfilePair::add(std::size_t y, const SheetKeys::Key* keys, const Empties& emptyColours)
{
    const std::size_t width = filled.size();
    std::uint32_t* now = filled.data();
    const std::uint32_t* before = filledAbove.data();
    std::uint32_t* content = columns.content.data();
    std::uint32_t* cuts = columns.cut.data();
    std::uint32_t inRow = 0, cutDown = 0;
    if (emptyColours.count == 1) {
        // One plain loop over local pointers for the usual single background,
        // which the compiler runs many pixels at once.
        const SheetKeys::Key background = emptyColours.keys[0];
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t f = keys[x] != background ? 1 : 0;
            now[x] = f;
            inRow += f;
            cutDown += f & before[x];
            content[x] += f;
        }
    } else {
        std::uint32_t inLine = 0;
        for (std::size_t x = 0; x < width; ++x) {
            now[x] = emptyColours(keys[x]) ? 0 : 1;
            const std::uint32_t line = keys[x] == emptyColours.keys[1] ? 1 : 0;
            columns.line[x] += line;
            inLine += line;
        }
        rows.line[y] = inLine;
        for (std::size_t x = 0; x < width; ++x) {
            inRow += now[x];
            cutDown += now[x] & before[x];
            content[x] += now[x];
        }
    }
    for (std::size_t x = 1; x < width; ++x)
        cuts[x] += now[x] & now[x - 1];
    if (trackRowStep != 0 && y % trackRowStep == 0)
        columns.tracks.emplace_back(now, now + width);
    for (std::size_t t = 0; t < rows.tracks.size(); ++t)
        rows.tracks[t][y] = std::uint8_t(now[t * trackColumnStep]);
    rows.content[y] = inRow;
    rows.cut[y] = y > 0 ? cutDown : 0;
    empty += width - inRow;
    std::swap(filled, filledAbove);
}

void profile(const Bitmap& sheet, const SheetKeys& keys, const Empties& empty, Profile& columns,
             Profile& rows)
{
    const auto width = std::size_t(sheet.width()), height = std::size_t(sheet.height());
    ProfilePair pair(width, height, false);
    std::vector<SheetKeys::Key> row(width);
    for (std::size_t y = 0; y < height; ++y) {
        keys.read(std::int32_t(y), row.data());
        pair.add(y, row.data(), empty);
    }
    columns = std::move(pair.columns);
    rows = std::move(pair.rows);
}

// Sums of a profile from its start, so that any stretch's sum is one subtraction.
std::vector<std::uint64_t> prefixSums(const std::vector<std::uint32_t>& values)
{
    std::vector<std::uint64_t> sums(values.size() + 1, 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        sums[i + 1] = sums[i] + values[i];
    return sums;
}

} // namespace tessarine::grid_finding
