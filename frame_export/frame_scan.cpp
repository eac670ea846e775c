/*
 * Works out how many frames the classic rule takes from a sheet's size, checks run settings
 * against that into a BreakPlan, and steps a FrameScan's position frame by frame across the sheet.
 */
#include "frame_export/frame_scan.h"

#include "frame_export/frame_file_name.h"
#include "frame_export/messages.h"
#include "graphics/error.h"

namespace tessarine {
namespace {

// Keeps the low 32 bits read as signed, so products past the int32 range wrap as 32-bit arithmetic
// does.
std::int32_t wrap32(std::int64_t value)
{
    return std::int32_t(std::uint32_t(std::uint64_t(value)));
}

// Truncating division; INT_MIN / -1 wraps to INT_MIN as the machine does.
std::int32_t divide32(std::int32_t a, std::int32_t b)
{
    // Dividing in 64 bits keeps INT_MIN / -1 defined; wrap32 then brings its quotient back into 32
    // bits.
    return wrap32(std::int64_t(a) / b);
}

} // namespace

std::optional<std::int32_t> frameCount(std::int32_t width, std::int32_t height, std::int32_t frameWidth,
                                       std::int32_t frameHeight)
{
    if (frameWidth == 0 || frameHeight == 0)
        return std::nullopt;
    const std::int32_t columns = divide32(width, frameWidth);
    return divide32(wrap32(std::int64_t(columns) * height), frameHeight);
}

BreakPlan planBreak(std::int32_t width, std::int32_t height, const BreakSettings& settings)
{
    // Checked first, so frameCount below is never empty.
    if (settings.frameWidth == 0 || settings.frameHeight == 0)
        throw Refusal(messages::zeroFrameSize);
    const std::int64_t computed = *frameCount(width, height, settings.frameWidth, settings.frameHeight);
    if (computed <= 0)
        throw Refusal(messages::noFrames);
    // A given count is checked against the sheet before 0 is read as all frames.
    if (settings.count > computed)
        throw Refusal(messages::countAboveFrames(settings.count, computed));
    const std::int64_t count = settings.count != 0 ? settings.count : computed;
    if (count > maxFramesPerRun)
        throw Refusal(messages::tooManyFrames(count));
    if (count > 1 && !FrameNames(settings.nameTemplate).hasNumberSlot())
        throw Refusal(messages::noNumberSlot);
    return BreakPlan{
        width, height, settings.frameWidth, settings.frameHeight, settings.firstIndex, std::uint32_t(count)};
}

BreakPlan planBreak(const Bitmap& source, const BreakSettings& settings)
{
    return planBreak(source.width(), source.height(), settings);
}

void FrameScan::advance()
{
    ++m_index;
    m_x += m_plan.frameWidth;
    // x resets and y moves down a frame height only while y lies above the sheet's height.
    if (m_x >= m_plan.width && m_y < m_plan.height) {
        m_x = 0;
        m_y += m_plan.frameHeight;
    }
}

} // namespace tessarine
