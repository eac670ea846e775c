/*
 * Holds the texts the program shows the user. Some are fixed constants; the others are small
 * inline functions that put counts, sizes, names and system reasons into fixed sentences.
 * GridMismatch gathers the six numbers gridDoesNotFit prints into one argument. notAFileToReplace
 * names the kind of file a stat mode describes, using the POSIX S_IS macros from sys/stat.h.
 */
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

// The program's own refusals and messages, word for word as the user sees them.
namespace tessarine::messages {

inline constexpr const char* zeroFrameSize =
    "Huh? You want to make frames of zero width or height? Great idea! :P";
inline constexpr const char* noFrames = "No frames can be taken from this image with the specified settings";
// Without a '#' slot, FrameNames gives every index the same name; this text states what that would
// cause.
inline constexpr const char* noNumberSlot =
    "The file-name pattern has no '#' for the frame number, so every frame would overwrite the same file.";
inline constexpr const char* unableToCreateDirectory = "Unable to create directory";
// Ends in a blank line, which sets it apart from whatever text follows it.
inline constexpr const char* invalidImage = "Invalid image! It should be only a bitmap.\n\n";
inline constexpr const char* invalidSheet =
    "Invalid image! It should be a BMP, PNG, GIF, TGA or WebP sheet.\n\n";

// The count is printed as given. The 65536 in the text is the number of values a uint16_t frame
// index can take, 0 to 65535.
inline std::string tooManyFrames(std::int64_t count)
{
    return "Too many frames: these settings give " + std::to_string(count) +
           " frames, and one run can number at most 65536.";
}

inline constexpr const char* sixteenBitChannels =
    "This sheet has 16-bit channels, which a BMP frame cannot hold; write PNG frames (--format png).";
inline constexpr const char* noGridFound = "No grid found in this sheet.";
inline constexpr const char* noSprites = "No sprites found on this sheet's background.";
inline std::string cellsNotInLayout(std::int64_t first, std::int64_t last, std::int64_t cells)
{
    // A single cell reads in the singular: first 3 and last 3 give "Cell 3", while 3 and 5 give
    // "Cells 3-5".
    const std::string which = first == last ? "Cell " + std::to_string(first)
                                            : "Cells " + std::to_string(first) + "-" + std::to_string(last);
    return which + " to leave out: this layout has " + std::to_string(cells) + " cells, numbered from 1.";
}
inline std::string tooManySprites(std::size_t pieces)
{
    // The count is printed after "more than", as the number of pieces the sheet went past.
    return "Too many sprites: this sheet holds more than " + std::to_string(pieces) +
           " separate pieces on its background, and one run can cut at most 65536 sprites. Is the "
           "background the right colour?";
}
inline constexpr const char* sameNameInAtlas = "Two frames would have the same name in the atlas.";
// "The Tiled file cannot describe this cut: its frames are sprites, ..."
inline std::string atlasCannotDescribe(const std::string& format, const std::string& reason)
{
    return "The " + format + " file cannot describe this cut: " + reason;
}
inline std::string animationPastLastFrame(const std::string& name, std::int64_t frame, std::int64_t frames)
{
    // The noun follows the count: 1 ends in " frame.", and any other number ends in " frames.".
    return "The animation \"" + name + "\" takes frame " + std::to_string(frame) + ", and the run writes " +
           std::to_string(frames) + (frames == 1 ? " frame." : " frames.");
}

inline std::string spriteDoesNotFit(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                                    std::int64_t frameWidth, std::int64_t frameHeight)
{
    // For example: "The sprite at 4,8 (20 x 30) does not fit a frame of 16 x 16."
    return "The sprite at " + std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(width) +
           " x " + std::to_string(height) + ") does not fit a frame of " + std::to_string(frameWidth) +
           " x " + std::to_string(frameHeight) + ".";
}
inline constexpr const char* everyCellEmpty =
    "Every cell of this sheet is empty, so there is nothing to write.";

// A grid of cells and the sheet it was asked to fit.
struct GridMismatch {
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    std::int64_t cellWidth = 0;
    std::int64_t cellHeight = 0;
    std::int64_t sheetWidth = 0;
    std::int64_t sheetHeight = 0;
};

inline std::string gridDoesNotFit(const GridMismatch& g)
{
    // For example: "A grid of 4 x 2 cells of 32 x 32 pixels does not fit this sheet of 100 x 64
    // pixels."
    return "A grid of " + std::to_string(g.columns) + " x " + std::to_string(g.rows) + " cells of " +
           std::to_string(g.cellWidth) + " x " + std::to_string(g.cellHeight) +
           " pixels does not fit this sheet of " + std::to_string(g.sheetWidth) + " x " +
           std::to_string(g.sheetHeight) + " pixels.";
}

inline std::string offsetOutOfRange(std::int64_t x, std::int64_t y)
{
    // Both values are printed as given, so a negative one shows with its sign.
    return "The offset must be 0 to 65535 pixels across and down, not " + std::to_string(x) + "," +
           std::to_string(y) + ".";
}

inline std::string gapOutOfRange(std::int64_t x, std::int64_t y)
{
    // As with the offset, both values are printed as given.
    return "The gap must be 0 to 65535 pixels across and down, not " + std::to_string(x) + "," +
           std::to_string(y) + ".";
}

inline std::string gridOutOfRange(std::int64_t columns, std::int64_t rows)
{
    // Columns come first, then rows: "not 0 x 3".
    return "The grid must have 1 to 65535 columns and rows, not " + std::to_string(columns) + " x " +
           std::to_string(rows) + ".";
}

inline std::string frameTooLarge(std::int64_t width, std::int64_t height, std::int64_t limit)
{
    // The limit is a single pixel count, printed whole after "larger than".
    return "A frame of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels is larger than " + std::to_string(limit) +
           " pixels, the largest picture Tessarine reads; choose a smaller frame size.";
}

inline constexpr const char* outOfMemory = "There is not enough memory for this sheet and frame size; close "
                                           "other programs or choose smaller frames.";

inline std::string countAboveFrames(std::int64_t asked, std::int64_t available)
{
    return "The run was asked for " + std::to_string(asked) + " frames, but these settings give only " +
           std::to_string(available) + ".";
}

inline std::string cannotReadSource(const std::string& fileName, const std::string& reason)
{
    // Quotes the file name and puts the reason after a colon.
    return "cannot read \"" + fileName + "\": " + reason;
}

inline std::string destinationNotWritable(const std::string& nameTemplate)
{
    // A blank line sets the name template apart below the first line.
    return "Destination directory is not writable!\n\n" + nameTemplate;
}

// The same with the system's reason after the first line ("No such file or
// directory: out/sub/", "File name too long").
inline std::string destinationNotWritable(const std::string& nameTemplate, const std::string& cause)
{
    // The cause goes in parentheses on the first line, before the blank line and the template.
    return "Destination directory is not writable! (" + cause + ")\n\n" + nameTemplate;
}

inline constexpr const char* sheetShrank = "The sheet's file shrank while frames were cut from it.";

// Why a name the run would write is left alone: what is there now.
inline std::string notAFileToReplace(unsigned mode)
{
    // Checks for a folder, FIFO, socket, then a character or block device; any other mode gives
    // "no regular file".
    const char* kind = S_ISDIR(mode)                    ? "a folder"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISSOCK(mode)                 ? "a socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                        : "no regular file";
    // Reads, for example, "It is a folder, which a run never replaces."
    return std::string("It is ") + kind + ", which a run never replaces.";
}

inline std::string replacesSheet(const std::string& what, const std::string& fileName)
{
    // For example, what "atlas" and name "sheet.png" give "The atlas "sheet.png" would replace the
    // sheet itself; ...".
    return "The " + what + " \"" + fileName +
           "\" would replace the sheet itself; choose another name or folder for it.";
}

inline std::string cannotSyncFolder(const std::string& folder, const std::string& reason)
{
    // The reason follows the folder's sentence after a full stop and a space.
    return "Cannot make the names in \"" + folder + "\" durable. " + reason;
}

inline std::string cannotCreateFile(const std::string& fileName, const std::string& reason)
{
    // Built like cannotSyncFolder: the quoted file name, then the reason after a full stop.
    return "Cannot create file \"" + fileName + "\". " + reason;
}

} // namespace tessarine::messages
