/*
 * Prepares a break command. It derives a default destination and pattern from the sheet's path and
 * builds the template frame names are expanded from. It then probes that template by creating and
 * deleting a file exclusively, so an unwritable destination is refused before any frame is cut.
 */
#include "frame_export/writing/break_command.h"

#include "frame_export/sheet/folder_of.h"
#include "frame_export/sheet/messages.h"
#include "graphics/error.h"
#include "graphics/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tessarine {

SourceDefaults defaultsFor(const std::string& sourcePath)
{
    const std::string folder = folderOf(sourcePath);
    // With no '/', the whole path is the name; otherwise the name starts after the folder, which
    // keeps its trailing '/'. For "a/b/sheet.png" the folder is "a/b/" (4 characters), the name
    // "sheet.png", and the pattern "sheet ##".
    std::string name =
        sourcePath.substr(sourcePath.find_last_of('/') == std::string::npos ? 0 : folder.size());
    // Only the last extension goes: "x.tar.gz" becomes "x.tar".
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos)
        name.erase(dot);
    return {folder, name + " ##"};
}

bool CanWriteFile(const std::string& fileName)
{
    int error = 0;
    return CanWriteFile(fileName, error);
}

bool CanWriteFile(const std::string& fileName, int& error)
{
    // O_EXCL makes the probe fail rather than open a file that already has this name, so no
    // existing file is touched or truncated.
    FileDescriptor probe(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (probe.isOpen()) {
        probe.reset();
        ::unlink(fileName.c_str());
        return true;
    }
    error = errno;
    // For an existing name, the answer is whether its folder accepts new entries, since a
    // replacement is written there.
    if (error != EEXIST)
        return false;
    if (::access(folderOf(fileName).c_str(), W_OK | X_OK) == 0)
        return true;
    error = errno;
    return false;
}

std::string buildNameTemplate(const std::string& destination, const std::string& pattern,
                              const char* extension)
{
    std::string nameTemplate = destination;
    // An empty destination would give a template under "/", which is why prepareBreak requires a
    // destination first.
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
    if (int error = 0; !CanWriteFile(nameTemplate, error)) {
        // A missing folder is named: it is mostly one in the pattern.
        std::string cause = std::strerror(error);
        if (error == ENOENT)
            cause += ": " + folderOf(nameTemplate);
        throw Refusal(messages::destinationNotWritable(nameTemplate),
                      messages::destinationNotWritable(nameTemplate, cause));
    }
    return nameTemplate;
}

} // namespace tessarine
