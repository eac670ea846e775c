/*
 * Turns a sheet's stored pixel values into 32-bit colour keys and packed 8-bit tones, choosing one
 * model at construction: a key per stored value for colour tables and grey below 8 bits, or colour
 * and alpha masks for bit-field formats and wider PNG pixels. The constructor fills m_byIndex,
 * m_toneByValue, m_mask and m_alphaMask, and every later reader (keyOfStored, keyOf, at, read,
 * readTones) takes the table path whenever a table was built, else masks each value through
 * ValueKeys or toneOf. edgeOf walks the sheet's border through at() and tallies the keys to pick
 * the commonest one and the commonest one that is not transparent.
 */
#include "frame_export/sheet/sheet_keys.h"

#include "graphics/pixel_bits.h"

#include <bit>
#include <cstring>
#include <unordered_map>

namespace tessarine {
namespace {

std::uint32_t packedTone(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    // Any pixel of alpha 0 packs to the word 0 whatever its colour, so all transparent tones
    // compare equal; red takes the low byte and alpha the high one.
    return alpha == 0 ? 0
                      : std::uint32_t(red) | std::uint32_t(green) << 8 | std::uint32_t(blue) << 16 |
                            std::uint32_t(alpha) << 24;
}

// Whether a mask is no channel or a whole byte of the word.
bool isByteMask(std::uint32_t mask)
{
    // Only such masks let a masked stored word serve as its own tone; a mask such as 0xF800 fails
    // and sends the format to the lookup or toneOf path.
    return mask == 0 || mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
}

// A channel's bits of `value`, scaled to 8 bits.
std::uint8_t channel(std::uint64_t value, std::uint32_t mask)
{
    // An absent channel reads as 0, which also keeps the shift search below from looping forever.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const std::uint32_t top = mask >> shift;
    // Scales the channel's bits to 0..255: mask 0x7C00 gives shift 10 and top 31, so stored bits
    // 31 give 255 and bits 16 give 16*255/31 = 131.
    return std::uint8_t(((std::uint32_t(value) & mask) >> shift) * 255 / top);
}

Rgb rgbOf(const ColourEntry& entry)
{
    return {entry.red, entry.green, entry.blue};
}

// The bits of `mask` holding an 8-bit channel value scaled to their width.
std::uint32_t scaledInto(std::uint32_t mask, std::uint8_t value)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    // Rounds to the nearest level: mask 0x7C00 and value 200 give max 31 and (200*31+127)/255 =
    // 24, shifted left 10.
    return std::uint32_t((std::uint64_t(value) * max + 127) / 255) << shift;
}

} // namespace

SheetKeys::SheetKeys(const Bitmap& sheet) : m_sheet(sheet)
{
    const PixelFormat& f = sheet.format();
    const std::shared_ptr<const PngChunks>& chunks = sheet.pngChunks();
    const bool keyed = chunks && chunks->transparentColour;
    if (f.isIndexed()) {
        const std::vector<ColourEntry>& table = sheet.colourTable();
        // The table covers every value the pixel width can store, so a value past the colour
        // table's end still maps, to itself.
        m_byIndex.resize(std::size_t(1) << f.bitsPerPixel);
        for (std::size_t i = 0; i < m_byIndex.size(); ++i) {
            m_byIndex[i] = Key(i);
            if (i >= table.size())
                continue;
            m_hasAlpha = m_hasAlpha || table[i].alpha != 255;
            const bool clear = table[i].alpha == 0;
            // An entry takes the key of the first earlier entry that looks the same: all alpha-0
            // entries share one key, and visible entries share when red, green and blue match,
            // alpha aside.
            for (std::size_t j = 0; j < i; ++j) {
                const bool jClear = table[j].alpha == 0;
                if ((clear && jClear) || (!clear && !jClear && rgbOf(table[j]) == rgbOf(table[i]))) {
                    m_byIndex[i] = m_byIndex[j];
                    break;
                }
            }
            // The first alpha-0 entry's key becomes the transparent key; later clear entries
            // already carry that key through the loop above.
            if (clear && !m_canBeTransparent) {
                m_canBeTransparent = true;
                m_transparent = m_byIndex[i];
            }
        }
        m_bytesAreTones = false;
        // Tones come from the colour table alone; values past its end keep tone 0, the transparent
        // word.
        m_toneByValue.assign(m_byIndex.size(), 0);
        for (std::size_t i = 0; i < table.size() && i < m_byIndex.size(); ++i)
            m_toneByValue[i] = packedTone(table[i].red, table[i].green, table[i].blue, table[i].alpha);
        return;
    }
    if (!f.isPng()) {
        // Alpha stays out of m_mask, so ValueKeys sets every alpha bit in each visible pixel's key
        // and pixels differing only in alpha share a key.
        m_mask = f.redMask | f.greenMask | f.blueMask;
        // Set before the tone table below, which toneOf fills through this mask.
        m_alphaMask = f.alphaMask;
        m_canBeTransparent = m_hasAlpha = f.alphaMask != 0;
        // With whole-byte masks the masked stored word is taken as the tone; otherwise pixels of
        // 16 bits or fewer get a tone per value, up to 65536 entries, and wider ones call toneOf
        // per pixel.
        m_bytesAreTones = isByteMask(f.redMask) && isByteMask(f.greenMask) && isByteMask(f.blueMask) &&
                          isByteMask(f.alphaMask);
        if (!m_bytesAreTones && f.bitsPerPixel <= 16) {
            m_toneByValue.resize(std::size_t(1) << f.bitsPerPixel);
            for (std::size_t v = 0; v < m_toneByValue.size(); ++v)
                m_toneByValue[v] = toneOf(v);
        }
        return;
    }
    // A PNG counts as having alpha when its format carries an alpha sample or its tRNS chunk names
    // a transparent colour.
    m_hasAlpha = f.hasAlpha() || keyed;
    m_canBeTransparent = m_hasAlpha;
    if (keyed)
        m_transparent = keyOfStored(pngPixelValue(f, *chunks->transparentColour));
    if (f.bitsPerPixel < 8) { // grey below 8 bits: each value its own key, its tone spread to 8 bits
        m_bytesAreTones = false;
        m_byIndex.resize(std::size_t(1) << f.bitsPerPixel);
        m_toneByValue.resize(m_byIndex.size());
        for (std::size_t v = 0; v < m_byIndex.size(); ++v) {
            m_byIndex[v] = Key(v);
            // Grey levels spread evenly: at 2 bits, values 0..3 give 0, 85, 170 and 255.
            const auto grey = std::uint8_t(v * 255 / (m_byIndex.size() - 1));
            m_toneByValue[v] = keyed && Key(v) == m_transparent ? 0 : packedTone(grey, grey, grey, 255);
        }
        return;
    }
    const int bpp = f.bitsPerPixel, depth = f.bitDepth();
    // Shifting a 64-bit 1 by 64 is undefined, so a 64-bit pixel takes all bits directly.
    const std::uint64_t all = bpp >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bpp) - 1;
    // The alpha sample takes the value's top `depth` bits: for 8-bit grey with alpha, bpp 16 and
    // depth 8 give 0xFF << 8 = 0xFF00.
    m_alphaMask = f.hasAlpha() ? ((std::uint64_t(1) << depth) - 1) << (bpp - depth) : 0;
    m_mask = all & ~m_alphaMask;
}

SheetKeys::Key SheetKeys::keyOfStored(std::uint64_t value) const
{
    if (!m_byIndex.empty())
        return value < m_byIndex.size() ? m_byIndex[std::size_t(value)] : Key(value);
    // withPixelBits turns the runtime width into a compile-time one, so ValueKeys::of can narrow
    // 48- and 64-bit values to their samples' high bytes.
    return withPixelBits(m_sheet.format().bitsPerPixel,
                         [&](auto bits) { return valueKeys().of<decltype(bits)::value>(value); });
}

std::optional<SheetKeys::Key> SheetKeys::keyOf(Rgb colour) const
{
    const PixelFormat& f = m_sheet.format();
    if (f.isIndexed()) {
        const std::vector<ColourEntry>& table = m_sheet.colourTable();
        // Equal entries share a key, so the first visible entry of this colour stands for all of
        // them.
        for (std::size_t i = 0; i < table.size() && i < m_byIndex.size(); ++i)
            if (table[i].alpha != 0 && rgbOf(table[i]) == colour)
                return m_byIndex[i];
        return std::nullopt;
    }
    if (!f.isPng())
        return keyOfStored(scaledInto(f.redMask, colour.red) | scaledInto(f.greenMask, colour.green) |
                           scaledInto(f.blueMask, colour.blue) | f.alphaMask);
    const bool grey = f.samples == Samples::grey || f.samples == Samples::greyAlpha;
    // A grey sheet holds only colours whose three channels are equal.
    if (grey && !(colour.red == colour.green && colour.green == colour.blue))
        return std::nullopt;
    if (f.bitsPerPixel < 8) {
        const int max = (1 << f.bitsPerPixel) - 1;
        // Rounds red to the nearest level, which is also its table key: at 2 bits, 200 gives
        // (600+127)/255 = 2.
        return Key((colour.red * max + 127) / 255);
    }
    const int scale = f.bitDepth() == 16 ? 257 : 1; // 8-bit v is v x 257 at 16 bits
    // ORing in m_alphaMask makes the value fully opaque, so it keys like a visible pixel of that
    // colour.
    return keyOfStored(
        pngPixelValue(f, {std::uint16_t(colour.red * scale), std::uint16_t(colour.green * scale),
                          std::uint16_t(colour.blue * scale)}) |
        m_alphaMask);
}

std::uint32_t SheetKeys::toneOf(std::uint64_t value) const
{
    const PixelFormat& f = m_sheet.format();
    // A value whose alpha bits are all 0 is transparent, with tone 0 as packedTone would give.
    if (m_alphaMask != 0 && (value & m_alphaMask) == 0)
        return 0;
    return packedTone(channel(value, f.redMask), channel(value, f.greenMask), channel(value, f.blueMask),
                      f.alphaMask != 0 ? channel(value, f.alphaMask) : std::uint8_t(255));
}

void SheetKeys::readTones(std::int32_t y, std::uint32_t* out, std::int32_t from, std::int32_t to) const
{
    const std::uint8_t* row = m_sheet.row(y);
    const int bpp = m_sheet.format().bitsPerPixel;
    // Table formats, and narrow pixels with non-byte masks, look their tones up; the rest decode
    // each pixel.
    if (!m_toneByValue.empty()) {
        for (std::int32_t x = from; x < to; ++x)
            out[x] = m_toneByValue[std::size_t(loadPixel(row, bpp, x))];
        return;
    }
    const std::uint64_t look = m_mask | m_alphaMask;
    withPixelBits(bpp, [&](auto bits) {
        constexpr int b = decltype(bits)::value;
        for (std::int32_t x = from; x < to; ++x) {
            const std::uint64_t v = loadPixel<b>(row, x);
            const bool clear = m_alphaMask != 0 && (v & m_alphaMask) == 0;
            // With whole-byte samples the masked value, narrowed to high bytes above 32 bits, is
            // the tone; otherwise toneOf scales each channel.
            out[x] = clear ? 0 : m_bytesAreTones ? narrowed<b>(v & look) : toneOf(v);
        }
    });
}

SheetKeys::Key SheetKeys::at(std::int32_t x, std::int32_t y) const
{
    // One pixel through keyOfStored; read does a whole row with the same rules.
    return keyOfStored(loadPixel(m_sheet.row(y), m_sheet.format().bitsPerPixel, x));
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
    // A local copy of the masks, as the ValueKeys note asks, so the loop can make many keys at
    // once.
    const ValueKeys keyOf = valueKeys();
    withPixelBits(bpp, [&](auto bits) {
        constexpr int b = decltype(bits)::value;
        if constexpr (b == 32) {
            // The commonest layout, a word at a time, which the compiler runs many pixels at once.
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint32_t v;
                std::memcpy(&v, row + 4 * std::size_t(x), 4);
                out[x] = keyOf.of<32>(v);
            }
        } else {
            for (std::int32_t x = 0; x < width; ++x)
                out[x] = keyOf.of<b>(loadPixel<b>(row, x));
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
        // try_emplace keeps the first position seen for each key, then its count rises.
        ++seen.try_emplace(key, 0, std::pair(x, y)).first->second.first;
        ++edge.pixels;
        edge.transparent += keys.canBeTransparent() && key == keys.transparentKey() ? 1 : 0;
    };
    const std::int32_t width = sheet.width(), height = sheet.height();
    // Each border pixel is visited once: top and bottom rows in full (one row if the height is 1),
    // then the side columns without corners; a 4x3 sheet visits 4+4+1+1 = 10 pixels.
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
        // Ties go to the smaller key, so the result does not depend on the hash map's order.
        if (entry.first > most || (entry.first == most && key < edge.commonest)) {
            most = entry.first;
            edge.commonest = key;
            edge.x = entry.second.first;
            edge.y = entry.second.second;
        }
        const bool transparent = keys.canBeTransparent() && key == keys.transparentKey();
        // The same pick, restricted to keys that are not transparent.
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
