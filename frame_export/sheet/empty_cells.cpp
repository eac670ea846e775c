/*
 * Decides which pixels of a sheet count as empty, then tests rectangles, rows and grid cells
 * against that. Pixels are compared by the sheet's keys, not by their raw values. Where keys come
 * from a table, a per-value array says which stored values are empty; otherwise keys are computed
 * from each value, through code built once for each pixel depth. markContent writes the
 * one-byte-a-pixel row marks that MarkRow describes, isEmpty checks a clipped rectangle row by
 * row, and findEmptyCells sets one bit per empty cell. EmptyCellFinder keeps that bit set while
 * the sheet's address, the cell geometry and the colour stay the same.
 */
#include "frame_export/sheet/empty_cells.h"

#include "graphics/pixel_bits.h"

#include <algorithm>
#include <cstring>

namespace tessarine {
namespace {

// None when the keys cannot represent transparency; setEmpty then makes every pixel content.
std::optional<SheetKeys::Key> transparentKey(const SheetKeys& keys)
{
    return keys.canBeTransparent() ? std::optional(keys.transparentKey()) : std::nullopt;
}

std::optional<SheetKeys::Key> defaultEmpty(const Bitmap& sheet, const SheetKeys& keys,
                                           std::optional<Rgb> colour)
{
    if (colour)
        return keys.keyOf(*colour);
    if (keys.hasAlpha())
        return transparentKey(keys);
    // Otherwise the top-left pixel's key is used. A sheet with no pixels has none to read, so key
    // 0 is taken.
    return sheet.isEmpty() ? 0 : keys.at(0, 0);
}

// Whether every pixel of [from, to) has the key `empty`; a whole row is
// tested at a time, without a branch per pixel, so that the compiler can test
// many pixels at once.
template <int bpp>
bool rowHasOnly(const SheetKeys::ValueKeys keys, const std::uint8_t* row, std::int32_t from, std::int32_t to,
                SheetKeys::Key empty)
{
    if constexpr (bpp <= 32) {
        // matching prepares a test for the empty key; missed gives nonzero for a value whose key
        // differs.
        const SheetKeys::ValueKeys::Match isEmpty = keys.matching(empty);
        // Misses are ORed together rather than returned early, which keeps the loop free of
        // branches.
        std::uint32_t missed = 0;
        for (std::int32_t x = from; x < to; ++x) {
            std::uint32_t value;
            if constexpr (bpp == 32)
                std::memcpy(&value, row + 4 * std::size_t(x), 4);
            else
                value = std::uint32_t(loadPixel<bpp>(row, x));
            missed |= isEmpty.missed(value);
        }
        return missed == 0;
    } else {
        // Above 32 bits, each key is XORed with the empty key, and any bit left set marks a pixel
        // that is not empty.
        SheetKeys::Key differs = 0;
        for (std::int32_t x = from; x < to; ++x)
            differs |= keys.of<bpp>(loadPixel<bpp>(row, x)) ^ empty;
        return differs == 0;
    }
}

} // namespace

EmptyCellTest::EmptyCellTest(const Bitmap& sheet, std::optional<Rgb> colour) : m_sheet(sheet), m_keys(sheet)
{
    setEmpty(defaultEmpty(sheet, m_keys, colour));
}

EmptyCellTest EmptyCellTest::transparent(const Bitmap& sheet)
{
    EmptyCellTest test(sheet);
    test.setEmpty(transparentKey(test.m_keys));
    return test;
}

EmptyCellTest EmptyCellTest::colourOf(const Bitmap& sheet, std::int32_t x, std::int32_t y)
{
    EmptyCellTest test(sheet);
    test.setEmpty(test.m_keys.at(x, y));
    return test;
}

EmptyCellTest::EmptyCellTest(const Bitmap& sheet) : m_sheet(sheet), m_keys(sheet) {}

void EmptyCellTest::setEmpty(std::optional<SheetKeys::Key> empty)
{
    // When no key is empty, m_empty is never read, because m_noneEmpty makes every pixel content
    // first.
    m_empty = empty.value_or(0);
    m_noneEmpty = !empty;
    // Only the first 256 stored values get an entry; any entry left over stays false.
    if (m_keys.byTable())
        for (std::size_t v = 0; v < m_keys.table().size() && v < m_emptyEntry.size(); ++v)
            m_emptyEntry[v] = !m_noneEmpty && m_keys.table()[v] == m_empty;
}

bool EmptyCellTest::rowIsEmpty(const std::uint8_t* row, std::int32_t from, std::int32_t to) const
{
    const int bpp = m_sheet.format().bitsPerPixel;
    if (m_noneEmpty)
        return false;
    if (m_keys.byTable()) {
        // 8-bit pixels index the table straight from the byte, ANDed without a branch.
        if (bpp == 8) {
            bool empty = true;
            for (std::int32_t x = from; x < to; ++x)
                empty &= m_emptyEntry[row[x]];
            return empty;
        }
        for (std::int32_t x = from; x < to; ++x)
            if (!m_emptyEntry[std::uint32_t(loadPixel(row, bpp, x))])
                return false;
        return true;
    }
    // withPixelBits turns the runtime depth into a compile-time constant, so rowHasOnly is built
    // for each depth.
    return withPixelBits(bpp, [&](auto bits) {
        return rowHasOnly<decltype(bits)::value>(m_keys.valueKeys(), row, from, to, m_empty);
    });
}

void EmptyCellTest::markContent(std::int32_t y, std::uint8_t* out) const
{
    const std::uint8_t* row = m_sheet.row(y);
    const std::int32_t width = m_sheet.width();
    const int bpp = m_sheet.format().bitsPerPixel;
    if (m_noneEmpty) {
        // No key is empty, so every pixel is content.
        std::fill(out, out + width, std::uint8_t(1));
        return;
    }
    if (m_keys.byTable()) {
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = m_emptyEntry[std::uint32_t(loadPixel(row, bpp, x))] ? 0 : 1;
        return;
    }
    const SheetKeys::ValueKeys keyOf = m_keys.valueKeys();
    const SheetKeys::Key empty = m_empty;
    withPixelBits(bpp, [&](auto bits) {
        constexpr int b = decltype(bits)::value;
        if constexpr (b <= 32) {
            const SheetKeys::ValueKeys::Match isEmpty = keyOf.matching(empty);
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint32_t value;
                if constexpr (b == 32)
                    std::memcpy(&value, row + 4 * std::size_t(x), 4);
                else
                    value = std::uint32_t(loadPixel<b>(row, x));
                out[x] = isEmpty.missed(value) != 0 ? 1 : 0;
            }
        } else {
            for (std::int32_t x = 0; x < width; ++x)
                out[x] = keyOf.of<b>(loadPixel<b>(row, x)) != empty ? 1 : 0;
        }
    });
}

bool EmptyCellTest::isEmpty(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const
{
    // Clipping keeps only the part inside the sheet. For example, x = -3 and width 10 on a sheet 5
    // wide tests columns 0 to 5. A rectangle wholly outside gives an empty range and counts as
    // empty.
    const auto left = std::int32_t(std::clamp<std::int64_t>(x, 0, m_sheet.width()));
    const auto right = std::int32_t(std::clamp<std::int64_t>(x + width, 0, m_sheet.width()));
    const auto top = std::int32_t(std::clamp<std::int64_t>(y, 0, m_sheet.height()));
    const auto bottom = std::int32_t(std::clamp<std::int64_t>(y + height, 0, m_sheet.height()));
    for (std::int32_t row = top; row < bottom; ++row)
        if (!rowIsEmpty(m_sheet.row(row), left, right))
            return false;
    return true;
}

std::vector<std::uint64_t> findEmptyCells(const Bitmap& sheet, const CellGrid& grid,
                                          std::optional<Rgb> colour)
{
    const EmptyCellTest test(sheet, colour);
    // One bit per cell, rounded up to whole 64-bit words: 65 cells take 2 words.
    std::vector<std::uint64_t> empty(std::size_t((grid.cells() + 63) / 64), 0);
    // Rows outside and columns inside walk the sheet's memory top to bottom, whatever the scan
    // order; cellOf still gives each bit its scan-order number.
    for (std::int64_t r = 0; r < grid.rows; ++r)
        for (std::int64_t c = 0; c < grid.columns; ++c) {
            const std::int64_t cell = grid.cellOf(c, r);
            const CellOrigin origin = grid.origin(cell);
            if (test.isEmpty(origin.x, origin.y, grid.cellWidth, grid.cellHeight))
                empty[std::size_t(cell / 64)] |= std::uint64_t(1) << (cell % 64);
        }
    return empty;
}

const std::vector<std::uint64_t>& EmptyCellFinder::find(const Bitmap& sheet, const CellGrid& grid,
                                                        std::optional<Rgb> colour)
{
    const auto sameCells = [](const CellGrid& a, const CellGrid& b) {
        return a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.cellWidth == b.cellWidth &&
               a.cellHeight == b.cellHeight && a.stepX == b.stepX && a.stepY == b.stepY &&
               a.columns == b.columns && a.rows == b.rows && a.order == b.order;
    };
    // Only geometry and order are compared; the grid's numbering flag and skipped cells do not
    // change which cells are empty.
    if (m_sheet != &sheet || !sameCells(m_grid, grid) || m_colour != colour) {
        m_empty = findEmptyCells(sheet, grid, colour);
        m_sheet = &sheet;
        m_grid = grid;
        // Dropping the skipped set keeps the stored grid from sharing ownership of the caller's
        // bit vector.
        m_grid.skipped.reset();
        m_colour = colour;
    }
    // The reference stays valid until a later find reads the sheet again.
    return m_empty;
}

} // namespace tessarine
