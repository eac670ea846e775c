/*
 * Decides whether a rectangle of a sheet holds only empty pixels. The constructor settles what
 * empty means once: for indexed formats, a flag per colour-table entry; for packed formats, a mask
 * and a target the masked bits must equal. isEmpty clamps the rectangle to the sheet and hands
 * each row to rowIsEmpty, which picks its loop by bits per pixel.
 */
#include "frame_export/empty_cells.h"

#include <algorithm>
#include <bit>

namespace tessarine {
namespace {

// The bits of `mask` holding an 8-bit channel value scaled to their width.
std::uint32_t scaledInto(std::uint32_t mask, std::uint8_t value)
{
    // A zero mask adds no bits; countr_zero would give 32, and shifting a 32-bit value by 32 is
    // undefined.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    // Rounds to the nearest step, in 64 bits so a wide mask cannot overflow: for a 5-bit mask
    // 0xF800 and value 128, (128*31+127)/255 = 16, then 16 << 11.
    return std::uint32_t((std::uint64_t(value) * max + 127) / 255) << shift;
}

// Bytes are read least significant first; 32 bits and any other depth take four bytes.
inline std::uint32_t packedAt(const std::uint8_t* row, int bpp, std::int32_t x)
{
    switch (bpp) {
    case 16:
        return std::uint32_t(row[2 * x] | (row[2 * x + 1] << 8));
    case 24: {
        const std::uint8_t* p = row + 3 * std::size_t(x);
        return std::uint32_t(p[0] | (p[1] << 8) | (p[2] << 16));
    }
    default: {
        const std::uint8_t* p = row + 4 * std::size_t(x);
        return std::uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (std::uint32_t(p[3]) << 24);
    }
    }
}

template <int bpp>
bool packedRowMatches(const std::uint8_t* row, std::int32_t from, std::int32_t to, std::uint32_t mask,
                      std::uint32_t target)
{
    // Differences are OR-ed over the whole row with no early exit; an empty range (from >= to)
    // matches.
    std::uint32_t differs = 0;
    for (std::int32_t x = from; x < to; ++x)
        differs |= (packedAt(row, bpp, x) & mask) ^ target;
    return differs == 0;
}

std::uint32_t indexAt(const std::uint8_t* row, int bpp, std::int32_t x)
{
    if (bpp == 8)
        return row[x];
    // Pixels under 8 bits are packed from the high bits of each byte: at 4 bits, x = 3 is bit 12,
    // the low nibble of byte 1.
    const std::size_t bit = std::size_t(x) * std::size_t(bpp);
    return (row[bit / 8] >> (8 - bpp - int(bit % 8))) & ((1u << bpp) - 1);
}

} // namespace

EmptyCellTest::EmptyCellTest(const Bitmap& sheet, std::optional<Rgb> colour) : m_sheet(sheet)
{
    const PixelFormat& format = sheet.format();
    if (format.isIndexed()) {
        const std::vector<ColourEntry>& table = sheet.colourTable();
        Rgb empty{};
        if (colour) {
            empty = *colour;
        } else if (!sheet.isEmpty() && indexAt(sheet.row(0), format.bitsPerPixel, 0) < table.size()) {
            const ColourEntry& e = table[indexAt(sheet.row(0), format.bitsPerPixel, 0)];
            empty = {e.red, e.green, e.blue};
        }
        // Every entry of that colour counts as empty, so several entries may.
        for (std::size_t i = 0; i < table.size() && i < m_emptyEntry.size(); ++i)
            m_emptyEntry[i] = Rgb{table[i].red, table[i].green, table[i].blue} == empty;
        return;
    }
    const std::uint32_t colourMask = format.redMask | format.greenMask | format.blueMask;
    if (colour) {
        m_mask = colourMask;
        m_target = scaledInto(format.redMask, colour->red) | scaledInto(format.greenMask, colour->green) |
                   scaledInto(format.blueMask, colour->blue);
    } else if (format.hasAlpha()) {
        m_mask = format.alphaMask;
        m_target = 0;
    } else {
        m_mask = colourMask;
        m_target = sheet.isEmpty() ? 0 : packedAt(sheet.row(0), format.bitsPerPixel, 0) & colourMask;
    }
}

bool EmptyCellTest::rowIsEmpty(const std::uint8_t* row, std::int32_t from, std::int32_t to) const
{
    // A whole row is tested at a time, without a branch per pixel, so that
    // the compiler can test many pixels at once; the cell stops at the first
    // row that is not empty.
    const int bpp = m_sheet.format().bitsPerPixel;
    switch (bpp) {
    case 8: {
        bool empty = true;
        for (std::int32_t x = from; x < to; ++x)
            empty &= m_emptyEntry[row[x]];
        return empty;
    }
    case 16:
        return packedRowMatches<16>(row, from, to, m_mask, m_target);
    case 24:
        return packedRowMatches<24>(row, from, to, m_mask, m_target);
    case 32:
        return packedRowMatches<32>(row, from, to, m_mask, m_target);
    default:
        // Depths under 8 bits stop at the first pixel that is not empty.
        for (std::int32_t x = from; x < to; ++x)
            if (!m_emptyEntry[indexAt(row, bpp, x)])
                return false;
        return true;
    }
}

bool EmptyCellTest::isEmpty(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const
{
    // Clamping lets a rectangle hang over the sheet's edge, and one wholly outside has no rows and
    // is empty; x = -5 with width 10 tests columns 0 to 4.
    const auto left = std::int32_t(std::clamp<std::int64_t>(x, 0, m_sheet.width()));
    const auto right = std::int32_t(std::clamp<std::int64_t>(x + width, 0, m_sheet.width()));
    const auto top = std::int32_t(std::clamp<std::int64_t>(y, 0, m_sheet.height()));
    const auto bottom = std::int32_t(std::clamp<std::int64_t>(y + height, 0, m_sheet.height()));
    for (std::int32_t row = top; row < bottom; ++row)
        if (!rowIsEmpty(m_sheet.row(row), left, right))
            return false;
    return true;
}

} // namespace tessarine
