#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessarine::test {

// A frame as an engine reads it from an atlas: the part of the sheet, where
// it lies in the frame, and the frame's size.
struct EngineRegion {
    std::string name; // the key, the region's name, or for Godot the texture's id
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int inX = 0;
    int inY = 0;
    int frameW = 0;
    int frameH = 0;
    std::optional<std::pair<double, double>> pivot; // as fractions, where the atlas gives one
};

struct EngineAtlas {
    std::string image;
    std::vector<EngineRegion> regions;
    std::map<std::string, std::vector<std::string>> animations; // name to regions' names
    std::map<std::string, double> speeds;                       // frames per second, where given
};

// The output of a command, or none where it cannot run or fails.
std::optional<std::string> outputOf(const std::string& command);

// PixiJS's Spritesheet ("pixi") or spine-core's TextureAtlas ("spine"), run
// by node from the npm packages under tests/engines; none where they are not
// installed (no network when the set-up ran).
bool nodeReadersInstalled();
EngineAtlas readWithNode(const std::string& reader, const std::string& file);

// Godot 4's SpriteFrames text resource, read by its grammar: the regions in
// the order of their ids, and the animations by texture ids.
EngineAtlas readGodotSpriteFrames(const std::string& file);

// Starling's TextureAtlas XML, read by its grammar.
EngineAtlas readStarlingAtlas(const std::string& file);

} // namespace tessarine::test
