#pragma once

#include "graphics/bitmap.h"

#include <cstdint>
#include <vector>

namespace tessarine {

// A 32-bit key per pixel that is equal for two pixels exactly when they
// look the same: the stored value with the bits that are no part of the
// colour cleared, a colour-table index replaced by the first index of the
// same colour, and every transparent pixel (alpha 0, a PNG's tRNS colour or a
// palette entry of alpha 0) one key. Pixels of 16-bit samples keep the high
// byte of each, so colours a 65536th apart share a key. Read a row at a
// time, in place; 32-bit keys let the compiler compare many at once.
class SheetKeys {
  public:
    using Key = std::uint32_t;

    explicit SheetKeys(const Bitmap& sheet);

    // The keys of row y into `out`, which holds a key per pixel.
    void read(std::int32_t y, Key* out) const;
    // A row's keys, in place, as their colours: four 8-bit samples in a word
    // (a transparent pixel the word 0), so that the sum of the samples'
    // differences tells how far apart two colours look.
    void toTones(Key* row) const;
    // Whether keys are their colours already, so that toTones leaves them.
    bool keysAreTones() const { return m_keysAreTones; }
    // The key of the pixel at (x, y).
    Key at(std::int32_t x, std::int32_t y) const;
    // Whether the sheet's format has transparent pixels at all, and their key.
    bool canBeTransparent() const { return m_canBeTransparent; }
    Key transparentKey() const { return m_transparent; }

  private:
    // A stored value of more than 32 bits as a key: its samples' high bytes.
    static Key narrowed(std::uint64_t value, int bitsPerPixel);

    // A key's colour as four 8-bit samples, where the key is not that already.
    std::uint32_t toneOf(Key key) const;

    const Bitmap& m_sheet;
    std::vector<Key> m_byIndex;             // a key per colour-table index
    std::vector<std::uint32_t> m_toneByKey; // for keys that are indices or small grey values
    bool m_keysAreTones = true;             // samples of 8 bits (or their high bytes) in a word
    std::uint64_t m_mask = ~std::uint64_t(0);
    std::uint64_t m_alphaMask = 0;
    bool m_canBeTransparent = false;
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
