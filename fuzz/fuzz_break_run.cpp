// A whole break run of a tiny decoded image into a temporary folder: the
// first four bytes give the frame size, the rest is the BMP file. Every frame
// written must read back as its rectangle of the source.
#include "frame_export/break_bitmap.h"
#include "graphics/bmp.h"
#include "graphics/error.h"
#include "graphics/file_bytes.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

const std::filesystem::path& folder()
{
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessarine-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const auto frameWidth = std::uint16_t((data[0] | (data[1] << 8)) % 80);
    const auto frameHeight = std::uint16_t((data[2] | (data[3] << 8)) % 80);
    tessarine::Bitmap source;
    try {
        source = tessarine::readBmp(std::span<const std::uint8_t>(data + 4, size - 4));
    } catch (const tessarine::BmpError&) {
        return 0;
    }
    if (std::int64_t(source.width()) * source.height() > 64 * 64)
        return 0;

    std::filesystem::remove_all(folder());
    std::filesystem::create_directory(folder());
    tessarine::NoProgress progress;
    try {
        tessarine::BreakBitmap(source, (folder() / "f#####.bmp").string(), frameWidth, frameHeight, 0, 0, progress);
    } catch (const tessarine::Refusal&) {
        return 0;
    }
    const tessarine::BreakPlan plan = tessarine::PlanBreak(source.width(), source.height(), frameWidth, frameHeight);
    tessarine::FrameNames names((folder() / "f#####.bmp").string());
    for (tessarine::FrameScan scan(plan); !scan.done(); scan.advance()) {
        const tessarine::Bitmap frame =
            tessarine::readBmp(tessarine::readFileBytes(names.name(std::uint16_t(scan.index()))));
        for (std::int32_t y = 0; y < frameHeight; ++y)
            for (std::int32_t x = 0; x < frameWidth; ++x) {
                const bool inside = scan.x() + x < source.width() && scan.y() + y < source.height();
                const std::uint32_t expected = inside ? source.pixel(scan.x() + x, scan.y() + y) : source.whiteValue();
                if (frame.pixel(x, y) != expected)
                    std::abort();
            }
    }
    return 0;
}
