#pragma once

#include "frame_export/frame_file_name.h"
#include "frame_export/frame_scan.h"
#include "frame_export/progress.h"
#include "graphics/bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessarine {

// Writes `frame` as a BMP file named by the template's name for `index`,
// replacing any file of that name only once the new one is complete. `scratch`
// holds the file's bytes and is reused from frame to frame. Throws Failure
// "Cannot create file ..." when it cannot.
void SaveFrame(const Bitmap& frame, FrameNames& nameTemplate, std::uint16_t index,
               std::vector<std::uint8_t>& scratch);

// Cuts `source` into frameWidth x frameHeight frames in scan order and saves
// each, numbered from firstIndex (wrapping at 65536). A count of 0 asks for it
// to be computed from the sizes. Pixels past the source's edge are white.
// Throws Refusal for settings that make no run, and Failure when a frame
// cannot be written; frames written before it stay.
void BreakBitmap(const Bitmap& source, const std::string& nameTemplate, std::uint16_t frameWidth,
                 std::uint16_t frameHeight, std::uint16_t firstIndex, std::uint32_t count,
                 ProgressSink& progress);

// The plan of a run over `source` (see PlanBreak), also refused when it would
// write more than one frame over the same file because the name template has
// no number slot.
BreakPlan planRun(const Bitmap& source, const FrameNames& names, std::uint16_t frameWidth,
                  std::uint16_t frameHeight, std::uint32_t count);

} // namespace tessarine
