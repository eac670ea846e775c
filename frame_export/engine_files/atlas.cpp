/*
 * Makes and writes atlases. atlasText gathers a plan's frames and animations and hands them to the
 * format's writer; sheetPathFrom gives the image reference from the atlas's folder; AtlasFile
 * checks its path against the sheet before making it, then writes and names it; atlasNameFor
 * derives a default name from the frame pattern.
 */
#include "frame_export/engine_files/atlas.h"

#include "frame_export/engine_files/atlas_frames.h"
#include "frame_export/sheet/folder_of.h"
#include "frame_export/sheet/messages.h"
#include "frame_export/writing/replaced_files.h"
#include "graphics/error.h"
#include "graphics/file_calls.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tessarine {

std::string regionName(const AtlasFrame& frame)
{
    const std::size_t dot = frame.file.find_last_of('.');
    // A name with no dot, or only a leading one, stays whole: "walk 01.png" gives "walk 01",
    // ".png" stays ".png".
    return dot == std::string::npos || dot == 0 ? frame.file : frame.file.substr(0, dot);
}

void refuseCut(AtlasFormat format, const std::string& reason)
{
    throw Refusal(messages::atlasCannotDescribe(atlasFormatTitle(format), reason));
}

std::string atlasText(AtlasFormat format, const BreakPlan& plan, const BreakSettings& settings,
                      const AtlasSheet& sheet, const AnimationRequest& animations)
{
    // Frames come first, so a duplicate name is refused before any animation is checked.
    const AtlasFrames frames = atlasFramesOf(plan, settings);
    const std::vector<Animation> played = animationsOf(plan, animations);
    const AtlasContent content{plan, frames, played, animations.framesPerSecond, sheet};
    switch (format) {
    case AtlasFormat::jsonArray:
        return jsonAtlas(content, true);
    case AtlasFormat::godot:
        return godotSpriteFrames(content);
    case AtlasFormat::tiled:
        return tiledTileset(content);
    case AtlasFormat::libgdx:
        return libgdxAtlas(content);
    case AtlasFormat::starling:
        return starlingAtlas(content);
    case AtlasFormat::jsonHash:
        break;
    }
    // The JSON hash, and any value outside the enum, end here.
    return jsonAtlas(content, false);
}

std::string sheetPathFrom(const std::string& atlasPath, const std::string& sheetPath)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(atlasPath, error), error).parent_path();
    const fs::path sheet = fs::weakly_canonical(fs::absolute(sheetPath, error), error);
    const fs::path relative = sheet.lexically_relative(folder);
    // Falls back to the sheet's file name on an error or where no relative path comes out; atlas
    // "out/a.json" and sheet "art/s.png" give "../art/s.png".
    return error || relative.empty() ? fs::path(sheetPath).filename().string() : relative.string();
}

namespace {

const std::string& checked(const std::string& path, const std::optional<FileIdentity>& sheet,
                           const char* what)
{
    // Runs in m_file's initializer, so the path is checked before the file is made.
    checkReplaceable(path, sheet, what);
    return path;
}

} // namespace

AtlasFile::AtlasFile(const std::string& path, const std::optional<FileIdentity>& sheet, bool sync,
                     const char* what)
    : m_file(checked(path, sheet, what), FileCalls::system(),
             FileCalls::system().closeMayReportWriteErrors(folderOf(path)), sync),
      m_folder(sync ? folderOf(path) : std::string())
{
}

void AtlasFile::write(const std::string& text)
{
    try {
        iovec vector{const_cast<char*>(text.data()), text.size()};
        writeAll(FileCalls::system(), m_file.descriptor(), &vector, 1);
    } catch (const std::system_error& e) {
        // A write error goes to m_file as its errno value instead of leaving here; commit runs
        // either way.
        m_file.fail(e.code().value());
    }
    m_file.commit();
    // The folder is synced after commit so that the new name is durable too.
    if (!m_folder.empty())
        syncFolder(m_folder);
}

std::string atlasNameFor(const std::string& pattern, AtlasFormat format)
{
    std::string name;
    std::copy_if(pattern.begin(), pattern.end(), std::back_inserter(name), [](char c) { return c != '#'; });
    // '#' goes everywhere, the trim only at the end: "walk_##" gives "walk.json", "##" gives
    // "atlas.json".
    while (!name.empty() && std::string(" _-.").find(name.back()) != std::string::npos)
        name.pop_back();
    return (name.empty() ? std::string("atlas") : name) + atlasExtension(format);
}

} // namespace tessarine
