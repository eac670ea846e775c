#pragma once

#include "frame_export/plan/break_plan.h"
#include "frame_export/sheet/file_identity.h"
#include "frame_export/writing/atomic_file.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tessarine {

// What an atlas says of the sheet it describes.
struct AtlasSheet {
    std::string imageName; // the sheet's file name, no folder
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string appVersion;
};

// The atlas of the frames a plan takes, as the JSON hash that 2-D engines
// read: for each frame, in the run's order and keyed by its file's name (no
// folder), the part of the sheet that holds its pixels (a cell cut at the
// sheet's edge, or a sprite's box), where that part lies in the frame and the
// frame's size. A name that is not valid UTF-8 keeps its valid sequences and
// has each other byte written as the character of that code in Latin-1, so
// that the file always parses. Throws Refusal where two frames would have the
// same name.
std::string atlasJson(const BreakPlan& plan, const std::string& nameTemplate, const AtlasSheet& sheet);

// An atlas being written, whole or not at all: made (unnamed, or under a
// name of its own) before the frames are written, so that a place where it
// cannot be written fails the run first, and given its name once complete.
// Throws Failure "Cannot create file ..." when it cannot be made or written,
// or where its name is no file to replace, and Refusal where it is the sheet
// (checkReplaceable). With `sync`, its data is durable before it is named,
// and its name once it is.
class AtlasFile {
  public:
    AtlasFile(const std::string& path, const std::optional<FileIdentity>& sheet, bool sync = false);
    void write(const std::string& json);

  private:
    AtomicFile m_file;
    std::string m_folder; // to make durable once the atlas is named there
};

// The atlas the window writes next to the frames: the pattern with every
// '#' removed and blanks, '_', '-' and '.' at its end taken off, or "atlas"
// where nothing is left, with ".json".
std::string atlasNameFor(const std::string& pattern);

} // namespace tessarine
