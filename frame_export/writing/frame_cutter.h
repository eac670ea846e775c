#pragma once

#include "frame_export/plan/break_plan.h"
#include "frame_export/plan/frame_format.h"
#include "frame_export/plan/frame_scan.h"
#include "graphics/bitmap.h"

namespace tessarine {

// Cuts a plan's frames from the sheet as their files hold them, in the frame
// layout of a file format (frame_format.h), one at a time into one bitmap;
// cut down to their parts where the plan has them.
class FrameCutter {
  public:
    FrameCutter(const Bitmap& source, const BreakPlan& plan, FrameFileFormat format);
    // The frame at the scan's place; valid until the next call.
    const Bitmap& cut(const FrameScan& scan);
    // Whether the frames keep the sheet's own pixel layout, so that a cell's
    // bytes are the sheet's.
    bool keepsSheetLayout() const { return m_sameBytes; }

  private:
    // The frame's bitmaps, made at the first cut: a maker that writes every
    // frame straight from the sheet never needs them.
    void makeBitmaps();
    // The frame's part, where the plan cuts frames down.
    const Bitmap& cutDown(const Bitmap& frame, const FrameScan& scan);

    const Bitmap& m_source;
    const BreakPlan& m_plan;
    FrameLayout m_layout;
    bool m_sameBytes = true;
    Bitmap m_cut;
    Bitmap m_converted;
    Bitmap m_part;
};

} // namespace tessarine
