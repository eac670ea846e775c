/*
 * Reads sprite atlases the way several game engines would and turns each into one EngineAtlas, so
 * tests can compare them. readWithNode runs a node script through outputOf and maps the JSON it
 * prints. readGodotSpriteFrames scans the .tres text with between and rectOf, and parses quoted
 * values and the animations list with GodotValue. readStarlingAtlas walks the XML with tinyxml2.
 * The readers throw std::runtime_error where the input does not have the expected shape.
 */
#include "tests/cli/engine_readers.h"

#include <nlohmann/json.hpp>
#include <tinyxml2.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace tessarine::test {
namespace {

using Json = nlohmann::json;

// Reads the whole file into a string; a file that cannot be opened gives empty text, which the
// Godot reader then refuses as having no header.
std::string textOf(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Wraps text in single quotes for the shell and turns each quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (const char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The values of Godot's text resources that SpriteFrames uses: dictionaries,
// arrays, strings and string names, numbers, true and false, and
// SubResource("id") / ExtResource("id"), read as {"SubResource": id}.
class GodotValue {
  public:
    // Only a reference is kept, so the text must outlive parse(); the temporaries passed in below
    // live until the end of their full expression, which covers the parse.
    explicit GodotValue(const std::string& text) : m_text(text) {}
    // The whole text must be one value with only whitespace after it.
    Json parse()
    {
        Json value = next();
        blanks();
        if (m_at != m_text.size())
            fail("text after the value");
        return value;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error("Godot value: " + what + " at " + std::to_string(m_at));
    }
    void blanks()
    {
        // The cast to unsigned char keeps std::isspace defined for bytes above 127.
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    bool take(char c)
    {
        // Skipping blanks here lets whitespace stand before any token.
        blanks();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    void expect(char c)
    {
        if (!take(c))
            fail(std::string("no '") + c + "'");
    }
    std::string string()
    {
        expect('"');
        std::string s;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            char c = m_text[m_at++];
            if (c == '\\') {
                const char e = m_text.at(m_at++);
                switch (e) {
                case 'n':
                    c = '\n';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 'u':
                    c = char(std::stoi(m_text.substr(m_at, 4), nullptr, 16));
                    m_at += 4;
                    break;
                default:
                    c = e;
                }
            }
            s += c;
        }
        // An unterminated string runs to the end of the text and fails here.
        expect('"');
        return s;
    }
    // Tries in turn an object, an array, a string name (& then a string), a string, a SubResource
    // or ExtResource call, true or false, and otherwise a number.
    Json next()
    {
        blanks();
        if (take('{')) {
            Json object = Json::object();
            while (!take('}')) {
                const std::string key = string();
                expect(':');
                object[key] = next();
                // Commas are optional, so both a missing comma and a trailing comma are accepted.
                take(',');
            }
            return object;
        }
        if (take('[')) {
            Json array = Json::array();
            while (!take(']')) {
                array.push_back(next());
                take(',');
            }
            return array;
        }
        if (take('&'))
            return string();
        if (m_at < m_text.size() && m_text[m_at] == '"')
            return string();
        for (const char* word : {"SubResource", "ExtResource"})
            if (m_text.compare(m_at, std::strlen(word), word) == 0) {
                m_at += std::strlen(word);
                expect('(');
                // Gives an object with one key, e.g. {"SubResource": "3"} for SubResource("3").
                Json reference{{word, string()}};
                expect(')');
                return reference;
            }
        for (const auto& [word, value] : {std::pair{"true", true}, std::pair{"false", false}})
            if (m_text.compare(m_at, std::strlen(word), word) == 0) {
                m_at += std::strlen(word);
                return value;
            }
        std::size_t used = 0;
        // std::stod throws std::invalid_argument when no number starts here.
        const double number = std::stod(m_text.substr(m_at), &used);
        m_at += used;
        return number;
    }

    const std::string& m_text;
    std::size_t m_at = 0;
};

} // namespace

// Runs the command through the shell with popen and collects its standard output until end of
// file.
std::optional<std::string> outputOf(const std::string& command)
{
    // Closed, and its status taken, once read; closed also on the way out of a throw.
    struct Pipe {
        FILE* file;
        ~Pipe()
        {
            if (file)
                pclose(file);
        }
    } pipe{popen(command.c_str(), "r")};
    if (!pipe.file)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.file))
        output.append(buffer, n);
    // std::exchange clears the pointer, so the destructor does not close the stream a second time;
    // a nonzero status (a failed exit or a signal) gives none even when output was read.
    const int status = pclose(std::exchange(pipe.file, nullptr));
    if (status != 0)
        return std::nullopt;
    return output;
}

bool nodeReadersInstalled()
{
    namespace fs = std::filesystem;
    // Both npm packages must be present and node must run, or the node readers are skipped.
    const fs::path modules = fs::path(TESSARINE_ENGINES_DIR) / "node_modules";
    return fs::exists(modules / "pixi.js") && fs::exists(modules / "@esotericsoftware" / "spine-core") &&
           outputOf("node --version 2>/dev/null").has_value();
}

EngineAtlas readWithNode(const std::string& reader, const std::string& file)
{
    // The script prints the atlas as JSON; a failing command throws, and output that is not JSON
    // makes Json::parse throw.
    const std::optional<std::string> output = outputOf(
        "node " + quoted(TESSARINE_ENGINES_DIR "/read_atlas.mjs") + " " + reader + " " + quoted(file));
    if (!output)
        throw std::runtime_error("the " + reader + " reader failed on " + file);
    const Json read = Json::parse(*output);
    EngineAtlas atlas;
    atlas.image = read["image"];
    for (const Json& f : read["frames"]) {
        EngineRegion r{f["name"], f["x"],   f["y"],      f["w"],      f["h"],
                       f["inX"],  f["inY"], f["frameW"], f["frameH"], {}};
        // A null anchor leaves pivot empty.
        if (!f["anchor"].is_null())
            r.pivot = std::pair{f["anchor"]["x"].get<double>(), f["anchor"]["y"].get<double>()};
        atlas.regions.push_back(std::move(r));
    }
    for (const auto& [name, members] : read["animations"].items())
        atlas.animations[name] = members.get<std::vector<std::string>>();
    return atlas;
}

namespace {

// The text after `prefix` up to `end`, from `at` on; none where either is missing.
std::optional<std::string> between(const std::string& text, std::size_t& at, const std::string& prefix,
                                   const std::string& end)
{
    // Moves `at` past `end`, so successive calls read the text forward; an empty prefix matches at
    // `at` itself.
    const std::size_t start = text.find(prefix, at);
    if (start == std::string::npos)
        return std::nullopt;
    const std::size_t stop = text.find(end, start + prefix.size());
    if (stop == std::string::npos)
        return std::nullopt;
    at = stop + end.size();
    return text.substr(start + prefix.size(), stop - start - prefix.size());
}

// "Rect2(x, y, w, h)" on the line of `key` in a sub-resource's body.
std::optional<std::array<int, 4>> rectOf(const std::string& body, const std::string& key)
{
    // The offset key.size() + 3 skips the key and " = " to land on "Rect2("; "region = Rect2(0, 0,
    // 16, 16)" gives {0, 0, 16, 16}.
    const std::size_t at = body.find(key + " = Rect2(");
    if (at == std::string::npos)
        return std::nullopt;
    std::array<int, 4> r{};
    // Fewer than four integers throws rather than giving a partial rectangle.
    if (std::sscanf(body.c_str() + at + key.size() + 3, "Rect2(%d, %d, %d, %d)", &r[0], &r[1], &r[2],
                    &r[3]) != 4)
        throw std::runtime_error("a bad " + key);
    return r;
}

} // namespace

EngineAtlas readGodotSpriteFrames(const std::string& file)
{
    const std::string text = textOf(file);
    EngineAtlas atlas;
    std::size_t at = 0;
    const std::optional<std::string> steps =
        between(text, at, "[gd_resource type=\"SpriteFrames\" load_steps=", " format=3]\n");
    // rfind with position 0 checks that the header opens the file.
    if (!steps || text.rfind("[gd_resource", 0) != 0)
        throw std::runtime_error("no SpriteFrames header");
    const std::optional<std::string> path =
        between(text, at, "[ext_resource type=\"Texture2D\" path=", " id=\"");
    const std::optional<std::string> sheetId = path ? between(text, at, "", "\"]") : std::nullopt;
    if (!sheetId)
        throw std::runtime_error("no texture");
    atlas.image = GodotValue(*path).parse();
    // Each sub-resource: its header line, then "key = value" lines up to a blank line.
    for (;;) {
        std::optional<std::string> id =
            between(text, at, "[sub_resource type=\"AtlasTexture\" id=\"", "\"]\n");
        if (!id)
            break;
        // The body runs from after the header to the next blank line, or to the end of the text.
        const std::size_t blank = text.find("\n\n", at);
        const std::string body = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        if (body.find("atlas = ExtResource(\"" + *sheetId + "\")") == std::string::npos)
            throw std::runtime_error("a texture not over the sheet");
        const std::optional<std::array<int, 4>> region = rectOf(body, "region");
        if (!region)
            throw std::runtime_error("no region");
        EngineRegion r;
        r.name = *id;
        r.x = (*region)[0], r.y = (*region)[1], r.w = (*region)[2], r.h = (*region)[3];
        r.frameW = r.w, r.frameH = r.h;
        // The margin places the region in the frame, and adds what the frame has past it.
        if (const std::optional<std::array<int, 4>> margin = rectOf(body, "margin")) {
            r.inX = (*margin)[0], r.inY = (*margin)[1];
            // Region 10 x 12 with margin Rect2(3, 2, 6, 4) gives inX 3, inY 2 and a frame of 16 x
            // 16.
            r.frameW = r.w + (*margin)[2], r.frameH = r.h + (*margin)[3];
        }
        atlas.regions.push_back(std::move(r));
    }
    // With four AtlasTextures, load_steps must be 6; std::stoul throws on a value that is not a
    // number.
    if (std::stoul(*steps) != atlas.regions.size() + 2)
        throw std::runtime_error("load_steps is not the resources' count and one");
    const std::size_t resource = text.find("\n[resource]\nanimations = ");
    if (resource == std::string::npos)
        throw std::runtime_error("no animations");
    // Skips the 25 characters of "\n[resource]\nanimations = "; since parse() allows nothing after
    // the value, the animations must end the file.
    const Json animations = GodotValue(text.substr(resource + 25)).parse();
    for (const Json& a : animations) {
        if (a["loop"] != true)
            throw std::runtime_error("an animation that does not loop");
        std::vector<std::string>& members = atlas.animations[a["name"]];
        for (const Json& f : a["frames"])
            members.push_back(f["texture"]["SubResource"]);
        atlas.speeds[a["name"]] = a["speed"];
    }
    return atlas;
}

EngineAtlas readStarlingAtlas(const std::string& file)
{
    tinyxml2::XMLDocument document;
    // A missing or malformed file throws, with tinyxml2's message.
    if (document.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS)
        throw std::runtime_error("not XML: " + std::string(document.ErrorStr()));
    const tinyxml2::XMLElement* root = document.FirstChildElement("TextureAtlas");
    if (!root || !root->Attribute("imagePath"))
        throw std::runtime_error("no TextureAtlas");
    EngineAtlas atlas;
    atlas.image = root->Attribute("imagePath");
    for (const tinyxml2::XMLElement* e = root->FirstChildElement("SubTexture"); e;
         e = e->NextSiblingElement("SubTexture")) {
        EngineRegion r;
        r.name = e->Attribute("name");
        r.x = e->IntAttribute("x"), r.y = e->IntAttribute("y");
        r.w = e->IntAttribute("width"), r.h = e->IntAttribute("height");
        // frameX and frameY are the frame's corner from the region's: minus the region's place in it.
        r.inX = -e->IntAttribute("frameX"), r.inY = -e->IntAttribute("frameY");
        // Without frameWidth or frameHeight the frame is the region's own size.
        r.frameW = e->IntAttribute("frameWidth", r.w), r.frameH = e->IntAttribute("frameHeight", r.h);
        if (e->Attribute("pivotX"))
            r.pivot =
                std::pair{e->DoubleAttribute("pivotX") / r.frameW, e->DoubleAttribute("pivotY") / r.frameH};
        atlas.regions.push_back(std::move(r));
    }
    return atlas;
}

} // namespace tessarine::test
