#include "frame_export/sheet/sheet_keys.h"

#include "graphics/pixel_bits.h"

#include <cstring>
#include <unordered_map>

namespace tessarine {
namespace {

std::uint32_t packedTone(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    return alpha == 0 ? 0
                      : std::uint32_t(red) | std::uint32_t(green) << 8 | std::uint32_t(blue) << 16 |
                            std::uint32_t(alpha) << 24;
}

// Whether a mask is no channel or a whole byte of the word.
bool isByteMask(std::uint32_t mask)
{
    return mask == 0 || mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
}

// A channel's bits of `value`, scaled to 8 bits.
std::uint8_t channel(std::uint64_t value, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const std::uint32_t top = mask >> shift;
    return std::uint8_t(((std::uint32_t(value) & mask) >> shift) * 255 / top);
}

} // namespace

SheetKeys::SheetKeys(const Bitmap& sheet) : m_sheet(sheet)
{
    const PixelFormat& f = sheet.format();
    if (f.isIndexed()) {
        const std::vector<ColourEntry>& table = sheet.colourTable();
        m_byIndex.resize(std::size_t(1) << f.bitsPerPixel);
        for (std::size_t i = 0; i < m_byIndex.size(); ++i) {
            m_byIndex[i] = Key(i);
            if (i >= table.size())
                continue;
            const bool clear = f.isPng() && table[i].alpha == 0;
            for (std::size_t j = 0; j < i; ++j) {
                const bool jClear = f.isPng() && table[j].alpha == 0;
                if ((clear && jClear) || (!clear && !jClear && table[j] == table[i])) {
                    m_byIndex[i] = m_byIndex[j];
                    break;
                }
            }
            if (clear && !m_canBeTransparent) {
                m_canBeTransparent = true;
                m_transparent = m_byIndex[i];
            }
        }
        m_keysAreTones = false;
        m_toneByKey.assign(m_byIndex.size(), 0);
        for (std::size_t i = 0; i < table.size() && i < m_byIndex.size(); ++i)
            m_toneByKey[i] = packedTone(table[i].red, table[i].green, table[i].blue,
                                        f.isPng() ? table[i].alpha : std::uint8_t(255));
        return;
    }
    if (!f.isPng()) {
        m_mask = f.redMask | f.greenMask | f.blueMask | f.alphaMask;
        m_alphaMask = f.alphaMask;
        m_canBeTransparent = f.alphaMask != 0;
        m_keysAreTones = isByteMask(f.redMask) && isByteMask(f.greenMask) && isByteMask(f.blueMask) &&
                         isByteMask(f.alphaMask);
        if (!m_keysAreTones && f.bitsPerPixel <= 16) {
            m_toneByKey.resize(std::size_t(1) << f.bitsPerPixel);
            for (std::size_t v = 0; v < m_toneByKey.size(); ++v)
                m_toneByKey[v] = toneOf(Key(v));
        }
        return;
    }
    if (f.bitsPerPixel < 8) { // grey below 8 bits: spread to 8
        m_keysAreTones = false;
        m_toneByKey.resize(std::size_t(1) << f.bitsPerPixel);
        for (std::size_t v = 0; v < m_toneByKey.size(); ++v) {
            const auto grey = std::uint8_t(v * 255 / (m_toneByKey.size() - 1));
            m_toneByKey[v] = packedTone(grey, grey, grey, 255);
        }
    }
    const int bpp = f.bitsPerPixel, depth = f.bitDepth();
    if (f.hasAlpha()) {
        m_alphaMask = ((std::uint64_t(1) << depth) - 1) << (bpp - depth);
        m_canBeTransparent = true;
        return;
    }
    if (const auto& chunks = sheet.pngChunks(); chunks && chunks->transparentColour) {
        m_canBeTransparent = true;
        m_transparent = narrowed(pngPixelValue(f, *chunks->transparentColour), f.bitsPerPixel);
    }
}

SheetKeys::Key SheetKeys::narrowed(std::uint64_t value, int bitsPerPixel)
{
    if (bitsPerPixel <= 32)
        return Key(value);
    // 16-bit samples, big-endian in the file: a sample's high byte comes first.
    Key key = 0;
    for (int i = 0; i < bitsPerPixel / 16; ++i)
        key |= Key((value >> (16 * i)) & 0xFF) << (8 * i);
    return key;
}

std::uint32_t SheetKeys::toneOf(Key key) const
{
    const PixelFormat& f = m_sheet.format();
    if (m_alphaMask != 0 && (key & m_alphaMask) == 0)
        return 0;
    return packedTone(channel(key, f.redMask), channel(key, f.greenMask), channel(key, f.blueMask),
                      f.alphaMask != 0 ? channel(key, f.alphaMask) : std::uint8_t(255));
}

void SheetKeys::toTones(Key* out) const
{
    if (m_keysAreTones)
        return;
    const std::int32_t width = m_sheet.width();
    if (!m_toneByKey.empty()) {
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = m_toneByKey[out[x]];
        return;
    }
    for (std::int32_t x = 0; x < width; ++x)
        out[x] = toneOf(out[x]);
}

SheetKeys::Key SheetKeys::at(std::int32_t x, std::int32_t y) const
{
    const std::uint64_t v = loadPixel(m_sheet.row(y), m_sheet.format().bitsPerPixel, x);
    if (!m_byIndex.empty())
        return m_byIndex[std::size_t(v)];
    if (m_sheet.format().bitsPerPixel < 8)
        return Key(v);
    const std::uint64_t masked = v & m_mask;
    return m_alphaMask != 0 && (masked & m_alphaMask) == 0 ? 0
                                                           : narrowed(masked, m_sheet.format().bitsPerPixel);
}

void SheetKeys::read(std::int32_t y, Key* out) const
{
    const std::uint8_t* row = m_sheet.row(y);
    const std::int32_t width = m_sheet.width();
    const int bpp = m_sheet.format().bitsPerPixel;
    if (!m_byIndex.empty()) {
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = m_byIndex[std::size_t(loadPixel(row, bpp, x))];
        return;
    }
    if (bpp < 8) { // grey below 8 bits
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = Key(loadPixel(row, bpp, x));
        return;
    }
    if (bpp == 32) {
        // The commonest layout, a word at a time, which the compiler runs many pixels at once.
        const auto mask = std::uint32_t(m_mask), alpha = std::uint32_t(m_alphaMask);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, row + 4 * std::size_t(x), 4);
            v &= mask;
            out[x] = alpha != 0 && (v & alpha) == 0 ? 0 : v;
        }
        return;
    }
    withPixelBits(bpp, [&](auto bits) {
        constexpr int b = decltype(bits)::value;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint64_t v = loadPixel<b>(row, x) & m_mask;
            // Every pixel of alpha 0 is the same key, whatever its colour bits.
            out[x] = m_alphaMask != 0 && (v & m_alphaMask) == 0 ? 0 : narrowed(v, b);
        }
    });
}

SheetEdge edgeOf(const Bitmap& sheet, const SheetKeys& keys)
{
    SheetEdge edge;
    // A key's count and where it came first, in the order the edge is walked.
    std::unordered_map<SheetKeys::Key, std::pair<std::uint64_t, std::pair<std::int32_t, std::int32_t>>> seen;
    const auto visit = [&](std::int32_t x, std::int32_t y) {
        const SheetKeys::Key key = keys.at(x, y);
        ++seen.try_emplace(key, 0, std::pair(x, y)).first->second.first;
        ++edge.pixels;
        edge.transparent += keys.canBeTransparent() && key == keys.transparentKey() ? 1 : 0;
    };
    const std::int32_t width = sheet.width(), height = sheet.height();
    for (std::int32_t x = 0; x < width; ++x) {
        visit(x, 0);
        if (height > 1)
            visit(x, height - 1);
    }
    for (std::int32_t y = 1; y + 1 < height; ++y) {
        visit(0, y);
        if (width > 1)
            visit(width - 1, y);
    }
    std::uint64_t most = 0, mostOfAColour = 0;
    for (const auto& [key, entry] : seen) {
        if (entry.first > most || (entry.first == most && key < edge.commonest)) {
            most = entry.first;
            edge.commonest = key;
            edge.x = entry.second.first;
            edge.y = entry.second.second;
        }
        const bool transparent = keys.canBeTransparent() && key == keys.transparentKey();
        if (!transparent &&
            (entry.first > mostOfAColour || (entry.first == mostOfAColour && key < edge.commonestColour))) {
            mostOfAColour = entry.first;
            edge.commonestColour = key;
            edge.colourX = entry.second.first;
            edge.colourY = entry.second.second;
        }
    }
    if (mostOfAColour == 0) { // every edge pixel transparent
        edge.commonestColour = edge.commonest;
        edge.colourX = edge.x;
        edge.colourY = edge.y;
    }
    return edge;
}

} // namespace tessarine
