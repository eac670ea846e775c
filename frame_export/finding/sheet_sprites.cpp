/*
 * Finds sprites scattered on a sheet and plans frames for them. findSprites picks the background,
 * labels connected pieces of content row by row, merges pieces whose boxes lie within the merge
 * distance, and sorts the boxes into reading order. It also takes the fill value from the first
 * background pixel it meets. SpriteFinder keeps that result by sheet address and by settings with
 * the alignment left out, and planSprites reads it through the finder to size frames and place
 * each box.
 */
#include "frame_export/finding/sheet_sprites.h"

#include "frame_export/sheet/content_pieces.h"
#include "frame_export/sheet/empty_cells.h"
#include "frame_export/sheet/messages.h"
#include "frame_export/sheet/sheet_keys.h"
#include "graphics/error.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace tessarine {
namespace {

// What counts as background, and the value frames are filled with around
// their boxes.
struct Background {
    EmptyCellTest test;
    bool whiteFill; // alpha 0 in a format with alpha: white with alpha 0
};

// A given colour always wins and never asks for white fill. Otherwise the edge decides:
// transparency must hold strictly more than half the edge pixels, so 50 of 100 transparent still
// chooses the colour at edge.colourX, edge.colourY. White fill is asked for only in the
// transparent case, and only where the format has alpha.
Background backgroundOf(const Bitmap& sheet, const SpriteSettings& settings)
{
    const bool alpha = sheet.format().hasAlpha();
    if (settings.background)
        return {EmptyCellTest(sheet, *settings.background), false};
    // What most of the edge is: transparent, or the colour most of it holds.
    const SheetEdge edge = edgeOf(sheet, SheetKeys(sheet));
    if (2 * edge.transparent > edge.pixels)
        return {EmptyCellTest::transparent(sheet), alpha};
    return {EmptyCellTest::colourOf(sheet, edge.colourX, edge.colourY), false};
}

// Whether two boxes lie at most `merge` pixels apart across and down.
bool near(const Edges& a, const Edges& b, std::int64_t merge)
{
    // Each test is the gap between the boxes on one axis. Overlapping boxes give a negative gap
    // and touching ones 0, so with merge 0 boxes [0,10) and [10,20) join, while [0,10) and [12,20)
    // have a gap of 2 and need a merge of at least 2.
    return std::max(a.left, b.left) - std::min(a.right, b.right) <= merge &&
           std::max(a.top, b.top) - std::min(a.bottom, b.bottom) <= merge;
}

// Joins boxes that lie at most `merge` pixels apart across and down, until
// no two do. Each round puts the boxes in square buckets of the sheet and
// compares a box only with those in the buckets near it, so that a round is
// linear in the boxes and the area they cover, however they are arranged.
std::vector<Edges> mergeBoxes(std::vector<Edges> boxes, std::int64_t merge, std::int32_t width,
                              std::int32_t height)
{
    // Buckets are at least 32 pixels and wider than the merge distance, so the widened search
    // around a box spans only a few buckets each way; a sheet 100 wide with merge 0 has 4 buckets
    // across.
    const std::int64_t side = std::max<std::int64_t>(32, merge + 1);
    const std::int64_t across = (width + side - 1) / side, down = (height + side - 1) / side;
    const auto bucketsOf = [&](std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                               auto visit) {
        // Coordinates are inclusive and clamped, so ranges reaching past the sheet, as the widened
        // search does, land in the edge buckets.
        const std::int64_t x0 = std::clamp<std::int64_t>(left / side, 0, across - 1);
        const std::int64_t x1 = std::clamp<std::int64_t>(right / side, 0, across - 1);
        const std::int64_t y0 = std::clamp<std::int64_t>(top / side, 0, down - 1);
        const std::int64_t y1 = std::clamp<std::int64_t>(bottom / side, 0, down - 1);
        for (std::int64_t by = y0; by <= y1; ++by)
            for (std::int64_t bx = x0; bx <= x1; ++bx)
                visit(std::size_t(by * across + bx));
    };
    // A merged box is larger than its parts and may now lie near a box it was not near before, so
    // rounds repeat until one joins nothing.
    for (bool joined = true; joined && boxes.size() > 1;) {
        joined = false;
        // Each box in the buckets its pixels lie in, as one array by bucket.
        std::vector<std::uint32_t> start(std::size_t(across * down) + 1, 0);
        for (const Edges& b : boxes)
            bucketsOf(b.left, b.top, b.right - 1, b.bottom - 1, [&](std::size_t k) { ++start[k + 1]; });
        for (std::size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        std::vector<std::uint32_t> members(start.back());
        std::vector<std::uint32_t> filled(start.begin(), start.end() - 1);
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            const Edges& b = boxes[i];
            bucketsOf(b.left, b.top, b.right - 1, b.bottom - 1,
                      [&](std::size_t k) { members[filled[k]++] = i; });
        }
        UnionFind sets(boxes.size());
        // A box spanning several buckets appears in each; seenBy records the last box compared
        // with j, so each pair is tested once per round.
        std::vector<std::uint32_t> seenBy(boxes.size(), UINT32_MAX);
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            const Edges& b = boxes[i];
            // Widened so any box within merge pixels is found: a box to the left whose right edge
            // is left - merge has its last pixel at left - merge - 1, and one to the right may
            // start at right + merge.
            bucketsOf(b.left - merge - 1, b.top - merge - 1, b.right + merge, b.bottom + merge,
                      [&](std::size_t k) {
                          for (std::uint32_t at = start[k]; at < start[k + 1]; ++at) {
                              const std::uint32_t j = members[at];
                              if (j >= i || seenBy[j] == i)
                                  continue;
                              seenBy[j] = i;
                              if (near(b, boxes[j], merge) && sets.join(i, j))
                                  joined = true;
                          }
                      });
        }
        if (joined) {
            std::vector<Edges> merged;
            std::vector<std::int64_t> at(boxes.size(), -1);
            // Boxes are gathered by their set's root: a set's first member starts its box in
            // merged and later members are taken into it.
            for (std::uint32_t i = 0; i < boxes.size(); ++i) {
                const std::uint32_t root = sets.root(i);
                if (at[root] < 0) {
                    at[root] = std::int64_t(merged.size());
                    merged.push_back(boxes[i]);
                } else {
                    merged[std::size_t(at[root])].take(boxes[i]);
                }
            }
            boxes = std::move(merged);
        }
    }
    return boxes;
}

// The boxes in reading order: bands of boxes whose rows meet or touch (by
// columns, columns), each band's boxes by their near edge across it.
void readingOrder(std::vector<Edges>& boxes, CellOrder order)
{
    const bool byRows = order == CellOrder::rows;
    const auto start = [&](const Edges& b) { return byRows ? b.top : b.left; };
    const auto end = [&](const Edges& b) { return byRows ? b.bottom : b.right; };
    const auto along = [&](const Edges& b) { return byRows ? b.left : b.top; };
    // Sorting by the near edge lets a band grow in one pass: a box joins the current band while it
    // starts no further than the furthest end seen so far, so touching boxes share a band.
    std::sort(boxes.begin(), boxes.end(),
              [&](const Edges& a, const Edges& b) { return start(a) < start(b); });
    std::vector<Edges> ordered;
    ordered.reserve(boxes.size());
    for (std::size_t first = 0; first < boxes.size();) {
        std::size_t last = first + 1;
        std::int64_t reach = end(boxes[first]);
        while (last < boxes.size() && start(boxes[last]) <= reach)
            reach = std::max(reach, end(boxes[last++]));
        std::sort(boxes.begin() + std::ptrdiff_t(first), boxes.begin() + std::ptrdiff_t(last),
                  [&](const Edges& a, const Edges& b) {
                      return std::pair(along(a), start(a)) < std::pair(along(b), start(b));
                  });
        ordered.insert(ordered.end(), boxes.begin() + std::ptrdiff_t(first),
                       boxes.begin() + std::ptrdiff_t(last));
        first = last;
    }
    boxes = std::move(ordered);
}

} // namespace

FoundSprites findSprites(const Bitmap& sheet, const SpriteSettings& settings)
{
    FoundSprites found;
    if (sheet.isEmpty())
        return found;
    const Background background = backgroundOf(sheet, settings);
    const std::int32_t width = sheet.width(), height = sheet.height();
    std::optional<std::pair<std::int32_t, std::int32_t>> firstBackground;
    const std::optional<std::vector<Piece>> pieces =
        labelPieces(width, height, [&](std::int32_t y, std::uint8_t* marks) {
            background.test.markContent(y, marks);
            // The first background pixel in scan order, a 0 mark, is kept for the fill; later rows
            // are not searched once one is found.
            if (!firstBackground)
                if (const void* at = std::memchr(marks, 0, std::size_t(width)))
                    firstBackground.emplace(std::int32_t(static_cast<const std::uint8_t*>(at) - marks), y);
        });
    // No pieces means labelling stopped at maxPieces, which is refused rather than returned in
    // part.
    if (!pieces)
        throw Refusal(messages::tooManySprites(maxPieces));
    std::vector<Edges> boxes;
    boxes.reserve(pieces->size());
    for (const Piece& piece : *pieces)
        boxes.push_back(piece.box);
    boxes = mergeBoxes(std::move(boxes), settings.merge, width, height);
    readingOrder(boxes, settings.order);
    for (const Edges& b : boxes)
        found.boxes.push_back({b.left, b.top, b.right - b.left, b.bottom - b.top});
    // White also fills where no pixel is background, since then no pixel can supply the fill
    // value.
    found.fill = background.whiteFill || !firstBackground
                     ? sheet.whiteValue()
                     : sheet.pixel(firstBackground->first, firstBackground->second);
    return found;
}

const FoundSprites& SpriteFinder::find(const Bitmap& sheet, const SpriteSettings& settings)
{
    SpriteSettings finding = settings;
    // With the cached alignment copied in, a change of alignment alone finds the cache still
    // valid.
    finding.align = m_settings.align; // where a sprite sits in its frame is no part of finding it
    if (m_sheet != &sheet || !(finding == m_settings)) {
        // Cleared first, so that if findSprites throws, the next call searches again instead of
        // returning results kept for other settings.
        m_sheet = nullptr; // until the search below has ended
        m_found = findSprites(sheet, settings);
        m_settings = settings;
        m_sheet = &sheet;
    }
    return m_found;
}

SpritePlan planSprites(const Bitmap& sheet, const SpriteSettings& settings, std::uint16_t frameWidth,
                       std::uint16_t frameHeight)
{
    SpriteFinder finder;
    return planSprites(sheet, settings, frameWidth, frameHeight, finder);
}

SpritePlan planSprites(const Bitmap& sheet, const SpriteSettings& settings, std::uint16_t frameWidth,
                       std::uint16_t frameHeight, SpriteFinder& finder)
{
    const FoundSprites& found = finder.find(sheet, settings);
    if (found.boxes.empty())
        throw Refusal(messages::noSprites);
    std::int64_t widest = 0, tallest = 0;
    for (const SpriteBox& box : found.boxes) {
        widest = std::max(widest, box.width);
        tallest = std::max(tallest, box.height);
    }
    SpritePlan plan;
    // A side of 0 takes the largest box's side, so each box fits it.
    plan.frameWidth = frameWidth != 0 ? frameWidth : std::uint16_t(widest);
    plan.frameHeight = frameHeight != 0 ? frameHeight : std::uint16_t(tallest);
    plan.fill = found.fill;
    for (const SpriteBox& box : found.boxes) {
        if (box.width > plan.frameWidth || box.height > plan.frameHeight)
            throw Refusal(messages::spriteDoesNotFit(box.x, box.y, box.width, box.height, plan.frameWidth,
                                                     plan.frameHeight));
        // A 20-wide box in a 32-wide frame leaves 12 spare; centre and bottom alignment move the
        // frame 6 left of the box, bottom puts all the vertical spare above the box and centre
        // half of it. With topLeft all spare lies right of and below the box.
        const std::int64_t spareX = plan.frameWidth - box.width, spareY = plan.frameHeight - box.height;
        SpriteFrame frame{box, box.x, box.y};
        if (settings.align != SpriteAlign::topLeft) {
            frame.x -= spareX / 2;
            frame.y -= settings.align == SpriteAlign::bottom ? spareY : spareY / 2;
        }
        plan.frames.push_back(frame);
    }
    return plan;
}

} // namespace tessarine
