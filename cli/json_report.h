#pragma once

#include "cli/sheet_report.h"

#include <string>
#include <vector>

namespace tessarine {

// The run as one JSON object, for scripts:
//   {"sheets": [{"source", "status", "error", "layout": {"options", "rule", "frameWidth",
//    "frameHeight", "offset", "gap", "grid", "order", "partial", "skipEmpty"}, "frames": [{"file",
//    "number", "x", "y", "w", "h", "sameAs"}], "guesses": [...]}], "dryRun", "framesWritten",
//    "sheetsFailed"}
// A name that is not valid UTF-8 has each byte that is no part of a
// character written as the Latin-1 character of its code.
std::string jsonReport(const std::vector<SheetReport>& sheets, bool dryRun);

} // namespace tessarine
