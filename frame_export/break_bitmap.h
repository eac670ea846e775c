#pragma once

#include "frame_export/break_settings.h"
#include "frame_export/frame_file_name.h"
#include "frame_export/frame_scan.h"
#include "frame_export/progress.h"
#include "graphics/bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessarine {

class FileCalls;

// Cuts a plan's frames from the sheet as their files hold them, in the frame
// layout of a file format (frame_format.h), one at a time into one bitmap.
class FrameCutter {
  public:
    FrameCutter(const Bitmap& source, const BreakPlan& plan, FrameFileFormat format);
    // The frame at the scan's place; valid until the next call.
    const Bitmap& cut(const FrameScan& scan);
    // Whether the frames keep the sheet's own pixel layout, so that a cell's
    // bytes are the sheet's.
    bool keepsSheetLayout() const { return m_sameBytes; }

  private:
    const Bitmap& m_source;
    const BreakPlan& m_plan;
    bool m_sameBytes = true;
    Bitmap m_cut;
    Bitmap m_converted;
};

// Cuts `source` into frames as planBreak plans them and saves each in the
// frame layout of the settings' file format (frame_format.h), numbered
// from the first index (wrapping at 65536), moving the progress to k + 1 for
// the k-th frame before it is named. Frames may be made on threads of their
// own (BreakSettings::workers), but each gets its name in order, and only
// once it is complete. Pixels past the source's edge are white. Returns the
// plan it wrote. Throws Refusal for settings that make no run, and where a
// frame would replace the sheet, and Failure where a frame's name is no file
// to replace (checkFrameNames), before anything is written; Failure when a
// frame cannot be written, and RunCancelled when the settings' cancel is
// set: the frames before it stay, and none after it is left.
BreakPlan BreakBitmap(const Bitmap& source, const BreakSettings& settings, ProgressSink& progress);

// The same for a plan already made of these settings, so that what else is
// written of it (an atlas) follows the very frames the run writes.
void writeFrames(const Bitmap& source, const BreakPlan& plan, const BreakSettings& settings,
                 ProgressSink& progress);

} // namespace tessarine
