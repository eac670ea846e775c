#pragma once

#include "frame_export/sheet/sheet_layout.h"
#include "graphics/bitmap.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tessarine {

// The one model of what colour a pixel is, shared by every pass that asks
// whether two pixels are alike: empty cells, the sprites' background and the
// grid finder. Every transparent pixel (alpha 0, a PNG's tRNS colour or a
// palette entry of alpha 0) is one colour; any other pixel is its red, green
// and blue at the sheet's own precision, its alpha aside, so that a shadow's
// half-transparent black is black. The bits that are no part of a colour
// (the unused byte of a 32-bit BI_RGB pixel) are cleared, and a colour-table
// index becomes the first index of the same colour. A pixel's key is a 32-bit
// number, equal for two pixels exactly when they are the same colour; pixels
// of 48 and 64 bits keep the high byte of each sample, so colours a 65536th
// apart share a key. Read a row at a time, in place; 32-bit keys let the
// compiler compare many at once.
class SheetKeys {
  public:
    using Key = std::uint32_t;

    explicit SheetKeys(const Bitmap& sheet);

    // The keys of row y into `out`, which holds a key per pixel.
    void read(std::int32_t y, Key* out) const;
    // Row y's colours into `out`: four 8-bit samples in a word, alpha
    // included (a transparent pixel the word 0), so that the sum of the
    // samples' differences tells how far apart two pixels look.
    void readTones(std::int32_t y, std::uint32_t* out) const { readTones(y, out, 0, m_sheet.width()); }
    // The same for the pixels from `from` up to `to` alone, into out[from] on.
    void readTones(std::int32_t y, std::uint32_t* out, std::int32_t from, std::int32_t to) const;
    // The key of the pixel at (x, y).
    Key at(std::int32_t x, std::int32_t y) const;
    // The key of the colour given, or nothing where no pixel of the sheet can
    // be that colour (a colour missing from its table, or not grey in a grey sheet).
    std::optional<Key> keyOf(Rgb colour) const;
    // Whether the sheet's format has transparent pixels at all, and their key.
    bool canBeTransparent() const { return m_canBeTransparent; }
    Key transparentKey() const { return m_transparent; }
    // Whether the sheet is one with alpha: an alpha mask or sample, a PNG's
    // tRNS, or a colour table with an entry not wholly opaque. In such a sheet
    // empty means transparent, even where no pixel is.
    bool hasAlpha() const { return m_hasAlpha; }

    // Whether keys come from a table by the pixel's stored value (colour
    // tables, and grey below 8 bits), and that table.
    bool byTable() const { return !m_byIndex.empty(); }
    const std::vector<Key>& table() const { return m_byIndex; }
    // A stored value of more than 32 bits as a key: its samples' high bytes.
    template <int bpp> static Key narrowed(std::uint64_t value)
    {
        if constexpr (bpp <= 32) {
            return Key(value);
        } else {
            // 16-bit samples, big-endian in the file: a sample's high byte comes first.
            Key key = 0;
            for (int i = 0; i < bpp / 16; ++i)
                key |= Key((value >> (16 * i)) & 0xFF) << (8 * i);
            return key;
        }
    }

    // Makes the key of a stored value where keys come from no table. A copy
    // in a loop's own variable lets the compiler make many keys at once.
    struct ValueKeys {
        std::uint64_t colourBits = ~std::uint64_t(0);
        std::uint64_t alphaBits = 0;
        template <int bpp> Key of(std::uint64_t value) const
        {
            if (alphaBits != 0 && (value & alphaBits) == 0)
                return 0;
            return narrowed<bpp>((value & colourBits) | alphaBits);
        }
        // Whether a stored value of at most 32 bits has a given key, told by
        // masks alone, without a branch: none of its bits missed.
        struct Match {
            std::uint32_t mask = 0;
            std::uint32_t target = 0;
            std::uint32_t visible = 0; // bits of which one must be set, where not 0
            std::uint32_t missed(std::uint32_t value) const
            {
                return ((value & mask) ^ target) | ((value & visible) == 0 ? visible : 0);
            }
        };
        Match matching(Key key) const
        {
            const auto colour = std::uint32_t(colourBits), alpha = std::uint32_t(alphaBits);
            if (alpha == 0)
                return {colour, key, 0};
            if (key == 0) // transparent
                return {alpha, 0, 0};
            return {colour, key & colour, alpha};
        }
    };
    ValueKeys valueKeys() const { return {m_mask, m_alphaMask}; }

  private:
    Key keyOfStored(std::uint64_t value) const;

    // A stored value's look as four 8-bit samples, where its bits are not that already.
    std::uint32_t toneOf(std::uint64_t value) const;

    const Bitmap& m_sheet;
    std::vector<Key> m_byIndex;               // a key per stored value, for table formats
    std::vector<std::uint32_t> m_toneByValue; // a tone per stored value: table formats, small pixels
    bool m_bytesAreTones = true;              // samples of 8 bits (or their high bytes) in a word
    std::uint64_t m_mask = ~std::uint64_t(0); // the colour's bits of a stored value
    std::uint64_t m_alphaMask = 0;            // its alpha's bits
    bool m_canBeTransparent = false;
    bool m_hasAlpha = false;
    Key m_transparent = 0;
};

// What the outermost rows and columns of a sheet hold, each pixel once.
struct SheetEdge {
    SheetKeys::Key commonest = 0; // the key most of them have, the smallest of a tie
    std::int32_t x = 0;           // where the first pixel of that key lies
    std::int32_t y = 0;
    std::uint64_t pixels = 0;
    std::uint64_t transparent = 0; // those of the transparent key, where the sheet has one
    // The same for the commonest key but the transparent one: the colour
    // most of the edge holds where not most of it is transparent.
    SheetKeys::Key commonestColour = 0;
    std::int32_t colourX = 0;
    std::int32_t colourY = 0;
};
SheetEdge edgeOf(const Bitmap& sheet, const SheetKeys& keys);

} // namespace tessarine
