#pragma once

#include "frame_export/plan/break_plan.h"
#include "frame_export/sheet/file_identity.h"

#include <optional>
#include <string>
#include <vector>

namespace tessarine {

// A run replaces only regular files and symbolic links (the link itself,
// never what it points to). Throws Failure "Cannot create file ..." where
// `path` is a folder, a device, a FIFO or a socket, and Refusal where it is
// the sheet itself; `what` names the file in that refusal ("frame", "atlas").
void checkReplaceable(const std::string& path, const std::optional<FileIdentity>& sheet, const char* what);

// The same for the name of every frame a plan writes, before any is
// written, but for folders, where the frame itself fails: each folder the
// frames go to is read once. With
// `removeStaleTemporaries`, the temporary files that a run whose process is
// gone left there (killed before it could remove them) are removed too.
// Returns the folders, in the order the frames first reach them.
std::vector<std::string> checkFrameNames(const BreakPlan& plan, const std::string& nameTemplate,
                                         const std::optional<FileIdentity>& sheet,
                                         bool removeStaleTemporaries);

// Makes a folder's entries durable: the names its files were given.
// Throws Failure with the system's reason when it cannot.
void syncFolder(const std::string& folder);

} // namespace tessarine
