#include "frame_export/sheet_sprites.h"

#include "frame_export/empty_cells.h"
#include "frame_export/messages.h"
#include "frame_export/sheet_keys.h"
#include "graphics/error.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace tessarine {
namespace {

// A box as its edges, the far ones exclusive.
struct Edges {
    std::int64_t left, top, right, bottom;
    void take(const Edges& other)
    {
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }
};

// Sets of labels joined as pieces meet, each set's box kept at its root.
class Pieces {
  public:
    std::uint32_t add(const Edges& edges)
    {
        m_parent.push_back(std::uint32_t(m_parent.size()));
        m_edges.push_back(edges);
        return m_parent.back();
    }
    std::uint32_t root(std::uint32_t label)
    {
        while (m_parent[label] != label) {
            m_parent[label] = m_parent[m_parent[label]];
            label = m_parent[label];
        }
        return label;
    }
    // Joins two sets; returns the root of the joined one.
    std::uint32_t join(std::uint32_t a, std::uint32_t b)
    {
        a = root(a);
        b = root(b);
        if (a == b)
            return a;
        if (a > b)
            std::swap(a, b);
        m_parent[b] = a;
        m_edges[a].take(m_edges[b]);
        return a;
    }
    Edges& edges(std::uint32_t rootLabel) { return m_edges[rootLabel]; }
    std::size_t size() const { return m_parent.size(); }
    // The boxes of the sets, one per root.
    std::vector<Edges> boxes()
    {
        std::vector<Edges> out;
        for (std::uint32_t label = 0; label < m_parent.size(); ++label)
            if (root(label) == label)
                out.push_back(m_edges[label]);
        return out;
    }

  private:
    std::vector<std::uint32_t> m_parent;
    std::vector<Edges> m_edges;
};

// Eight pixels' content marks at once.
std::uint64_t word(const std::uint8_t* marks)
{
    std::uint64_t value;
    std::memcpy(&value, marks, sizeof value);
    return value;
}
constexpr std::uint64_t allContent = 0x0101010101010101;

struct Run {
    std::int32_t from, to; // [from, to)
    std::uint32_t label;
};

// What counts as background, and the value frames are filled with around
// their boxes.
struct Background {
    EmptyCellTest test;
    bool whiteFill; // alpha 0 in a format with alpha: white with alpha 0
};

Background backgroundOf(const Bitmap& sheet, const SpriteSettings& settings)
{
    const bool alpha = sheet.format().hasAlpha();
    if (settings.background)
        return {EmptyCellTest(sheet, *settings.background), false};
    // What most of the edge is: transparent, or the colour most of it holds.
    const SheetEdge edge = edgeOf(sheet, SheetKeys(sheet));
    if (2 * edge.transparent > edge.pixels)
        return {EmptyCellTest::transparent(sheet), alpha};
    return {EmptyCellTest::colourOf(sheet, edge.x, edge.y), false};
}

// Joins boxes that lie at most `merge` pixels apart across and down, until
// no two do: boxes are swept left to right, each against those whose right
// edge is near enough.
std::vector<Edges> mergeBoxes(std::vector<Edges> boxes, std::int64_t merge)
{
    for (bool joined = true; joined && boxes.size() > 1;) {
        joined = false;
        std::sort(boxes.begin(), boxes.end(), [](const Edges& a, const Edges& b) {
            return std::tie(a.left, a.top) < std::tie(b.left, b.top);
        });
        Pieces sets;
        for (const Edges& box : boxes)
            sets.add(box);
        std::vector<std::uint32_t> active;
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            const Edges& box = boxes[i];
            std::erase_if(active, [&](std::uint32_t a) { return box.left - boxes[a].right > merge; });
            for (const std::uint32_t a : active) {
                const std::int64_t apartDown =
                    std::max(box.top, boxes[a].top) - std::min(box.bottom, boxes[a].bottom);
                if (apartDown <= merge && sets.root(a) != sets.root(i)) {
                    sets.join(a, i);
                    joined = true;
                }
            }
            active.push_back(i);
        }
        if (joined)
            boxes = sets.boxes();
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
    std::vector<std::uint8_t> content(std::size_t(width) + 1, 0); // a background pixel after the last
    std::vector<Run> above, here;
    Pieces pieces;
    std::optional<std::pair<std::int32_t, std::int32_t>> firstBackground;
    for (std::int32_t y = 0; y < height; ++y) {
        background.test.markContent(y, content.data());
        here.clear();
        std::size_t touching = 0; // the first run above that may touch the next run here
        const std::uint8_t* c = content.data();
        for (std::int32_t x = 0; x < width;) {
            if (c[x] == 0) {
                if (!firstBackground)
                    firstBackground.emplace(x, y);
                // Background eight pixels at a time.
                while (x + 8 <= width && word(c + x) == 0)
                    x += 8;
                while (x < width && c[x] == 0)
                    ++x;
                continue;
            }
            const std::int32_t from = x;
            while (x + 8 <= width && word(c + x) == allContent)
                x += 8;
            while (c[x] != 0)
                ++x;
            // Runs above that share an edge or a corner with [from, x).
            std::optional<std::uint32_t> label;
            while (touching < above.size() && above[touching].to < from)
                ++touching;
            for (std::size_t a = touching; a < above.size() && above[a].from <= x; ++a)
                label = label ? pieces.join(*label, above[a].label) : pieces.root(above[a].label);
            const Edges edges{from, y, x, std::int64_t(y) + 1};
            if (label)
                pieces.edges(pieces.root(*label)).take(edges);
            else
                label = pieces.add(edges);
            here.push_back({from, x, *label});
        }
        std::swap(above, here);
    }
    std::vector<Edges> boxes = mergeBoxes(pieces.boxes(), settings.merge);
    readingOrder(boxes, settings.order);
    for (const Edges& b : boxes)
        found.boxes.push_back({b.left, b.top, b.right - b.left, b.bottom - b.top});
    found.fill = background.whiteFill || !firstBackground
                     ? sheet.whiteValue()
                     : sheet.pixel(firstBackground->first, firstBackground->second);
    return found;
}

SpritePlan planSprites(const Bitmap& sheet, const SpriteSettings& settings, std::uint16_t frameWidth,
                       std::uint16_t frameHeight)
{
    const FoundSprites found = findSprites(sheet, settings);
    if (found.boxes.empty())
        throw Refusal(messages::noSprites);
    std::int64_t widest = 0, tallest = 0;
    for (const SpriteBox& box : found.boxes) {
        widest = std::max(widest, box.width);
        tallest = std::max(tallest, box.height);
    }
    SpritePlan plan;
    plan.frameWidth = frameWidth != 0 ? frameWidth : std::uint16_t(widest);
    plan.frameHeight = frameHeight != 0 ? frameHeight : std::uint16_t(tallest);
    plan.fill = found.fill;
    for (const SpriteBox& box : found.boxes) {
        if (box.width > plan.frameWidth || box.height > plan.frameHeight)
            throw Refusal(messages::spriteDoesNotFit(box.x, box.y, box.width, box.height, plan.frameWidth,
                                                     plan.frameHeight));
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
