#pragma once

#include "graphics/bitmap.h"

#include <filesystem>
#include <set>
#include <string>

namespace tessarine::test {

// The names of the entries of a folder.
std::set<std::string> filesIn(const std::filesystem::path& folder);

// Writes a bitmap as a BMP file, or fails the calling test.
void writeBitmapFile(const std::filesystem::path& path, const Bitmap& bitmap);

} // namespace tessarine::test
