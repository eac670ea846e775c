/*
 * Cuts one frame at a time into bitmaps it reuses. Where the frame layout shares the sheet's
 * bytes, the cut is the result; otherwise the cut keeps the sheet's layout and is converted
 * afterwards. When the plan has parts, each frame's part is copied out last. The returned
 * reference points into the cutter's own bitmaps, so the next cut changes it.
 */
#include "frame_export/writing/frame_cutter.h"

#include <algorithm>

namespace tessarine {

FrameCutter::FrameCutter(const Bitmap& source, const BreakPlan& plan, FrameFileFormat format)
    : m_source(source), m_plan(plan), m_layout(frameLayoutFor(source, format)),
      m_sameBytes(m_layout.sameBytes)
{
}

void FrameCutter::makeBitmaps()
{
    // Frames are cut in the sheet's layout, and converted where the file
    // format needs another.
    const std::int32_t width = m_plan.frameWidth, height = m_plan.frameHeight;
    // With a different layout, cutting in the sheet's own format keeps the copy byte for byte, and
    // conversion follows as a separate step.
    m_cut = m_sameBytes ? Bitmap(width, height, m_layout.format, m_layout.colourTable)
                        : Bitmap(width, height, m_source.format(), m_source.colourTable());
    m_cut.setPngChunks(m_source.pngChunks());
    m_cut.fillWhite();
    if (!m_sameBytes) {
        m_converted = Bitmap(width, height, m_layout.format, m_layout.colourTable);
        m_converted.setPngChunks(m_source.pngChunks());
    }
}

const Bitmap& FrameCutter::cut(const FrameScan& scan)
{
    if (m_cut.isEmpty())
        makeBitmaps();
    // A sprite's frame is its box on the background; a cell's frame the
    // sheet there, white past its edge.
    std::int32_t insideWidth = m_plan.frameWidth, insideHeight = m_plan.frameHeight;
    if (m_plan.sprites) {
        const SpriteBox& box = m_plan.sprites->frames[scan.index()].box;
        // Boxes differ from frame to frame, so the background fill is laid again for each frame
        // before the box is copied to its offset from the scan position.
        m_cut.fill(m_plan.sprites->fill);
        m_cut.copyRectangle(m_source, std::int32_t(box.x), std::int32_t(box.y), std::int32_t(box.width),
                            std::int32_t(box.height), std::int32_t(box.x - scan.x()),
                            std::int32_t(box.y - scan.y()));
    } else {
        m_cut.copyFrom(m_source, scan.x(), scan.y());
        // The inside size is the frame's extent on the sheet, clamped to 0 through the frame size;
        // a sheet 100 pixels wide with 64-wide frames gives 36 for the frame at x 64.
        insideWidth =
            std::int32_t(std::clamp<std::int64_t>(m_source.width() - scan.x(), 0, m_plan.frameWidth));
        insideHeight =
            std::int32_t(std::clamp<std::int64_t>(m_source.height() - scan.y(), 0, m_plan.frameHeight));
    }
    if (m_sameBytes)
        return cutDown(m_cut, scan);
    convertFrame(m_cut, m_converted, insideWidth, insideHeight);
    return cutDown(m_converted, scan);
}

const Bitmap& FrameCutter::cutDown(const Bitmap& frame, const FrameScan& scan)
{
    if (!m_plan.parts)
        return frame;
    const FramePart& part = (*m_plan.parts)[scan.index()];
    // A part covering the whole frame returns the frame itself without a copy.
    if (part.x == 0 && part.y == 0 && part.width == frame.width() && part.height == frame.height())
        return frame;
    // The part bitmap is remade only when the part's size changes, and is reused otherwise.
    if (m_part.width() != part.width || m_part.height() != part.height)
        m_part = Bitmap(part.width, part.height, frame.format(), frame.colourTable());
    m_part.setPngChunks(frame.pngChunks());
    m_part.copyRectangle(frame, std::int32_t(part.x), std::int32_t(part.y), part.width, part.height, 0, 0);
    return m_part;
}

} // namespace tessarine
