#include "frame_export/writing/replaced_files.h"

#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/folder_of.h"
#include "frame_export/sheet/frame_file_name.h"
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/atomic_file.h"
#include "graphics/error.h"
#include "graphics/file_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace tessarine {
namespace {

// What stands at a name that the run must not replace.
struct Obstacle {
    unsigned mode = 0; // a folder, device, FIFO or socket; 0 for the sheet
};

// The entries of one folder that a frame's name must not take.
using Obstacles = std::unordered_map<std::string, Obstacle>;

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// The file mode of a directory entry's type where it is a device, FIFO or
// socket, which no run replaces; 0 for any other.
unsigned specialFileMode(unsigned type)
{
    switch (type) {
    case DT_CHR:
        return S_IFCHR;
    case DT_BLK:
        return S_IFBLK;
    case DT_FIFO:
        return S_IFIFO;
    case DT_SOCK:
        return S_IFSOCK;
    default:
        return 0;
    }
}

bool processIsGone(pid_t pid)
{
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Reads a folder once: the names of devices, FIFOs and sockets, the names of
// the sheet (the same file by device and inode; a link to it is replaced
// as a link), and, where asked, the temporaries of runs that are gone. A
// folder at a frame's name is left to the frame, which fails there: no
// rename replaces a folder.
Obstacles survey(const std::string& folder, const std::optional<FileIdentity>& sheet, bool removeStale)
{
    Obstacles obstacles;
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
    if (!directory)
        return obstacles; // a folder that is not there yet holds nothing; the probe has its say
    const int fd = ::dirfd(directory.get());
    struct stat folderInfo {};
    if (::fstat(fd, &folderInfo) != 0)
        return obstacles;
    const bool sheetHere = sheet && sheet->device == folderInfo.st_dev;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned type = entry->d_type;
        // The sheet is looked at by its inode, or by its own name where a
        // file system numbers its entries otherwise.
        const bool maybeSheet = sheetHere && (type == DT_REG || type == DT_UNKNOWN) &&
                                (entry->d_ino == sheet->inode || name == sheet->name);
        struct stat info {};
        if (type == DT_UNKNOWN || maybeSheet) {
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(info.st_mode)   ? DT_REG
                   : S_ISLNK(info.st_mode) ? DT_LNK
                   : S_ISDIR(info.st_mode) ? DT_DIR
                                           : DT_UNKNOWN;
            if (type == DT_UNKNOWN) {
                obstacles.emplace(name, Obstacle{info.st_mode});
                continue;
            }
            if (type == DT_REG && sheetHere && info.st_dev == sheet->device && info.st_ino == sheet->inode) {
                obstacles.emplace(name, Obstacle{0});
                continue;
            }
        }
        if (type == DT_REG) {
            if (removeStale) {
                if (const std::optional<pid_t> owner = temporaryOwner(name); owner && processIsGone(*owner))
                    ::unlinkat(fd, entry->d_name, 0);
            }
        } else if (const unsigned mode = specialFileMode(type); mode != 0) {
            obstacles.emplace(name, Obstacle{mode});
        }
    }
    return obstacles;
}

[[noreturn]] void refuse(const std::string& path, const Obstacle& obstacle, const char* what)
{
    if (obstacle.mode == 0)
        throw Refusal(messages::replacesSheet(what, path));
    throw Failure(messages::cannotCreateFile(path, messages::notAFileToReplace(obstacle.mode)));
}

} // namespace

void checkReplaceable(const std::string& path, const std::optional<FileIdentity>& sheet, const char* what)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (!runMayReplace(info.st_mode))
        refuse(path, Obstacle{info.st_mode}, what);
    if (S_ISLNK(info.st_mode))
        return;
    if (sheet && info.st_dev == sheet->device && info.st_ino == sheet->inode)
        refuse(path, Obstacle{0}, what);
}

std::vector<std::string> checkFrameNames(const BreakPlan& plan, const std::string& nameTemplate,
                                         const std::optional<FileIdentity>& sheet,
                                         bool removeStaleTemporaries)
{
    std::vector<std::string> folders;
    std::unordered_map<std::string, Obstacles> surveyed;
    // Mostly every frame goes to one folder: the last one looked up is kept at hand.
    const Obstacles* obstacles = nullptr;
    std::string lastFolder;
    FrameNames names(nameTemplate);
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        const std::string& path = names.name(scan.number());
        const std::size_t slash = path.find_last_of('/');
        const std::string_view folder =
            slash == std::string::npos ? std::string_view("./") : std::string_view(path).substr(0, slash + 1);
        if (!obstacles || folder != lastFolder) {
            lastFolder = folder;
            auto [at, added] = surveyed.try_emplace(lastFolder);
            if (added) {
                at->second = survey(lastFolder, sheet, removeStaleTemporaries);
                folders.push_back(lastFolder);
            }
            obstacles = &at->second;
        }
        if (obstacles->empty())
            continue;
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        if (const auto found = obstacles->find(base); found != obstacles->end())
            refuse(path, found->second, "frame");
    }
    return folders;
}

void syncFolder(const std::string& folder)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen() || ::fsync(fd.get()) != 0)
        throw Failure(messages::cannotSyncFolder(folder, std::strerror(errno)));
}

} // namespace tessarine
