#pragma once

#include "frame_export/engine_files/animations.h"
#include "frame_export/engine_files/atlas_format.h"
#include "frame_export/engine_files/atlas_frames.h"
#include "frame_export/plan/break_plan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessarine {

// What an atlas says of the sheet it describes.
struct AtlasSheet {
    std::string imageName; // the sheet's file name, no folder
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string appVersion;
    // The sheet as a path from the atlas's folder, for the formats whose
    // engines load the image themselves; the name where empty.
    std::string imagePath;
    const std::string& reference() const { return imagePath.empty() ? imageName : imagePath; }
};

// Everything an engine file is made from.
struct AtlasContent {
    const BreakPlan& plan;
    const AtlasFrames& frames;
    const std::vector<Animation>& animations;
    int framesPerSecond = defaultFramesPerSecond;
    const AtlasSheet& sheet;
};

// One writer per format. Each throws Refusal, naming its format and the
// reason, for a cut or a name the format cannot hold.
std::string jsonAtlas(const AtlasContent& content, bool asArray);
std::string godotSpriteFrames(const AtlasContent& content);
std::string tiledTileset(const AtlasContent& content);
std::string libgdxAtlas(const AtlasContent& content);
std::string starlingAtlas(const AtlasContent& content);

// The frame file's name without its extension, as the formats that name
// regions by it take it.
std::string regionName(const AtlasFrame& frame);

[[noreturn]] void refuseCut(AtlasFormat format, const std::string& reason);

} // namespace tessarine
