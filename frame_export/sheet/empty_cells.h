#pragma once

#include "frame_export/sheet/sheet_layout.h"
#include "graphics/bitmap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessarine {

// Tells whether a rectangle of a sheet holds only empty pixels: the given
// colour, else alpha 0 in a sheet with alpha (an alpha mask or sample, or a
// PNG's tRNS), else the colour of the top-left pixel. Colours compare as RGB at the sheet's own precision, so
// two palette entries of one colour are the same colour, and the unused bits of a pixel are no part of it. It
// reads the sheet in place and stops at the first pixel that is not empty.
class EmptyCellTest {
  public:
    EmptyCellTest(const Bitmap& sheet, std::optional<Rgb> colour);
    // Empty is alpha 0 (or a PNG's tRNS colour, or a palette entry of alpha 0).
    static EmptyCellTest transparent(const Bitmap& sheet);
    // Empty is the colour of the pixel at (x, y), its alpha aside.
    static EmptyCellTest colourOf(const Bitmap& sheet, std::int32_t x, std::int32_t y);

    // The rectangle is clipped to the sheet; one wholly outside it is empty.
    bool isEmpty(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) const;
    // Row y's pixels into `out`, one byte a pixel: 1 where it is not empty.
    void markContent(std::int32_t y, std::uint8_t* out) const;

  private:
    enum class Kind { colour, transparent, pixel };
    EmptyCellTest(const Bitmap& sheet, Kind kind, Rgb colour, std::int32_t x, std::int32_t y);

    bool rowIsEmpty(const std::uint8_t* row, std::int32_t from, std::int32_t to) const;

    const Bitmap& m_sheet;
    // Pixels read as a colour-table index (or a grey value below 8 bits) are
    // empty when their entry is marked; others when (value & m_mask) == m_target.
    bool m_byTable = false;
    std::array<bool, 256> m_emptyEntry{};
    std::uint64_t m_mask = 0;
    std::uint64_t m_target = 0;
    bool m_noneEmpty = false; // the colour given cannot occur in this sheet
};

} // namespace tessarine
