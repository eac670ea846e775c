#include "cli/sheet_sources.h"

#include "graphics/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tessarine {
namespace {

namespace fs = std::filesystem;

// Whether the file starts as a BMP or a PNG does. It is opened without
// blocking, so that nothing but a regular file's first bytes is waited for.
bool looksLikeASheet(const fs::path& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return false;
    std::array<unsigned char, 8> head{};
    const ssize_t read = ::read(file.get(), head.data(), head.size());
    static constexpr unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return (read == 8 && std::memcmp(head.data(), png, 8) == 0) ||
           (read >= 2 && head[0] == 'B' && head[1] == 'M');
}

template <class Walk>
void collect(const fs::path& folder, std::vector<std::string>& sheets, std::error_code& error)
{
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
            sheets.push_back({source, "the folder \"" + source + "\" holds no BMP or PNG sheet"});
            continue;
        }
        std::sort(found.begin(), found.end());
        for (std::string& path : found)
            sheets.push_back({std::move(path), ""});
    }
    return sheets;
}

std::string sheetName(const std::string& path)
{
    return fs::path(path).stem().string();
}

} // namespace tessarine
