/*
 * Keeps the refusals and messages the user sees in one place, as constant texts and as small
 * builders that splice numbers and names into the sentence.
 */
#pragma once

#include <cstdint>
#include <string>

// The program's own refusals and messages, word for word as the user sees them.
namespace tessarine::messages {

// inline lets every file that includes this header share one definition of each constant and
// builder.
inline constexpr const char* zeroFrameSize =
    "Huh? You want to make frames of zero width or height? Great idea! :P";
inline constexpr const char* noFrames = "No frames can be taken from this image with the specified settings";
inline constexpr const char* noNumberSlot =
    "The file-name pattern has no '#' for the frame number, so every frame would overwrite the same file.";
inline constexpr const char* unableToCreateDirectory = "Unable to create directory";
inline constexpr const char* invalidImage = "Invalid image! It should be only a bitmap.\n\n";

// tooManyFrames(70000) gives "Too many frames: these settings give 70000 frames, and one run can
// number at most 65536."
inline std::string tooManyFrames(std::int64_t count)
{
    return "Too many frames: these settings give " + std::to_string(count) +
           " frames, and one run can number at most 65536.";
}

inline constexpr const char* sixteenBitChannels =
    "This sheet has 16-bit channels, which a BMP frame cannot hold; write PNG frames (--format png).";
inline constexpr const char* noGridFound = "No grid found in this sheet.";
inline constexpr const char* everyCellEmpty =
    "Every cell of this sheet is empty, so there is nothing to write.";

// The arguments go columns, rows, cell width, cell height, sheet width, sheet height: (4, 2, 16,
// 16, 60, 32) gives "A grid of 4 x 2 cells of 16 x 16 pixels does not fit this sheet of 60 x 32
// pixels."
inline std::string gridDoesNotFit(std::int64_t columns, std::int64_t rows, std::int64_t cellWidth,
                                  std::int64_t cellHeight, std::int64_t width, std::int64_t height)
{
    return "A grid of " + std::to_string(columns) + " x " + std::to_string(rows) + " cells of " +
           std::to_string(cellWidth) + " x " + std::to_string(cellHeight) +
           " pixels does not fit this sheet of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels.";
}

inline std::string countAboveFrames(std::int64_t asked, std::int64_t available)
{
    // countAboveFrames(10, 6) gives "The run was asked for 10 frames, but these settings give only
    // 6."
    return "The run was asked for " + std::to_string(asked) + " frames, but these settings give only " +
           std::to_string(available) + ".";
}

inline std::string cannotReadSource(const std::string& fileName, const std::string& reason)
{
    // The file name is quoted, and the reason follows a colon.
    return "cannot read \"" + fileName + "\": " + reason;
}

inline std::string destinationNotWritable(const std::string& nameTemplate)
{
    // The name template follows after a blank line.
    return "Destination directory is not writable!\n\n" + nameTemplate;
}

inline std::string cannotCreateFile(const std::string& fileName, const std::string& reason)
{
    return "Cannot create file \"" + fileName + "\". " + reason;
}

} // namespace tessarine::messages
