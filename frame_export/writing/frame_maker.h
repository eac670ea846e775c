#pragma once

#include "frame_export/plan/break_plan.h"
#include "frame_export/plan/break_settings.h"
#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/frame_file_name.h"
#include "frame_export/writing/atomic_file.h"
#include "frame_export/writing/frame_cutter.h"
#include "graphics/bmp.h"
#include "graphics/png.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessarine {

class FileCalls;

// What one thread keeps while it makes frames: its own scan, names, cutter
// and encoders, since no two threads share them. It chooses, frame by frame,
// how the frame's file is written: straight from the sheet's rows where the
// frame lies in the sheet in its own layout and file format, else cut (and
// converted) first.
class FrameMaker {
  public:
    FrameMaker(const Bitmap& source, const BreakPlan& plan, const BreakSettings& settings, FileCalls& calls);

    // Frame `index`, written but not yet named; none for a frame whose
    // pixels are an earlier one's (the plan's sameAs). Frames come in
    // increasing order. Throws Failure when it cannot be written, also where the sheet's
    // mapped file lost some of the frame's pixels meanwhile.
    std::unique_ptr<AtomicFile> make(std::uint32_t index);

  private:
    // Whether the frame just read was the sheet's pixels, with nothing read
    // where its file has shrunk since.
    bool sourceIntact() const;
    bool closeMayReportWriteErrors(const std::string& path);

    const Bitmap& m_source;
    const BreakPlan& m_plan;
    FileCalls& m_calls;
    FrameScan m_scan;
    FrameNames m_names;
    FrameCutter m_cutter;
    std::optional<BmpPartFiles> m_bmpParts;
    std::int32_t m_width;
    std::int32_t m_height;
    std::optional<PngEncoder> m_png;
    bool m_sync;
    std::function<void(std::int32_t)> m_waitForRows;
    bool m_inPlace = false;            // frames that lie wholly in the sheet are its own bytes
    std::vector<std::uint8_t> m_bytes; // a BMP frame's file
    std::string m_folder;
    bool m_closeMayReportWriteErrors = true;
};

} // namespace tessarine
