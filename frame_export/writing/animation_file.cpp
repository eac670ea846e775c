/*
 * Turns a break plan into one animation's bytes. The request's extension picks GIF or APNG.
 * animationBytes then cuts every frame whole in the PNG frame layout and feeds the frames to the
 * matching encoder in scan order.
 */
#include "frame_export/writing/animation_file.h"

#include "frame_export/plan/frame_scan.h"
#include "frame_export/writing/frame_cutter.h"
#include "graphics/animation_encoders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tessarine {

AnimationFormat AnimationFileRequest::format() const
{
    std::string extension = std::filesystem::path(path).extension().string();
    // Lowercasing byte by byte lets ".GIF" and ".Gif" also choose GIF; a path without an extension
    // gives an empty string and so an APNG.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".gif" ? AnimationFormat::gif : AnimationFormat::apng;
}

std::vector<std::uint8_t> animationBytes(const Bitmap& source, const BreakPlan& plan, AnimationFormat format,
                                         int framesPerSecond)
{
    // Whole frames: cut down ones back at their places, duplicates shown again.
    BreakPlan whole = plan;
    // Without parts, the cutter returns each frame at its full plan size rather than cut down to
    // its part.
    whole.parts.reset();
    whole.sameAs.reset();
    FrameCutter cutter(source, whole, FrameFileFormat::png);
    if (format == AnimationFormat::gif) {
        GifEncoder gif(whole.frameWidth, whole.frameHeight, framesPerSecond);
        for (FrameScan scan(whole); !scan.done(); scan.advance())
            gif.add(cutter.cut(scan));
        return gif.finish();
    }
    ApngEncoder apng(whole.count, framesPerSecond);
    for (FrameScan scan(whole); !scan.done(); scan.advance())
        apng.add(cutter.cut(scan));
    return apng.finish();
}

} // namespace tessarine
