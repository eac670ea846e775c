#pragma once

#include "frame_export/finding/grid_detection.h"
#include "frame_export/finding/sheet_sprites.h"
#include "frame_export/plan/break_plan.h"
#include "frame_export/sheet/sheet_layout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessarine {

// The layout a sheet was cut with, found or given.
struct UsedLayout {
    std::string options; // as the options that give it: "-W 32 -H 32 --offset 1,1"
    std::int64_t frameWidth = 0;
    std::int64_t frameHeight = 0;
    std::optional<SheetLayout> layout;     // none for the classic rule
    std::optional<SpriteSettings> sprites; // for sprites
};

// What became of one sheet of a run: what the summary and --json say of it.
struct SheetReport {
    std::string source;
    int status = 0;          // 0, 1 (refused or failed), 2 (bad usage)
    std::string error;       // the reason, as the user reads it; empty when none
    bool usage = false;      // bad usage: the help is pointed to
    bool namesSheet = false; // the error names the sheet already
    std::optional<UsedLayout> used;
    std::optional<BreakPlan> plan; // the frames the run took
    std::string nameTemplate;
    std::uint32_t framesWritten = 0;
    std::vector<std::pair<std::string, FoundGrid>> guesses; // --detect: options and numbers, best first
};

} // namespace tessarine
