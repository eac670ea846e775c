/*
 * Formats a run's counts and a plan's cell and pixel figures as report sentences, using the
 * singular word only for a count of exactly one.
 */
#include "frame_export/run_report.h"

namespace tessarine::run_report {
namespace {

std::string counted(std::int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string framesWritten(std::int64_t count, const std::string& folder)
{
    return counted(count, "frame", "frames") + " written to " + folder;
}

std::string emptyCellsSkipped(std::int64_t count)
{
    return counted(count, "empty cell", "empty cells") + " skipped";
}

std::string unusedPixels(const BreakPlan& plan)
{
    std::string text;
    // Each side is reported only when it is positive, so a plan with none on either side gives an
    // empty string and planSummary adds nothing.
    if (plan.unusedRight > 0)
        text = std::to_string(plan.unusedRight) + " px at the right";
    if (plan.unusedBottom > 0)
        text += (text.empty() ? "" : " and ") + std::to_string(plan.unusedBottom) + " px at the bottom";
    return text.empty() ? text : text + " are in no frame";
}

std::string planSummary(const BreakPlan& plan)
{
    const std::string size =
        std::to_string(plan.frameWidth) + " x " + std::to_string(plan.frameHeight) + " pixels";
    // A sprite plan is summed up by its sprite count and frame size alone.
    if (plan.sprites)
        return counted(plan.count, "sprite", "sprites") + " in frames of " + size;
    // Each further clause is added only when its count is positive. 12 frames with 3 skipped cells
    // give "12 frames of 32 x 32 pixels; 3 empty cells skipped".
    std::string text = counted(plan.count, "frame", "frames") + " of " + size;
    if (plan.leftOutCells > 0)
        text += "; " + counted(plan.leftOutCells, "cell", "cells") + " left out";
    if (plan.skippedCells > 0)
        text += "; " + emptyCellsSkipped(plan.skippedCells);
    if (const std::string unused = unusedPixels(plan); !unused.empty())
        text += "; " + unused;
    return text;
}

} // namespace tessarine::run_report
