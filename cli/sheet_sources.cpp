/*
 * Turns the sources named on the command line into a list of sheets to cut, each with an empty
 * problem or the reason it gives none. A source that is not a folder is passed through as it is. A
 * folder is walked, flat or recursively, and keeps only the regular files whose first bytes, and
 * for TGA whose extension, mark them as a sheet. The kept files are sorted by path.
 */
#include "cli/sheet_sources.h"

#include "graphics/file_descriptor.h"
#include "graphics/picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace tessarine {
namespace {

namespace fs = std::filesystem;

// Whether the file starts as a BMP, PNG, GIF or WebP does, or, named .tga, as
// a TGA's header can (a TGA has no signature). It is opened without
// blocking, so that nothing but a regular file's first bytes is waited for.
bool looksLikeASheet(const fs::path& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return false;
    // A failed read (-1) is clamped to 0 and a short file gives a shorter span, so sheetFormatOf
    // sees only bytes that were really read.
    std::array<std::uint8_t, sheetHeadBytes> head{};
    const ssize_t read = ::read(file.get(), head.data(), head.size());
    const std::optional<SheetFormat> format =
        sheetFormatOf(std::span<const std::uint8_t>(head.data(), std::size_t(std::max<ssize_t>(read, 0))));
    // Any answer but TGA is final; a TGA match is too weak alone and must be confirmed by the
    // extension.
    if (format != SheetFormat::tga)
        return format.has_value();
    // Lowered first, so ".TGA" and ".Tga" count as well.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".tga";
}

template <class Walk>
void collect(const fs::path& folder, std::vector<std::string>& sheets, std::error_code& error)
{
    // Any error, including one from is_regular_file, ends the walk; the caller then reports the
    // whole folder rather than the files found so far.
    for (Walk walk(folder, error), end; !error && walk != end; walk.increment(error))
        if (walk->is_regular_file(error) && looksLikeASheet(walk->path()))
            sheets.push_back(walk->path().string());
}

} // namespace

std::vector<SheetSource> sheetsOf(const std::vector<std::string>& sources, bool recursive)
{
    std::vector<SheetSource> sheets;
    for (const std::string& source : sources) {
        std::error_code error;
        // A path that cannot be checked also lands here, as a file, so its own run reports why it
        // cannot be read.
        if (!fs::is_directory(source, error)) {
            sheets.push_back({source, ""});
            continue;
        }
        std::vector<std::string> found;
        if (recursive)
            collect<fs::recursive_directory_iterator>(source, found, error);
        else
            collect<fs::directory_iterator>(source, found, error);
        if (error) {
            sheets.push_back({source, "cannot read the folder \"" + source + "\": " + error.message()});
            continue;
        }
        if (found.empty()) {
            sheets.push_back(
                {source, "the folder \"" + source + "\" holds no sheet (BMP, PNG, GIF, TGA or WebP)"});
            continue;
        }
        // Sorting is by the whole path string, so with recursion a subfolder's files fall among
        // their parent's by name.
        std::sort(found.begin(), found.end());
        for (std::string& path : found)
            sheets.push_back({std::move(path), ""});
    }
    return sheets;
}

std::string sheetName(const std::string& path)
{
    // For "sheets/hero.png" this gives "hero"; for "a.b.png" it gives "a.b".
    return fs::path(path).stem().string();
}

} // namespace tessarine
