#pragma once

#include <string>

namespace tessarine {

// What opening a sheet fills in: its folder with a trailing '/' ("./" for a
// bare file name) and its name without the extension, a blank and "##".
struct SourceDefaults {
    std::string destination;
    std::string pattern;
};
SourceDefaults defaultsFor(const std::string& sourcePath);

// True when a file of that name could be created. It makes the file
// exclusively and deletes it again; where the name exists already, it never
// opens it, and answers whether its folder is writable instead.
bool CanWriteFile(const std::string& fileName);
// The same, with the system's error where it answers false.
bool CanWriteFile(const std::string& fileName, int& error);

// The destination, a '/' where it does not end in one, the pattern as typed
// and the extension (".bmp", or ".png" for PNG frames): the template every
// frame's name is expanded from.
std::string buildNameTemplate(const std::string& destination, const std::string& pattern,
                              const char* extension = ".bmp");

// Throws Failure "Unable to create directory" for an empty destination, which
// no directory can be made of.
void requireDestination(const std::string& destination);

// The steps of the break command before any frame is cut: makes the
// destination with its missing parents, builds the name template and probes
// it. Returns the template. Throws Failure "Unable to create directory" for an
// empty destination and Refusal "Destination directory is not writable!..."
// when the probe fails, its detailed text naming the system's reason.
std::string prepareBreak(const std::string& destination, const std::string& pattern,
                         const char* extension = ".bmp");

} // namespace tessarine
