/*
 * Finds frames whose cut bytes equal an earlier frame's. Each frame is cut in run order, hashed,
 * and compared whole against the first frame of each kind with that hash. A second cutter re-cuts
 * that earlier frame, because every cut overwrites the first cutter's bitmap.
 */
#include "frame_export/writing/duplicate_frames.h"

#include "frame_export/plan/frame_scan.h"
#include "frame_export/writing/frame_cutter.h"

#include <string_view>
#include <unordered_map>

namespace tessarine {
namespace {

std::size_t hashOf(const Bitmap& frame)
{
    // The frame's size seeds the hash, and each row's bytes are then folded in with a factor of
    // 31.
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
    // The first frame of each kind, where it lies, to cut it again for a frame of the same hash.
    std::unordered_multimap<std::size_t, FrameScan> firsts;
    FrameCutter cutter(source, plan, format), earlier(source, plan, format);
    for (FrameScan scan(plan); !scan.done(); scan.advance()) {
        const Bitmap& frame = cutter.cut(scan);
        const std::size_t hash = hashOf(frame);
        const auto [first, last] = firsts.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (earlier.cut(it->second) == frame) {
                sameAs[scan.index()] = std::int32_t(it->second.index());
                break;
            }
        // Only unmatched frames are recorded, so a duplicate always points at the first frame of
        // its kind, never at another duplicate.
        if (sameAs[scan.index()] < 0)
            firsts.emplace(hash, scan);
    }
    return sameAs;
}

} // namespace tessarine
