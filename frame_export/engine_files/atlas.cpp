#include "frame_export/engine_files/atlas.h"

#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/folder_of.h"
#include "frame_export/sheet/frame_file_name.h"
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/replaced_files.h"
#include "graphics/error.h"
#include "graphics/file_calls.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>
#include <unordered_set>

namespace tessarine {
namespace {

using Json = nlohmann::ordered_json;

// The length of the UTF-8 sequence at `at`, or 0 where none starts there:
// no overlong form, no surrogate, nothing above U+10FFFF.
std::size_t sequenceAt(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return i < text.size() ? std::uint8_t(text[i]) : 0; };
    const std::uint8_t lead = byte(at);
    const auto follows = [&](std::size_t i, std::uint8_t low, std::uint8_t high) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(at + 1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2, 0x80, 0xBF) && follows(at + 3, 0x80, 0xBF) ? 4
                                                                                                        : 0;
    }
    return 0;
}

// The name as valid UTF-8: its sequences kept, any other byte the Latin-1
// character of its code.
std::string validUtf8(const std::string& name)
{
    std::string text;
    for (std::size_t at = 0; at < name.size();) {
        if (const std::size_t length = sequenceAt(name, at); length > 0) {
            text.append(name, at, length);
            at += length;
            continue;
        }
        const auto byte = std::uint8_t(name[at++]);
        text += char(0xC0 | byte >> 6);
        text += char(0x80 | (byte & 0x3F));
    }
    return text;
}

Json rectangle(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    return Json{{"x", x}, {"y", y}, {"w", width}, {"h", height}};
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string atlasJson(const BreakPlan& plan, const std::string& nameTemplate, const AtlasSheet& sheet)
{
    FrameNames names(nameTemplate);
    Json frames = Json::object();
    auto& frameList = static_cast<Json::object_t::Container&>(frames.get_ref<Json::object_t&>());
    // Reserved, since a key that cannot be moved is copied, value and all, as the list grows.
    frameList.reserve(plan.count);
    std::unordered_set<std::string> keys;
    keys.reserve(plan.count);
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        std::string key = validUtf8(baseName(names.name(scan.number())));
        if (!keys.insert(key).second)
            throw Refusal(messages::sameNameInAtlas);
        // The part of the sheet the frame's pixels come from, and where it lies in the frame.
        std::int64_t x = scan.x(), y = scan.y(), width = plan.frameWidth, height = plan.frameHeight;
        std::int64_t inX = 0, inY = 0;
        if (plan.sprites) {
            const SpriteBox& box = plan.sprites->frames[scan.index()].box;
            x = box.x;
            y = box.y;
            width = box.width;
            height = box.height;
            inX = box.x - scan.x();
            inY = box.y - scan.y();
        } else {
            width = std::clamp<std::int64_t>(sheet.width - x, 0, width);
            height = std::clamp<std::int64_t>(sheet.height - y, 0, height);
        }
        // Keys are known to differ: appended as they come, in the run's
        // order, without the ordered object's search through every key.
        frameList.emplace_back(std::move(key),
                               Json{
                                   {"frame", rectangle(x, y, width, height)},
                                   {"rotated", false},
                                   {"trimmed", width < plan.frameWidth || height < plan.frameHeight},
                                   {"spriteSourceSize", rectangle(inX, inY, width, height)},
                                   {"sourceSize", Json{{"w", plan.frameWidth}, {"h", plan.frameHeight}}},
                               });
    }
    Json atlas{
        {"frames", nullptr},
        {"meta", Json{{"app", "tessarine"},
                      {"version", sheet.appVersion},
                      {"image", validUtf8(sheet.imageName)},
                      {"format", "RGBA8888"},
                      {"size", Json{{"w", sheet.width}, {"h", sheet.height}}},
                      {"scale", "1"}}},
    };
    atlas["frames"] = std::move(frames);
    return atlas.dump(1) + "\n";
}

namespace {

const std::string& checked(const std::string& path, const std::optional<FileIdentity>& sheet)
{
    checkReplaceable(path, sheet, "atlas");
    return path;
}

} // namespace

AtlasFile::AtlasFile(const std::string& path, const std::optional<FileIdentity>& sheet, bool sync)
    : m_file(checked(path, sheet), FileCalls::system(),
             FileCalls::system().closeMayReportWriteErrors(folderOf(path)), sync),
      m_folder(sync ? folderOf(path) : std::string())
{
}

void AtlasFile::write(const std::string& json)
{
    try {
        iovec vector{const_cast<char*>(json.data()), json.size()};
        writeAll(FileCalls::system(), m_file.descriptor(), &vector, 1);
    } catch (const std::system_error& e) {
        m_file.fail(e.code().value());
    }
    m_file.commit();
    if (!m_folder.empty())
        syncFolder(m_folder);
}

std::string atlasNameFor(const std::string& pattern)
{
    std::string name;
    std::copy_if(pattern.begin(), pattern.end(), std::back_inserter(name), [](char c) { return c != '#'; });
    while (!name.empty() && std::string(" _-.").find(name.back()) != std::string::npos)
        name.pop_back();
    return (name.empty() ? std::string("atlas") : name) + ".json";
}

} // namespace tessarine
