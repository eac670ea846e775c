#pragma once

#include "frame_export/sheet/sheet_layout.h"
#include "graphics/bitmap.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tessarine {

enum class SpriteAlign { bottom, center, topLeft };

// How sprites off the grid are found and placed in their frames.
struct SpriteSettings {
    // The background's colour; none takes what most of the sheet's edge
    // pixels are: alpha 0 where most of them are transparent, else the colour
    // most of them hold.
    std::optional<Rgb> background;
    // Pieces whose boxes lie at most this many pixels apart are one sprite.
    std::int64_t merge = 0;
    SpriteAlign align = SpriteAlign::bottom;
    // Bands top to bottom, left to right within each; or strips left to
    // right, top to bottom within each.
    CellOrder order = CellOrder::rows;
    bool operator==(const SpriteSettings&) const = default;
};

// A sprite's box: the rectangle around all its pieces, in the sheet.
struct SpriteBox {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const SpriteBox&) const = default;
};

// The sprites of a sheet on its background, in reading order, and the pixel
// value that fills their frames around the boxes: white with alpha 0 where
// the background is transparent (a transparent entry or colour where the
// sheet has no alpha sample), else the background's own value.
struct FoundSprites {
    std::vector<SpriteBox> boxes;
    std::uint64_t fill = 0;
};

// Finds the sprites: pieces of pixels that are not background, connected
// across edges or corners, with pieces whose boxes overlap, touch or lie at
// most `merge` pixels apart taken as one sprite until no two boxes are that
// close. Rows (columns, by columns) that no box reaches divide the sheet
// into bands; a band's sprites go by their boxes' left (top) edges, then
// their top (left) edges. Linear in the pixels: runs of content are labelled
// row by row, and joined with a union-find. None on a sheet of background only.
FoundSprites findSprites(const Bitmap& sheet, const SpriteSettings& settings);

// The sprites last found on a sheet, kept, so that settings that change only
// the frames (their size, the alignment, the names) do not search the sheet
// again. The sheet is known by its address: forget() where another sheet may
// come at it. Not to be shared between threads.
class SpriteFinder {
  public:
    const FoundSprites& find(const Bitmap& sheet, const SpriteSettings& settings);
    void forget() { m_sheet = nullptr; }

  private:
    const Bitmap* m_sheet = nullptr;
    SpriteSettings m_settings; // as found with, the alignment aside
    FoundSprites m_found;
};

// A frame of a sprite: its box, and where the frame's top-left corner lies in
// the sheet (it may lie outside it).
struct SpriteFrame {
    SpriteBox box;
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// Sprites as frames of one size: the widest box by the tallest, unless a side
// is given (non-zero), each box placed by the alignment.
struct SpritePlan {
    std::uint16_t frameWidth = 0;
    std::uint16_t frameHeight = 0;
    std::vector<SpriteFrame> frames;
    std::uint64_t fill = 0;
};

// Throws Refusal where the sheet holds no sprite and where a sprite does not
// fit a given side; the plan refuses more sprites than a run can number.
SpritePlan planSprites(const Bitmap& sheet, const SpriteSettings& settings, std::uint16_t frameWidth,
                       std::uint16_t frameHeight);
// The same with the sprites found by `finder`, which keeps them.
SpritePlan planSprites(const Bitmap& sheet, const SpriteSettings& settings, std::uint16_t frameWidth,
                       std::uint16_t frameHeight, SpriteFinder& finder);

} // namespace tessarine
