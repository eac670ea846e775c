/*
 * Works out the part of each frame that its file holds, when frames are trimmed or cut to sprite
 * boxes. trimmedParts first walks the plan's FrameScan. It records each frame's rectangle clamped
 * to the sheet, and for every sheet row, the frames that cover it. It then marks each covered
 * row's content once and widens every covering frame's bounds from it, so overlapping frames share
 * one read. Finally the bounds become offsets from each frame's unclamped corner.
 */
#include "frame_export/plan/frame_parts.h"

#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/empty_cells.h"

#include <algorithm>

namespace tessarine {

std::vector<FramePart> trimmedParts(const Bitmap& sheet, const BreakPlan& plan, std::optional<Rgb> background)
{
    // Each frame's rectangle inside the sheet, and the rows each one covers.
    struct Box {
        std::int64_t left, top, right, bottom; // inside the sheet, right and bottom past the last
        std::int64_t minX, minY, maxX, maxY;   // its content so far
    };
    std::vector<Box> boxes;
    boxes.reserve(plan.count);
    std::vector<std::vector<std::uint32_t>> framesOfRow(std::size_t(sheet.height()));
    std::vector<std::pair<std::int64_t, std::int64_t>> corners;
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        const std::int64_t left = std::clamp<std::int64_t>(scan.x(), 0, sheet.width());
        const std::int64_t top = std::clamp<std::int64_t>(scan.y(), 0, sheet.height());
        const std::int64_t right = std::clamp<std::int64_t>(scan.x() + plan.frameWidth, 0, sheet.width());
        const std::int64_t bottom = std::clamp<std::int64_t>(scan.y() + plan.frameHeight, 0, sheet.height());
        // Content bounds start inverted (min at right and bottom, maxX at -1), so maxX < 0
        // afterwards means the frame held no content.
        boxes.push_back({left, top, right, bottom, right, bottom, -1, -1});
        // The unclamped corner is kept because parts are measured from the frame's own corner,
        // even where that corner lies outside the sheet.
        corners.emplace_back(scan.x(), scan.y());
        for (std::int64_t y = top; y < bottom; ++y)
            framesOfRow[std::size_t(y)].push_back(scan.index());
    }
    const EmptyCellTest empty(sheet, background);
    std::vector<std::uint8_t> content(std::size_t(sheet.width()));
    for (std::int32_t y = 0; y < sheet.height(); ++y) {
        if (framesOfRow[std::size_t(y)].empty())
            continue;
        empty.markContent(y, content.data());
        for (const std::uint32_t frame : framesOfRow[std::size_t(y)]) {
            Box& b = boxes[frame];
            const auto first = std::find(content.begin() + b.left, content.begin() + b.right, 1);
            if (first == content.begin() + b.right)
                continue;
            const auto last = std::find(std::make_reverse_iterator(content.begin() + b.right),
                                        std::make_reverse_iterator(first), 1);
            b.minX = std::min<std::int64_t>(b.minX, first - content.begin());
            b.maxX = std::max<std::int64_t>(b.maxX, (last.base() - content.begin()) - 1);
            b.minY = std::min<std::int64_t>(b.minY, y);
            // Rows are visited top to bottom, so the latest row with content is the bottom one.
            b.maxY = y;
        }
    }
    std::vector<FramePart> parts;
    parts.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        if (b.maxX < 0) {
            parts.push_back({0, 0, plan.frameWidth, plan.frameHeight});
            continue;
        }
        // For example, a frame at (32, 0) whose content spans sheet columns 40..45 and rows 3..10
        // gives the part {8, 3, 6, 8}.
        parts.push_back({b.minX - corners[i].first, b.minY - corners[i].second,
                         std::int32_t(b.maxX - b.minX + 1), std::int32_t(b.maxY - b.minY + 1)});
    }
    return parts;
}

// Gives one part per sprite frame, in the plan's order: the box's offset from the frame's corner,
// and the box's size. plan.sprites must be set.
std::vector<FramePart> spriteBoxParts(const BreakPlan& plan)
{
    std::vector<FramePart> parts;
    parts.reserve(plan.sprites->frames.size());
    for (const SpriteFrame& frame : plan.sprites->frames)
        parts.push_back({frame.box.x - frame.x, frame.box.y - frame.y, std::int32_t(frame.box.width),
                         std::int32_t(frame.box.height)});
    return parts;
}

} // namespace tessarine
