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

// What writing a run's frames keeps from frame to frame: their file format,
// one buffer for a file's bytes, and what the file system of the folder
// written last says.
class FrameFiles {
  public:
    FrameFiles(FrameFileFormat format, int compression) : m_format(format), m_compression(compression) {}
    FrameFileFormat format() const { return m_format; }
    int compression() const { return m_compression; }
    std::vector<std::uint8_t> bytes;
    bool closeMayReportWriteErrors(const std::string& folder);

  private:
    FrameFileFormat m_format;
    int m_compression;
    std::string m_folder;
    bool m_closeMayReportWriteErrors = true;
};

// Cuts a plan's frames from the sheet as their files hold them, in the frame
// layout of a file format (frame_format.h), one at a time into one bitmap.
class FrameCutter {
  public:
    FrameCutter(const Bitmap& source, const BreakPlan& plan, FrameFileFormat format);
    // The frame at the scan's place; valid until the next call.
    const Bitmap& cut(const FrameScan& scan);

  private:
    const Bitmap& m_source;
    const BreakPlan& m_plan;
    bool m_sameBytes = true;
    Bitmap m_cut;
    Bitmap m_converted;
};

// Writes `frame` as a BMP or PNG file named by the template's name for `index`,
// replacing any file of that name only once the new one is complete. Throws
// Failure "Cannot create file ..." when it cannot.
void SaveFrame(const Bitmap& frame, FrameNames& nameTemplate, std::uint16_t index, FrameFiles& files);

// Cuts `source` into frames as planBreak plans them and saves each in the
// frame layout of the settings' file format (frame_format.h), numbered
// from the first index (wrapping at 65536), moving the progress to k + 1 for
// the k-th frame before it is written. Pixels past the source's edge are
// white. Returns the plan it wrote. Throws Refusal for settings that make no
// run, before anything is written, and Failure when a frame cannot be
// written; frames written before it stay.
BreakPlan BreakBitmap(const Bitmap& source, const BreakSettings& settings, ProgressSink& progress);

// The same for a plan already made of these settings, so that what else is
// written of it (an atlas) follows the very frames the run writes.
void writeFrames(const Bitmap& source, const BreakPlan& plan, const BreakSettings& settings,
                 ProgressSink& progress);

} // namespace tessarine
