/*
 * Writes a frame atlas as JSON, in either a hash layout keyed by frame name or an array layout
 * where each entry carries its name as "filename". entryOf builds each frame's entry, and the top
 * level holds "frames", then any animations, then a meta block describing the sheet image. The
 * frame names are made valid UTF-8 once, up front, so frame keys and animation members are always
 * the same strings.
 */
#include "frame_export/engine_files/atlas_writers.h"
#include "frame_export/engine_files/text_escapes.h"

#include <nlohmann/json.hpp>

namespace tessarine {
namespace {

using Json = nlohmann::ordered_json;

Json rectangle(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    return Json{{"x", x}, {"y", y}, {"w", width}, {"h", height}};
}

Json entryOf(const AtlasFrames& frames, const AtlasFrame& f)
{
    // "rotated" is always false, because no frame is written turned. "spriteSourceSize" places the
    // frame's own size at its offset (inX, inY) inside the untrimmed source frame.
    Json entry{
        {"frame", rectangle(f.x, f.y, f.width, f.height)},
        {"rotated", false},
        {"trimmed", frames.trimmed(f)},
        {"spriteSourceSize", rectangle(f.inX, f.inY, f.width, f.height)},
        {"sourceSize", Json{{"w", f.sourceWidth}, {"h", f.sourceHeight}}},
    };
    if (frames.pivot) {
        // "pivot" as sheet packers write it, "anchor" as PixiJS and Phaser read it.
        entry["pivot"] = Json{{"x", frames.pivot->x}, {"y", frames.pivot->y}};
        entry["anchor"] = entry["pivot"];
    }
    return entry;
}

} // namespace

std::string jsonAtlas(const AtlasContent& content, bool asArray)
{
    const AtlasFrames& frames = content.frames;
    std::vector<std::string> keys;
    keys.reserve(frames.frames.size());
    for (const AtlasFrame& f : frames.frames)
        keys.push_back(validUtf8(f.file));
    // ordered_json keeps keys in insertion order, so the entries come out in the order of the
    // frames.
    Json list = asArray ? Json::array() : Json::object();
    if (asArray) {
        for (std::size_t i = 0; i < frames.frames.size(); ++i) {
            Json entry{{"filename", keys[i]}};
            entry.update(entryOf(frames, frames.frames[i]));
            list.push_back(std::move(entry));
        }
    } else {
        // The cast exposes the ordered object's underlying vector of key/value pairs, so that
        // entries can be appended to it directly.
        auto& hash = static_cast<Json::object_t::Container&>(list.get_ref<Json::object_t&>());
        // Reserved, since a key that cannot be moved is copied, value and all, as the list grows.
        hash.reserve(frames.frames.size());
        // Names are known to differ: appended as they come, in the run's
        // order, without the ordered object's search through every key.
        for (std::size_t i = 0; i < frames.frames.size(); ++i)
            hash.emplace_back(keys[i], entryOf(frames, frames.frames[i]));
    }
    // "frames" is created first, as a null, so that it leads the ordered output ahead of
    // "animations" and "meta". The list is then moved into that place.
    Json atlas{{"frames", nullptr}};
    atlas["frames"] = std::move(list);
    if (!content.animations.empty()) {
        Json animations = Json::object();
        for (const Animation& animation : content.animations) {
            Json members = Json::array();
            // Each member is the key of the frame at that index, so an animation names frames
            // exactly as they appear under "frames".
            for (const std::size_t frame : animation.frames)
                members.push_back(keys[frame]);
            animations[validUtf8(animation.name)] = std::move(members);
        }
        atlas["animations"] = std::move(animations);
    }
    const AtlasSheet& sheet = content.sheet;
    atlas["meta"] = Json{{"app", "tessarine"},
                         {"version", sheet.appVersion},
                         {"image", validUtf8(sheet.imageName)},
                         {"format", "RGBA8888"},
                         {"size", Json{{"w", sheet.width}, {"h", sheet.height}}},
                         {"scale", "1"}};
    // dump(1) indents each level by one space, and the file ends with a newline.
    return atlas.dump(1) + "\n";
}

} // namespace tessarine
