/*
 * Registers the options for engine files on a CLI11 app and, after parsing, turns their raw
 * strings into atlas choices and an animation request. addTo binds each option to a member and
 * keeps pointers to the --atlas and --atlas-format options. parsed must run after app.parse on the
 * same app: it walks the parse order to pair each --atlas-format with the --atlas before it, then
 * drops those pointers. It also refuses repeated atlas paths, repeated animation names, and names
 * that clash with those --animations makes.
 */
#include "cli/atlas_options.h"

#include "cli/layout_options.h"

#include <set>

namespace tessarine {
namespace {

// The value text shown for --atlas-format in help: every format's name, joined by '|'.
std::string formatNames()
{
    std::string names;
    for (const AtlasFormat format : atlasFormats())
        names += (names.empty() ? "" : "|") + atlasFormatName(format);
    return names;
}

// "walk=1-8": the name and the frames, counted from 0; none where either is missing.
std::optional<NamedAnimation> parseAnimation(const std::string& text)
{
    // rfind takes the last '=', so a name may itself hold '='; an empty name, with '=' at 0, gives
    // none, as does a list parseCells refuses.
    const std::size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0)
        return std::nullopt;
    std::optional<std::vector<CellRange>> frames = parseCells(text.substr(equals + 1));
    if (!frames)
        return std::nullopt;
    return NamedAnimation{text.substr(0, equals), std::move(*frames)};
}

} // namespace

void AtlasOptions::addTo(CLI::App& app, CLI::Option* sprites)
{
    // take_all keeps the path of every --atlas, in order, in m_paths; with no extra arguments each
    // occurrence takes exactly one path.
    CLI::Option* atlas =
        app.add_option("--atlas", m_paths,
                       "write the frames' atlas for an engine, in the format its extension tells: .json "
                       "(JSON hash), .tres (Godot SpriteFrames), .tsx (Tiled tileset, grids only), .atlas "
                       "(libGDX and Spine), .xml (Starling); may be given again for more files; also "
                       "written with --dry-run")
            ->option_text("FILE")
            ->allow_extra_args(false)
            ->take_all();
    // Kept so that parsed can tell --atlas apart from --atlas-format in the parse order.
    m_atlasOption = atlas;
    // needs(atlas) only refuses an --atlas-format with no --atlas at all; which --atlas it belongs
    // to is checked in parsed.
    m_formatOption =
        app.add_option("--atlas-format", m_formats,
                       "the format of the --atlas just before it, where its extension tells none or another "
                       "(an extension no format has is JSON)")
            ->check(CLI::IsMember(
                std::vector<std::string>{"json-hash", "json-array", "godot", "tiled", "libgdx", "starling"}))
            ->option_text(formatNames())
            ->allow_extra_args(false)
            ->take_all()
            ->needs(atlas);
    app.add_option("--animation", m_named,
                   "an animation of the atlas: NAME=LIST, frames numbered from 1 in the run's order, as "
                   "walk=1-8 or blink=1,2,1; may be given again")
        ->option_text("NAME=LIST")
        ->allow_extra_args(false)
        ->take_all()
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // An empty string is CLI11's sign that the value passes; only the form is checked
                // here, and parsed parses the text again to keep the result.
                return parseAnimation(text)
                           ? std::string()
                           : "expected NAME=LIST, as walk=1-8 or blink=1,2,1, not '" + text + "'";
            },
            ""))
        ->needs(atlas);
    CLI::Option* by = app.add_option("--animations", m_by,
                                     "an animation of the atlas for each row (\"row 1\", ...) or column "
                                     "(\"column 1\", ...) of the grid")
                          ->check(CLI::IsMember({"rows", "columns"}))
                          ->option_text("rows|columns")
                          ->needs(atlas);
    // Where a sprite option is given, --animations and it cannot be used together.
    if (sprites)
        by->excludes(sprites);
    app.footer("Engine files, and loading them in their engine:\n"
               "  walk.json    PixiJS: await Assets.load(\"walk.json\"); Phaser: this.load.atlas(\"walk\", "
               "\"walk.png\", \"walk.json\")\n"
               "  walk.tres    Godot 4: $AnimatedSprite2D.sprite_frames = load(\"res://walk.tres\")\n"
               "  walk.tsx     Tiled: Map > Add External Tileset... > walk.tsx\n"
               "  walk.atlas   libGDX: new TextureAtlas(Gdx.files.internal(\"walk.atlas\")); Spine: "
               "new TextureAtlas(atlasText)\n"
               "  walk.xml     Starling: new TextureAtlas(texture, XML(walkXml))");
    // Range keeps the rate within 1 to 60; without the option the member keeps
    // defaultFramesPerSecond.
    app.add_option("--fps", m_framesPerSecond,
                   "the frames per second of the atlas's animations and of --animate, 1..60 (default: 10)")
        ->check(CLI::Range(1, 60))
        ->option_text("N");
    app.add_option("--animate", m_animate,
                   "also write the run's frames as one looping animation at --fps: FILE.png an APNG "
                   "(lossless), FILE.gif a GIF where every frame has at most 256 colours")
        ->option_text("FILE.png|FILE.gif");
}

void AtlasOptions::parsed(const CLI::App& app)
{
    // Each --atlas-format names the format of the --atlas just before it.
    std::vector<std::optional<AtlasFormat>> named(m_paths.size());
    // paths counts the --atlas options seen so far, so paths - 1 is the latest; formats steps
    // through m_formats in their order. For '--atlas a.json --atlas b.x --atlas-format godot', b.x
    // is Godot and a.json is left to its extension.
    std::size_t paths = 0, formats = 0;
    for (const CLI::Option* option : app.parse_order()) {
        if (option == m_atlasOption) {
            ++paths;
        } else if (option == m_formatOption) {
            // An --atlas-format before any --atlas, or a second one for the same --atlas, is
            // refused.
            if (paths == 0 || named[paths - 1])
                throw CLI::ValidationError("--atlas-format",
                                           "give it after the --atlas whose format it names, once");
            named[paths - 1] = atlasFormatNamed(m_formats[formats++]);
        }
    }
    m_atlasOption = m_formatOption = nullptr; // they go with the parser that made them
    std::set<std::string> seen;
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
        const std::string& path = m_paths[i];
        // The same path given twice is refused, as its file would be written twice.
        if (!seen.insert(path).second)
            throw CLI::ValidationError("--atlas", "'" + path + "' is given twice");
        // An extension that tells no format is the JSON hash, as every atlas was before the others.
        m_atlases.push_back(
            {path, named[i].value_or(atlasFormatOfPath(path).value_or(AtlasFormat::jsonHash))});
    }
    std::set<std::string> names;
    for (const std::string& text : m_named) {
        // Every text here passed the --animation validator, so parseAnimation gives a value.
        NamedAnimation animation = *parseAnimation(text);
        if (!names.insert(animation.name).second)
            throw CLI::ValidationError("--animation", "the name '" + animation.name + "' is given twice");
        m_animations.named.push_back(std::move(animation));
    }
    // Without --animations m_by is empty, and the request is none.
    m_animations.by = m_by == "rows"      ? AnimationsBy::rows
                      : m_by == "columns" ? AnimationsBy::columns
                                          : AnimationsBy::none;
    // "row 1", "row 2", ...: the names --animations gives.
    const std::string lineName = lineAnimationName(m_animations.by, 0);
    // Dropping the last character of the first name --animations makes leaves the part before the
    // number; a first name 'row 1' leaves 'row '.
    const std::string prefix = lineName.substr(0, lineName.size() - 1);
    // A name is refused where it is that prefix followed only by digits, as 'row 12' with
    // --animations rows; 'row 1a' passes, as does any name when --animations is not given.
    for (const NamedAnimation& named : m_animations.named)
        if (m_animations.by != AnimationsBy::none && named.name.starts_with(prefix) &&
            named.name.size() > prefix.size() &&
            named.name.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            throw CLI::ValidationError("--animation", "the name '" + named.name +
                                                          "' is one that --animations " + m_by + " gives");
    // The rate is copied whether or not any animation was asked for.
    m_animations.framesPerSecond = m_framesPerSecond;
}

} // namespace tessarine
