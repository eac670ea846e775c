// Arbitrary settings: the first 18 bytes give the source size, the frame size,
// the first index and a frame count, the next 9 a sheet layout, the rest is the
// name pattern. Names must expand; every frame of a planned run must start
// inside the source, no two may share a number, and the scan must give the
// plan's count.
#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/frame_file_name.h"
#include "graphics/error.h"

#include <bitset>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

template <class T> T take(const std::uint8_t*& data, std::size_t& size)
{
    T value{};
    const std::size_t n = std::min(sizeof(T), size);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto width = take<std::int32_t>(data, size);
    const auto height = take<std::int32_t>(data, size);
    const auto frameWidth = take<std::uint16_t>(data, size);
    const auto frameHeight = take<std::uint16_t>(data, size);
    const auto first = take<std::uint16_t>(data, size);
    const auto count = take<std::uint32_t>(data, size);
    const auto flags = take<std::uint8_t>(data, size);
    const auto offsetX = take<std::uint16_t>(data, size);
    const auto offsetY = take<std::uint16_t>(data, size);
    const auto gapX = take<std::uint8_t>(data, size);
    const auto gapY = take<std::uint8_t>(data, size);
    const auto columns = take<std::uint8_t>(data, size);
    const auto rows = take<std::uint8_t>(data, size);
    const std::string pattern(reinterpret_cast<const char*>(data), size);

    const std::string name = tessarine::FrameFileName(pattern, first);
    tessarine::FrameNames names(pattern);
    if (names.name(first) != name)
        std::abort();
    tessarine::PatternToFormat(pattern);
    tessarine::frameCount(width, height, frameWidth, frameHeight);
    tessarine::frameCount(width, height, std::int32_t(std::int16_t(frameWidth)),
                          std::int32_t(std::int16_t(frameHeight)));

    // A source's sides are those of a bitmap the reader accepts.
    const std::int32_t w = std::abs(width % 65536), h = std::abs(height % 65536);
    tessarine::BreakSettings settings{frameWidth, frameHeight, first, pattern, count, std::nullopt};
    if (flags & 1) {
        tessarine::SheetLayout layout;
        layout.offsetX = offsetX;
        layout.offsetY = offsetY;
        layout.gapX = gapX;
        layout.gapY = gapY;
        layout.order = flags & 2 ? tessarine::CellOrder::columns : tessarine::CellOrder::rows;
        layout.partial = flags & 4 ? tessarine::PartialCells::keep : tessarine::PartialCells::drop;
        if ((flags & 8) && columns > 0 && rows > 0)
            layout.grid = tessarine::GridSize{columns, rows};
        layout.keepNumbers = flags & 16;
        settings.layout = layout;
    }
    try {
        const tessarine::BreakPlan plan = tessarine::planBreak(w, h, settings);
        if (count != 0 && plan.count != count)
            std::abort();
        auto seen = std::make_unique<std::bitset<65536>>();
        std::uint32_t scanned = 0;
        for (tessarine::FrameScan scan(plan); !scan.done(); scan.advance(), ++scanned) {
            if (scan.x() < 0 || scan.x() >= w || scan.y() < 0 || scan.y() >= h || seen->test(scan.number()))
                std::abort();
            if (!settings.layout && scan.number() != std::uint16_t(first + scanned))
                std::abort();
            seen->set(scan.number());
        }
        if (scanned != plan.count)
            std::abort();
    } catch (const tessarine::Refusal&) {
    }
    return 0;
}
