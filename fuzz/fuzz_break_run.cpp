// A whole break run of a tiny decoded image into a temporary folder: the
// first four bytes give the frame size (and, above it, a frame count to ask
// for, or with the top bit of the height a sheet layout drawn from the same
// bytes, or with the top bit of the width alone the sprites), the rest is the
// BMP file. Every frame written must read back as its rectangle of the
// source, and no frame may be of an empty cell; a sprite's frame as its box
// and the fill around it.
#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/empty_cells.h"
#include "frame_export/sheet/frame_file_name.h"
#include "frame_export/writing/break_bitmap.h"
#include "graphics/bmp.h"
#include "graphics/error.h"
#include "graphics/file_bytes.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// One folder for the whole process, removed when it ends.
class ScratchFolder {
  public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessarine-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

ScratchFolder scratch;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const unsigned widthField = data[0] | (data[1] << 8);
    const unsigned heightField = data[2] | (data[3] << 8);
    tessarine::Bitmap source;
    try {
        source = tessarine::readBmp(std::span<const std::uint8_t>(data + 4, size - 4));
    } catch (const tessarine::BmpError&) {
        return 0;
    }
    if (std::int64_t(source.width()) * source.height() > 64 * 64)
        return 0;

    const std::filesystem::path& folder = scratch.path();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    tessarine::BreakSettings settings;
    settings.frameWidth = std::uint16_t(widthField % 80);
    settings.frameHeight = std::uint16_t(heightField % 80);
    settings.firstIndex = 0;
    settings.nameTemplate = (folder / "f#####.bmp").string();
    if (heightField & 0x8000) {
        // A layout: offset, gap and flags from the fields' upper bits.
        tessarine::SheetLayout layout;
        layout.offsetX = (widthField / 80) % 8;
        layout.offsetY = (heightField / 80) % 8;
        layout.gapX = (widthField >> 9) % 4;
        layout.gapY = (heightField >> 9) % 4;
        layout.order = widthField & 0x800 ? tessarine::CellOrder::columns : tessarine::CellOrder::rows;
        layout.partial = widthField & 0x1000 ? tessarine::PartialCells::keep : tessarine::PartialCells::drop;
        layout.skipEmpty = widthField & 0x2000;
        layout.keepNumbers = widthField & 0x4000;
        if (widthField & 0x8000)
            layout.emptyColour = tessarine::Rgb{255, 255, 255};
        settings.layout = layout;
    } else if (widthField & 0x8000) {
        // Sprites: the merge distance, alignment, order and a named
        // background from the width's upper bits; a side of 0 is derived.
        tessarine::SpriteSettings sprites;
        sprites.merge = (widthField / 80) % 4;
        sprites.align = widthField & 0x800    ? tessarine::SpriteAlign::center
                        : widthField & 0x1000 ? tessarine::SpriteAlign::topLeft
                                              : tessarine::SpriteAlign::bottom;
        sprites.order = widthField & 0x2000 ? tessarine::CellOrder::columns : tessarine::CellOrder::rows;
        if (widthField & 0x4000)
            sprites.background = tessarine::Rgb{255, 255, 255};
        settings.sprites = sprites;
    } else {
        settings.count = (widthField / 80) % 64;
    }
    tessarine::NoProgress progress;
    tessarine::BreakPlan plan;
    try {
        plan = tessarine::BreakBitmap(source, settings, progress);
    } catch (const tessarine::Refusal&) {
        return 0;
    }
    tessarine::FrameNames names(settings.nameTemplate);
    if (plan.sprites) {
        // Each frame holds its box, wholly inside the sheet and the frame,
        // and the fill around it; no two boxes overlap.
        const auto& frames = plan.sprites->frames;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const tessarine::SpriteBox& b = frames[i].box;
            if (b.x < 0 || b.y < 0 || b.x + b.width > source.width() || b.y + b.height > source.height() ||
                b.x < frames[i].x || b.y < frames[i].y || b.x + b.width > frames[i].x + plan.frameWidth ||
                b.y + b.height > frames[i].y + plan.frameHeight)
                std::abort();
            for (std::size_t j = 0; j < i; ++j) {
                const tessarine::SpriteBox& o = frames[j].box;
                if (b.x < o.x + o.width && o.x < b.x + b.width && b.y < o.y + o.height &&
                    o.y < b.y + b.height)
                    std::abort();
            }
        }
        for (tessarine::FrameScan scan(plan); !scan.done(); scan.advance()) {
            const tessarine::SpriteBox& b = frames[scan.index()].box;
            const tessarine::Bitmap frame =
                tessarine::readBmp(tessarine::readFileBytes(names.name(scan.number())));
            for (std::int32_t y = 0; y < plan.frameHeight; ++y)
                for (std::int32_t x = 0; x < plan.frameWidth; ++x) {
                    const std::int64_t sx = scan.x() + x, sy = scan.y() + y;
                    const bool inBox = sx >= b.x && sx < b.x + b.width && sy >= b.y && sy < b.y + b.height;
                    const std::uint64_t expected =
                        inBox ? source.pixel(std::int32_t(sx), std::int32_t(sy)) : plan.sprites->fill;
                    if (frame.pixel(x, y) != expected)
                        std::abort();
                }
        }
        return 0;
    }
    const bool skipping = settings.layout && settings.layout->skipEmpty;
    const tessarine::EmptyCellTest empty(source, skipping ? settings.layout->emptyColour : std::nullopt);
    for (tessarine::FrameScan scan(plan); !scan.done(); scan.advance()) {
        if (scan.x() >= source.width() || scan.y() >= source.height() ||
            (skipping && empty.isEmpty(scan.x(), scan.y(), plan.frameWidth, plan.frameHeight)))
            std::abort();
        const tessarine::Bitmap frame =
            tessarine::readBmp(tessarine::readFileBytes(names.name(scan.number())));
        for (std::int32_t y = 0; y < plan.frameHeight; ++y)
            for (std::int32_t x = 0; x < plan.frameWidth; ++x) {
                const bool inside = scan.x() + x < source.width() && scan.y() + y < source.height();
                const std::uint32_t expected =
                    inside ? source.pixel(std::int32_t(scan.x()) + x, std::int32_t(scan.y()) + y)
                           : source.whiteValue();
                if (frame.pixel(x, y) != expected)
                    std::abort();
            }
    }
    return 0;
}
