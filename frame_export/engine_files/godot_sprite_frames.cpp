#include "frame_export/engine_files/atlas_writers.h"
#include "frame_export/engine_files/text_escapes.h"

#include <sstream>

namespace tessarine {
namespace {

std::string rect2(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    return "Rect2(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + ", " +
           std::to_string(height) + ")";
}

std::string textureId(std::size_t frame)
{
    return "AtlasTexture_" + std::to_string(frame + 1);
}

} // namespace

// A Godot 4 SpriteFrames resource in its text form: the sheet, an
// AtlasTexture over it per frame, and the animations, each looping at the
// run's speed; where none is asked for, "default" plays every frame.
std::string godotSpriteFrames(const AtlasContent& content)
{
    const AtlasFrames& frames = content.frames;
    std::ostringstream text;
    text << "[gd_resource type=\"SpriteFrames\" load_steps=" << frames.frames.size() + 2 << " format=3]\n\n";
    // A path without "res://" is taken from the resource's own folder.
    text << "[ext_resource type=\"Texture2D\" path=" << godotString(content.sheet.reference())
         << " id=\"1_sheet\"]\n";
    for (std::size_t i = 0; i < frames.frames.size(); ++i) {
        const AtlasFrame& f = frames.frames[i];
        text << "\n[sub_resource type=\"AtlasTexture\" id=\"" << textureId(i) << "\"]\n"
             << "atlas = ExtResource(\"1_sheet\")\n"
             << "region = " << rect2(f.x, f.y, f.width, f.height) << "\n";
        // The margin places a smaller region in the frame and keeps the frame's size.
        if (frames.trimmed(f))
            text << "margin = " << rect2(f.inX, f.inY, f.sourceWidth - f.width, f.sourceHeight - f.height)
                 << "\n";
        text << "filter_clip = true\n";
    }
    std::vector<Animation> animations = content.animations;
    if (animations.empty()) {
        Animation every{"default", {}};
        for (std::size_t i = 0; i < frames.frames.size(); ++i)
            every.frames.push_back(i);
        animations.push_back(std::move(every));
    }
    text << "\n[resource]\nanimations = [";
    for (std::size_t a = 0; a < animations.size(); ++a) {
        text << (a == 0 ? "{\n" : ", {\n") << "\"frames\": [";
        const std::vector<std::size_t>& members = animations[a].frames;
        for (std::size_t k = 0; k < members.size(); ++k)
            text << (k == 0 ? "{\n" : ", {\n") << "\"duration\": 1.0,\n\"texture\": SubResource(\""
                 << textureId(members[k]) << "\")\n}";
        text << "],\n\"loop\": true,\n\"name\": &" << godotString(animations[a].name)
             << ",\n\"speed\": " << content.framesPerSecond << ".0\n}";
    }
    text << "]\n";
    return text.str();
}

} // namespace tessarine
