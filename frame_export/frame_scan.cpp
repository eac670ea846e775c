#include "frame_export/frame_scan.h"

#include "frame_export/messages.h"
#include "graphics/error.h"

#include <climits>

namespace tessarine {
namespace {

std::int32_t wrap32(std::int64_t value) { return std::int32_t(std::uint32_t(std::uint64_t(value))); }

// Truncating division; INT_MIN / -1 wraps to INT_MIN as the machine does.
std::int32_t divide32(std::int32_t a, std::int32_t b) { return wrap32(std::int64_t(a) / b); }

} // namespace

std::optional<std::int32_t> FrameCount(std::int32_t width, std::int32_t height, std::int32_t frameWidth,
                                       std::int32_t frameHeight)
{
    if (frameWidth == 0 || frameHeight == 0)
        return std::nullopt;
    const std::int32_t columns = divide32(width, frameWidth);
    return divide32(wrap32(std::int64_t(columns) * height), frameHeight);
}

BreakPlan PlanBreak(std::int32_t width, std::int32_t height, std::uint16_t frameWidth,
                    std::uint16_t frameHeight, std::uint32_t count)
{
    if (frameWidth == 0 || frameHeight == 0)
        throw Refusal(messages::zeroFrameSize);
    std::int64_t n = count;
    if (n == 0)
        n = *FrameCount(width, height, frameWidth, frameHeight);
    if (n <= 0)
        throw Refusal(messages::noFrames);
    if (n > maxFramesPerRun)
        throw Refusal(messages::tooManyFrames(n));
    return BreakPlan{width, height, frameWidth, frameHeight, std::uint32_t(n)};
}

void FrameScan::advance()
{
    ++m_index;
    m_x += m_plan.frameWidth;
    if (m_x >= m_plan.width && m_y < m_plan.height) {
        m_x = 0;
        m_y += m_plan.frameHeight;
    }
}

} // namespace tessarine
