/*
 * Maps a sheet's stored pixel values to 32-bit colour keys for comparing pixels: colour-table
 * formats through a key per index built once, PNG grey below 8 bits as raw values, and other
 * formats by masking their stored bits and collapsing alpha-0 pixels to key 0. The constructor
 * picks the table, masks and transparent key; at() and read() apply the same rules per pixel and
 * per row, read() taking a word-at-a-time path for 32-bit pixels and narrowed() folding 16-bit
 * samples to their high bytes.
 */
#include "frame_export/sheet_keys.h"

#include "graphics/pixel_bits.h"

#include <cstring>

namespace tessarine {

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
            // Only a PNG table treats alpha 0 as transparent; elsewhere entries share a key only
            // when they compare equal.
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
        return;
    }
    if (!f.isPng()) {
        // Alpha stays in m_mask here, so pixels differing only in alpha get different keys.
        m_mask = f.redMask | f.greenMask | f.blueMask | f.alphaMask;
        m_alphaMask = f.alphaMask;
        m_canBeTransparent = f.alphaMask != 0;
        return;
    }
    const int bpp = f.bitsPerPixel, depth = f.bitDepth();
    if (f.hasAlpha()) {
        // The alpha sample takes the value's top `depth` bits: 16-bit RGBA, bpp 64 and depth 16,
        // gives 0xFFFF << 48.
        m_alphaMask = ((std::uint64_t(1) << depth) - 1) << (bpp - depth);
        m_canBeTransparent = true;
        return;
    }
    if (const auto& chunks = sheet.pngChunks(); chunks && chunks->transparentColour) {
        m_canBeTransparent = true;
        // The tRNS colour's key is its narrowed stored value, the key at() gives such a pixel,
        // since m_mask keeps every bit without an alpha sample.
        m_transparent = narrowed(pngPixelValue(f, *chunks->transparentColour), f.bitsPerPixel);
    }
}

SheetKeys::Key SheetKeys::narrowed(std::uint64_t value, int bitsPerPixel)
{
    if (bitsPerPixel <= 32)
        return Key(value);
    // 16-bit samples, big-endian in the file: a sample's high byte comes first.
    Key key = 0;
    // A 48-bit pixel keeps bits 8-15, 24-31 and 40-47, its samples' high bytes, packed into key
    // bytes 0, 1 and 2.
    for (int i = 0; i < bitsPerPixel / 16; ++i)
        key |= Key((value >> (16 * i)) & 0xFF) << (8 * i);
    return key;
}

SheetKeys::Key SheetKeys::at(std::int32_t x, std::int32_t y) const
{
    const std::uint64_t v = loadPixel(m_sheet.row(y), m_sheet.format().bitsPerPixel, x);
    if (!m_byIndex.empty())
        return m_byIndex[std::size_t(v)];
    // Grey below 8 bits has no masks to apply, so its value is its key.
    if (m_sheet.format().bitsPerPixel < 8)
        return Key(v);
    const std::uint64_t masked = v & m_mask;
    // Any pixel of alpha 0 keys to 0, whatever its colour bits.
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

} // namespace tessarine
