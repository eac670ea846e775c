#include "frame_export/sheet/empty_cells.h"

#include "graphics/pixel_bits.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tessarine {
namespace {

// The bits of `mask` holding an 8-bit channel value scaled to their width.
std::uint32_t scaledInto(std::uint32_t mask, std::uint8_t value)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return std::uint32_t((std::uint64_t(value) * max + 127) / 255) << shift;
}

// A whole row is tested at a time, without a branch per pixel, so that the
// compiler can test many pixels at once.
template <int bpp>
bool packedRowMatches(const std::uint8_t* row, std::int32_t from, std::int32_t to, std::uint64_t mask,
                      std::uint64_t target)
{
    if constexpr (bpp == 32) {
        // Whole words, which the compiler tests many at a time.
        const auto mask32 = std::uint32_t(mask), target32 = std::uint32_t(target);
        std::uint32_t differs = 0;
        for (std::int32_t x = from; x < to; ++x) {
            std::uint32_t value;
            std::memcpy(&value, row + 4 * std::size_t(x), 4);
            differs |= (value & mask32) ^ target32;
        }
        return differs == 0;
    }
    std::uint64_t differs = 0;
    for (std::int32_t x = from; x < to; ++x)
        differs |= (loadPixel<bpp>(row, x) & mask) ^ target;
    return differs == 0;
}

Rgb rgbOf(const ColourEntry& entry)
{
    return {entry.red, entry.green, entry.blue};
}

bool isGrey(const Rgb& colour)
{
    return colour.red == colour.green && colour.green == colour.blue;
}

// Whether the sheet has transparent pixels at all: an alpha mask or sample,
// a PNG's tRNS colour, or a colour-table entry of alpha below 255.
bool canBeTransparent(const Bitmap& sheet)
{
    const PixelFormat& format = sheet.format();
    if (format.isIndexed())
        return std::any_of(sheet.colourTable().begin(), sheet.colourTable().end(),
                           [](const ColourEntry& e) { return e.alpha != 255; });
    return format.hasAlpha() || (sheet.pngChunks() && sheet.pngChunks()->transparentColour);
}

} // namespace

EmptyCellTest::EmptyCellTest(const Bitmap& sheet, std::optional<Rgb> colour)
    : EmptyCellTest(sheet,
                    colour                    ? Kind::colour
                    : canBeTransparent(sheet) ? Kind::transparent
                                              : Kind::pixel,
                    colour.value_or(Rgb{}), 0, 0)
{
}

EmptyCellTest EmptyCellTest::transparent(const Bitmap& sheet)
{
    return EmptyCellTest(sheet, Kind::transparent, Rgb{}, 0, 0);
}

EmptyCellTest EmptyCellTest::colourOf(const Bitmap& sheet, std::int32_t x, std::int32_t y)
{
    return EmptyCellTest(sheet, Kind::pixel, Rgb{}, x, y);
}

EmptyCellTest::EmptyCellTest(const Bitmap& sheet, Kind kind, Rgb colour, std::int32_t x, std::int32_t y)
    : m_sheet(sheet)
{
    const PixelFormat& format = sheet.format();
    const std::shared_ptr<const PngChunks>& chunks = sheet.pngChunks();
    const std::optional<std::array<std::uint16_t, 3>> key = chunks ? chunks->transparentColour : std::nullopt;
    const std::uint64_t reference = sheet.isEmpty() ? 0 : sheet.pixel(x, y);
    if (format.isIndexed()) {
        m_byTable = true;
        const std::vector<ColourEntry>& table = sheet.colourTable();
        const Rgb first = reference < table.size() ? rgbOf(table[reference]) : Rgb{};
        for (std::size_t i = 0; i < table.size() && i < m_emptyEntry.size(); ++i)
            m_emptyEntry[i] = kind == Kind::colour        ? rgbOf(table[i]) == colour
                              : kind == Kind::transparent ? table[i].alpha == 0
                                                          : rgbOf(table[i]) == first;
        return;
    }
    if (format.samples == Samples::grey && format.bitDepth() < 8) {
        // Grey values below 8 bits are looked up as indices are.
        m_byTable = true;
        const int max = (1 << format.bitDepth()) - 1;
        for (int v = 0; v <= max; ++v)
            m_emptyEntry[std::size_t(v)] = kind == Kind::colour
                                               ? isGrey(colour) && v == (colour.red * max + 127) / 255
                                           : kind == Kind::transparent ? key && v == (*key)[0]
                                                                       : std::uint64_t(v) == reference;
        return;
    }
    if (!format.isPng()) {
        const std::uint32_t colourMask = format.redMask | format.greenMask | format.blueMask;
        if (kind == Kind::colour) {
            m_mask = colourMask;
            m_target = scaledInto(format.redMask, colour.red) | scaledInto(format.greenMask, colour.green) |
                       scaledInto(format.blueMask, colour.blue);
        } else if (kind == Kind::transparent) {
            m_mask = format.alphaMask;
            m_noneEmpty = format.alphaMask == 0;
        } else {
            m_mask = colourMask;
            m_target = reference & colourMask;
        }
        return;
    }
    const int bpp = format.bitsPerPixel;
    const int depth = format.bitDepth();
    const std::uint64_t all = bpp >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bpp) - 1;
    const std::uint64_t alphaBits =
        format.hasAlpha() ? ((std::uint64_t(1) << depth) - 1) << (bpp - depth) : 0;
    m_mask = all & ~alphaBits;
    if (kind == Kind::colour) {
        const bool grey = format.samples == Samples::grey || format.samples == Samples::greyAlpha;
        m_noneEmpty = grey && !isGrey(colour);
        const int scale = depth == 16 ? 257 : 1; // 8-bit v is v x 257 at 16 bits
        m_target =
            pngPixelValue(format, {std::uint16_t(colour.red * scale), std::uint16_t(colour.green * scale),
                                   std::uint16_t(colour.blue * scale)}) &
            m_mask;
    } else if (kind == Kind::transparent && format.hasAlpha()) {
        m_mask = alphaBits;
    } else if (kind == Kind::transparent) {
        m_noneEmpty = !key;
        m_target = key ? pngPixelValue(format, *key) : 0;
    } else {
        m_target = reference & m_mask;
    }
}

bool EmptyCellTest::rowIsEmpty(const std::uint8_t* row, std::int32_t from, std::int32_t to) const
{
    const int bpp = m_sheet.format().bitsPerPixel;
    if (m_noneEmpty)
        return false;
    if (m_byTable) {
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
    return withPixelBits(bpp, [&](auto bits) {
        return packedRowMatches<decltype(bits)::value>(row, from, to, m_mask, m_target);
    });
}

void EmptyCellTest::markContent(std::int32_t y, std::uint8_t* out) const
{
    const std::uint8_t* row = m_sheet.row(y);
    const std::int32_t width = m_sheet.width();
    const int bpp = m_sheet.format().bitsPerPixel;
    if (m_noneEmpty) {
        std::fill(out, out + width, std::uint8_t(1));
        return;
    }
    if (m_byTable) {
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = m_emptyEntry[std::uint32_t(loadPixel(row, bpp, x))] ? 0 : 1;
        return;
    }
    withPixelBits(bpp, [&](auto bits) {
        constexpr int b = decltype(bits)::value;
        if constexpr (b == 32) {
            const auto mask32 = std::uint32_t(m_mask), target32 = std::uint32_t(m_target);
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint32_t value;
                std::memcpy(&value, row + 4 * std::size_t(x), 4);
                out[x] = (value & mask32) != target32 ? 1 : 0;
            }
        } else {
            for (std::int32_t x = 0; x < width; ++x)
                out[x] = (loadPixel<b>(row, x) & m_mask) != m_target ? 1 : 0;
        }
    });
}

bool EmptyCellTest::isEmpty(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const
{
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
