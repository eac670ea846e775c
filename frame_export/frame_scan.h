#pragma once

#include <cstdint>
#include <optional>

namespace tessarine {

// ((width div frameWidth) x height) div frameHeight in signed 32-bit arithmetic
// with division that truncates toward zero and products that wrap around as
// 32-bit integers do. It is the column count times the full height over the
// frame height, so 100 x 100 in 30 x 30 frames gives 10, not 9. Empty when a
// divisor is 0.
std::optional<std::int32_t> FrameCount(std::int32_t width, std::int32_t height, std::int32_t frameWidth,
                                       std::int32_t frameHeight);

// The most frames one run can number with 16-bit indices.
inline constexpr std::int64_t maxFramesPerRun = 65536;

// What a run of these settings will take from a source of this size.
struct BreakPlan {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t frameWidth = 0;
    std::uint16_t frameHeight = 0;
    std::uint32_t count = 0;
};

// Checks the settings and works out the frame count (a `count` of 0 asks for
// it to be computed). Throws Refusal for a frame side of 0, for no frames and
// for more than 65536 frames.
BreakPlan PlanBreak(std::int32_t width, std::int32_t height, std::uint16_t frameWidth,
                    std::uint16_t frameHeight, std::uint32_t count = 0);

// The top-left corners of a run's frames in order: row by row from the top,
// left to right. A row wraps once x reaches or passes the source's width, so
// the last frame of a row may reach past the right edge. The plan's count, not
// the scan, ends the run, so it may stop in the middle of a row.
class FrameScan {
public:
    explicit FrameScan(const BreakPlan& plan) : m_plan(plan) {}

    std::uint32_t index() const { return m_index; } // 0-based position in the run
    std::int32_t x() const { return m_x; }
    std::int32_t y() const { return m_y; }
    bool done() const { return m_index >= m_plan.count; }
    void advance();

private:
    BreakPlan m_plan;
    std::uint32_t m_index = 0;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
};

} // namespace tessarine
