/*
 * Keeps the atlas formats in one table of option name, title and extension. Every lookup scans it,
 * so the table's order is both the order formats are listed in and which format an extension
 * picks.
 */
#include "frame_export/engine_files/atlas_format.h"

#include <algorithm>
#include <filesystem>

namespace tessarine {
namespace {

struct FormatNames {
    AtlasFormat format;
    const char* name;
    const char* title;
    const char* extension;
};

constexpr FormatNames names[] = {
    {AtlasFormat::jsonHash, "json-hash", "JSON", ".json"},
    {AtlasFormat::jsonArray, "json-array", "JSON array", ".json"},
    {AtlasFormat::godot, "godot", "Godot", ".tres"},
    {AtlasFormat::tiled, "tiled", "Tiled", ".tsx"},
    {AtlasFormat::libgdx, "libgdx", "libGDX", ".atlas"},
    {AtlasFormat::starling, "starling", "Starling", ".xml"},
};

const FormatNames& namesOf(AtlasFormat format)
{
    // The found row is dereferenced unchecked, so each format needs a row in the table.
    return *std::find_if(std::begin(names), std::end(names),
                         [&](const FormatNames& n) { return n.format == format; });
}

} // namespace

const std::vector<AtlasFormat>& atlasFormats()
{
    // A function-local static's initializer runs once, even with concurrent first callers.
    static const std::vector<AtlasFormat> all = [] {
        std::vector<AtlasFormat> formats;
        for (const FormatNames& n : names)
            formats.push_back(n.format);
        return formats;
    }();
    return all;
}

std::string atlasFormatName(AtlasFormat format)
{
    return namesOf(format).name;
}

std::optional<AtlasFormat> atlasFormatNamed(const std::string& name)
{
    // Names match exactly, case included: "Godot" finds nothing.
    for (const FormatNames& n : names)
        if (name == n.name)
            return n.format;
    return std::nullopt;
}

std::string atlasFormatTitle(AtlasFormat format)
{
    return namesOf(format).title;
}

std::string atlasExtension(AtlasFormat format)
{
    return namesOf(format).extension;
}

std::optional<AtlasFormat> atlasFormatOfPath(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    // Lowered so "S.JSON" finds the hash too; the unsigned char keeps tolower defined for bytes
    // above 127. A path with no extension gives "" and no format.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The first format of an extension is the one it tells: the hash for ".json".
    for (const FormatNames& n : names)
        if (extension == n.extension)
            return n.format;
    return std::nullopt;
}

} // namespace tessarine
