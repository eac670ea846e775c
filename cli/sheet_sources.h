#pragma once

#include <string>
#include <vector>

namespace tessarine {

// A sheet to cut, or a source that gives none, with the reason.
struct SheetSource {
    std::string path;
    std::string problem; // empty for a sheet
};

// The sheets the command line names: a file as it is (its run says why,
// where it cannot be read); a folder's BMP, PNG, GIF, WebP and TGA files,
// told by their content (a TGA, which has no signature, by its name too), in
// name order, and with `recursive` those of
// its subfolders too. A folder that holds none is a problem of its own.
std::vector<SheetSource> sheetsOf(const std::vector<std::string>& sources, bool recursive);

// The sheet's file name without its extension: the folder its frames get
// among several sheets, and the {name} of an atlas.
std::string sheetName(const std::string& path);

} // namespace tessarine
