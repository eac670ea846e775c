#pragma once

#include "frame_export/engine_files/animations.h"
#include "frame_export/engine_files/atlas_format.h"
#include "frame_export/engine_files/atlas_writers.h"
#include "frame_export/plan/break_plan.h"
#include "frame_export/plan/break_settings.h"
#include "frame_export/sheet/file_identity.h"
#include "frame_export/writing/atomic_file.h"

#include <optional>
#include <string>

namespace tessarine {

// The engine file of the frames a plan takes, in a format: for each frame, in
// the run's order and by its file's name (no folder), the part of the sheet
// that holds its pixels (a cell cut at the sheet's edge, or a sprite's box),
// where that part lies in the frame and the frame's size; and the animations
// where the format has them. Names are escaped for the format; one that is
// not valid UTF-8 keeps its valid sequences and has each other byte written
// as the character of that code in Latin-1. Throws Refusal where two frames
// would have the same name and where the format cannot describe the cut or a
// name, and AnimationOutOfRange for an animation past the last frame.
std::string atlasText(AtlasFormat format, const BreakPlan& plan, const BreakSettings& settings,
                      const AtlasSheet& sheet, const AnimationRequest& animations = {});

// The sheet's path as seen from the folder of the atlas, for its image
// reference; both may be relative to the working folder.
std::string sheetPathFrom(const std::string& atlasPath, const std::string& sheetPath);

// An atlas being written, whole or not at all: made (unnamed, or under a
// name of its own) before the frames are written, so that a place where it
// cannot be written fails the run first, and given its name once complete.
// Throws Failure "Cannot create file ..." when it cannot be made or written,
// or where its name is no file to replace, and Refusal where it is the sheet
// (checkReplaceable). With `sync`, its data is durable before it is named,
// and its name once it is.
class AtlasFile {
  public:
    // `what` names the file in a refusal ("The atlas ... would replace the sheet itself").
    AtlasFile(const std::string& path, const std::optional<FileIdentity>& sheet, bool sync = false,
              const char* what = "atlas");
    void write(const std::string& text);

  private:
    AtomicFile m_file;
    std::string m_folder; // to make durable once the atlas is named there
};

// The atlas the window writes next to the frames: the pattern with every
// '#' removed and blanks, '_', '-' and '.' at its end taken off, or "atlas"
// where nothing is left, with the format's extension.
std::string atlasNameFor(const std::string& pattern, AtlasFormat format = AtlasFormat::jsonHash);

} // namespace tessarine
