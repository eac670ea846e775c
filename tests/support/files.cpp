/*
 * Test helpers for files on disk: one lists a folder's entry names, the other writes a Bitmap to a
 * BMP file through a raw descriptor.
 */
#include "tests/support/files.h"

#include "graphics/bmp.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace tessarine::test {

std::set<std::string> filesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

void writeBitmapFile(const std::filesystem::path& path, const Bitmap& bitmap)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // ASSERT_GE returns from this helper alone, so writeBmp never gets a failed descriptor. The
    // calling test goes on unless it checks for a fatal failure.
    ASSERT_GE(fd, 0) << path;
    writeBmp(bitmap, fd);
    ::close(fd);
}

} // namespace tessarine::test
