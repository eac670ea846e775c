/*
 * Sets up a break's destination. It derives a default folder and name pattern from a source path,
 * joins destination, pattern and extension into the frames' name template, and probes whether a
 * file of that name could be written; prepareBreak runs these steps in order.
 */
#include "frame_export/break_command.h"

#include "frame_export/folder_of.h"
#include "frame_export/messages.h"
#include "graphics/error.h"
#include "graphics/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tessarine {

SourceDefaults defaultsFor(const std::string& sourcePath)
{
    const std::string folder = folderOf(sourcePath);
    // With no '/', the whole path is the name; otherwise the name starts where the folder's length
    // ends.
    std::string name =
        sourcePath.substr(sourcePath.find_last_of('/') == std::string::npos ? 0 : folder.size());
    // Only the last extension goes: "walk.sheet.png" gives the pattern "walk.sheet ##".
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos)
        name.erase(dot);
    return {folder, name + " ##"};
}

bool CanWriteFile(const std::string& fileName)
{
    // O_EXCL makes the open fail with EEXIST when a file is already there, so a file this probe
    // does make is new and may be removed.
    FileDescriptor probe(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (probe.isOpen()) {
        probe.reset();
        ::unlink(fileName.c_str());
        return true;
    }
    // An existing file can still be replaced when its folder lets entries be written and searched.
    if (errno != EEXIST)
        return false;
    return ::access(folderOf(fileName).c_str(), W_OK | X_OK) == 0;
}

std::string buildNameTemplate(const std::string& destination, const std::string& pattern,
                              const char* extension)
{
    std::string nameTemplate = destination;
    // "out" and "out/" both give "out/walk ##.png" for pattern "walk ##" and extension ".png".
    if (nameTemplate.empty() || nameTemplate.back() != '/')
        nameTemplate += '/';
    return nameTemplate + pattern + extension;
}

void requireDestination(const std::string& destination)
{
    if (destination.empty())
        throw Failure(messages::unableToCreateDirectory);
}

std::string prepareBreak(const std::string& destination, const std::string& pattern, const char* extension)
{
    requireDestination(destination);
    // A failure here shows in the probe below, with the template named.
    std::error_code ignored;
    std::filesystem::create_directories(destination, ignored);
    const std::string nameTemplate = buildNameTemplate(destination, pattern, extension);
    if (!CanWriteFile(nameTemplate))
        throw Refusal(messages::destinationNotWritable(nameTemplate));
    return nameTemplate;
}

} // namespace tessarine
