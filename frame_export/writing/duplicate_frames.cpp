#include "frame_export/writing/duplicate_frames.h"

#include "frame_export/plan/frame_scan.h"
#include "frame_export/writing/frame_cutter.h"

#include <string_view>
#include <unordered_map>

namespace tessarine {
namespace {

std::size_t hashOf(const Bitmap& frame)
{
    std::size_t hash = std::hash<std::int64_t>()(std::int64_t(frame.width()) << 32 | frame.height());
    for (std::int32_t y = 0; y < frame.height(); ++y)
        hash = hash * 31 + std::hash<std::string_view>()(std::string_view(
                               reinterpret_cast<const char*>(frame.row(y)), frame.rowBytes()));
    return hash;
}

} // namespace

std::vector<std::int32_t> findDuplicateFrames(const Bitmap& source, const BreakPlan& plan,
                                              FrameFileFormat format)
{
    std::vector<std::int32_t> sameAs(plan.count, -1);
    std::unordered_multimap<std::size_t, std::uint32_t> seen;
    FrameCutter cutter(source, plan, format), earlier(source, plan, format);
    std::vector<FrameScan> scans; // where each frame lies, to cut an earlier one again
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        scans.push_back(scan);
        const Bitmap& frame = cutter.cut(scan);
        const std::size_t hash = hashOf(frame);
        const auto [first, last] = seen.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (earlier.cut(scans[it->second]) == frame) {
                sameAs[scan.index()] = std::int32_t(it->second);
                break;
            }
        if (sameAs[scan.index()] < 0)
            seen.emplace(hash, scan.index());
    }
    return sameAs;
}

} // namespace tessarine
