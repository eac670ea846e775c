/*
 * Builds a run's report sentences from counts and from a plan's fields, using one helper for
 * singular and plural. framesFolder decides which folder the written-frames sentence names, and
 * escapedName makes a path fit on one line.
 */
#include "frame_export/plan/run_report.h"

#include "frame_export/sheet/folder_of.h"

#include <filesystem>

namespace tessarine::run_report {
namespace {

std::string counted(std::int64_t count, const char* one, const char* many)
{
    // Only exactly 1 is singular, so 0 reads "0 frames".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string framesWritten(std::int64_t count, const std::string& folder)
{
    return counted(count, "frame", "frames") + " written to " + folder;
}

std::string sheetsWritten(std::int64_t sheets, std::int64_t frames)
{
    return counted(sheets, "sheet", "sheets") + ", " + counted(frames, "frame", "frames") + " written";
}

std::string framesFolder(const std::string& nameTemplate, const std::string& destination)
{
    namespace fs = std::filesystem;
    // Only the name after the last '/' holds the number slot: every frame is in one folder.
    const std::string folder = folderOf(nameTemplate);
    // A number slot in the folder part sends frames to several folders, so no single folder is
    // named.
    if (folder.find('#') != std::string::npos)
        return destination;
    // Paths are compared lexically normalized, and a trailing separator is dropped through
    // parent_path, so "frames/" and "frames" compare equal.
    const auto normal = [](const std::string& path) {
        fs::path p = fs::path(path).lexically_normal();
        return p.has_filename() || p.empty() ? p : p.parent_path();
    };
    const fs::path frames = normal(folder);
    // An empty destination is compared as the current folder. When the two match, destination is
    // returned as the user wrote it.
    return frames == normal(destination.empty() ? "./" : destination + "/") ? destination : frames.string();
}

std::string cancelled(std::int64_t count, const std::string& folder)
{
    return "Cancelled: " + framesWritten(count, folder);
}

std::string interrupted(std::int64_t framesWritten)
{
    return "Interrupted: " + counted(framesWritten, "frame", "frames") + " written before it.";
}

std::string escapedName(const std::string& path)
{
    std::string text;
    text.reserve(path.size());
    // Doubling the backslash keeps escapes unambiguous: a name holding a backslash and then n
    // comes out as three characters, never as an escaped newline.
    for (const char c : path) {
        if (c == '\n')
            text += "\\n";
        else if (c == '\t')
            text += "\\t";
        else if (c == '\\')
            text += "\\\\";
        else
            text += c;
    }
    return text;
}

std::string emptyCellsSkipped(std::int64_t count)
{
    return counted(count, "empty cell", "empty cells") + " skipped";
}

std::string unusedPixels(const BreakPlan& plan)
{
    std::string text;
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
    // Sprite plans get the short form; cell counts and unused pixels are not reported for them.
    if (plan.sprites)
        return counted(plan.count, "sprite", "sprites") + " in frames of " + size;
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
