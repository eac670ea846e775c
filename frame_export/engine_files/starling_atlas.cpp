#include "frame_export/engine_files/atlas_writers.h"
#include "frame_export/engine_files/text_escapes.h"

#include <sstream>

namespace tessarine {
namespace {

std::string attribute(const std::string& text, const std::string& what)
{
    if (const std::optional<std::string> escaped = xmlAttribute(text))
        return *escaped;
    refuseCut(AtlasFormat::starling,
              what + " \"" + validUtf8(text) + "\" holds a control character, which XML cannot hold.");
}

std::string pixels(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

// The Starling and Sparrow TextureAtlas: a SubTexture per frame, named by
// its file without the extension. A region smaller than its frame gives the
// frame's place and size around it; sprites give their pivot in pixels.
std::string starlingAtlas(const AtlasContent& content)
{
    const AtlasFrames& frames = content.frames;
    std::ostringstream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TextureAtlas imagePath=\""
         << attribute(content.sheet.imageName, "the sheet's name") << "\">\n";
    for (const AtlasFrame& f : frames.frames) {
        text << " <SubTexture name=\"" << attribute(regionName(f), "the frame name") << "\" x=\"" << f.x
             << "\" y=\"" << f.y << "\" width=\"" << f.width << "\" height=\"" << f.height << "\"";
        if (frames.trimmed(f))
            text << " frameX=\"" << -f.inX << "\" frameY=\"" << -f.inY << "\" frameWidth=\"" << f.sourceWidth
                 << "\" frameHeight=\"" << f.sourceHeight << "\"";
        if (frames.pivot)
            text << " pivotX=\"" << pixels(frames.pivot->x * double(f.sourceWidth)) << "\" pivotY=\""
                 << pixels(frames.pivot->y * double(f.sourceHeight)) << "\"";
        text << "/>\n";
    }
    text << "</TextureAtlas>\n";
    return text.str();
}

} // namespace tessarine
