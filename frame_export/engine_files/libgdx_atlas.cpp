#include "frame_export/engine_files/atlas_writers.h"
#include "frame_export/engine_files/text_escapes.h"

#include <sstream>

namespace tessarine {
namespace {

// A line the atlas's readers take back as written: a line of its own, with
// no ':' that would make it a field and no blanks at its ends, which some
// readers trim and some keep.
std::string line(const std::string& text, const std::string& what)
{
    const auto refuse = [&](const std::string& why) {
        refuseCut(AtlasFormat::libgdx, what + " \"" + validUtf8(text) + "\" " + why);
    };
    if (text.find_first_of("\r\n") != std::string::npos)
        refuse("holds a line break, and each name is a line of its own.");
    if (text.find(':') != std::string::npos)
        refuse("holds a ':', which marks a field in this format.");
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
        std::isspace(static_cast<unsigned char>(text.back())))
        refuse("begins or ends with a blank, which readers trim.");
    return validUtf8(text);
}

} // namespace

// The libGDX and Spine texture atlas: the sheet as the one page, then each
// frame's region, named by its file without the extension. A region smaller
// than its frame says where it lies in it, counted from the frame's left
// and bottom edges.
std::string libgdxAtlas(const AtlasContent& content)
{
    const AtlasFrames& frames = content.frames;
    std::ostringstream text;
    text << line(content.sheet.imageName, "the sheet's name") << "\nsize: " << content.sheet.width << ", "
         << content.sheet.height << "\nformat: RGBA8888\nfilter: Nearest, Nearest\nrepeat: none\n";
    for (const AtlasFrame& f : frames.frames) {
        text << line(regionName(f), "the frame name") << "\nbounds: " << f.x << ", " << f.y << ", " << f.width
             << ", " << f.height << "\n";
        if (frames.trimmed(f))
            text << "offsets: " << f.inX << ", " << f.sourceHeight - f.inY - f.height << ", " << f.sourceWidth
                 << ", " << f.sourceHeight << "\n";
    }
    return text.str();
}

} // namespace tessarine
