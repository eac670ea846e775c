#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessarine {

// The engine files an atlas can be written as.
enum class AtlasFormat { jsonHash, jsonArray, godot, tiled, libgdx, starling };

// Every format, in the order the window and --help offer them.
const std::vector<AtlasFormat>& atlasFormats();

// The name --atlas-format takes ("json-hash", "godot", ...).
std::string atlasFormatName(AtlasFormat format);
std::optional<AtlasFormat> atlasFormatNamed(const std::string& name);

// What a user calls it ("JSON", "Godot", "Tiled", "libGDX", "Starling"),
// the JSON array aside ("JSON array").
std::string atlasFormatTitle(AtlasFormat format);

// The extension a file of the format has (".json", ".tres", ".tsx",
// ".atlas", ".xml"), and the format a file's extension tells: the JSON hash
// for ".json"; none for an extension no format has.
std::string atlasExtension(AtlasFormat format);
std::optional<AtlasFormat> atlasFormatOfPath(const std::string& path);

} // namespace tessarine
