#include "frame_export/frame_scan.h"
#include "frame_export/messages.h"
#include "graphics/error.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace tessarine {
namespace {

using Positions = std::vector<std::pair<std::int32_t, std::int32_t>>;

Positions scan(std::int32_t w, std::int32_t h, std::uint16_t fw, std::uint16_t fh)
{
    Positions positions;
    for (FrameScan s(PlanBreak(w, h, fw, fh)); !s.done(); s.advance())
        positions.emplace_back(s.x(), s.y());
    return positions;
}

TEST(FrameScan, WalksRowsAndStopsAtTheCount)
{
    const struct {
        std::int32_t w, h;
        std::uint16_t fw, fh;
        Positions expected;
    } cases[] = {
        // Six frames; the x = 90 frames hold 10 source columns; (60,30) and (90,30) are never taken.
        {100, 60, 30, 30, {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {0, 30}, {30, 30}}},
        {100, 100, 30, 30, {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {0, 30}, {30, 30}, {60, 30}, {90, 30}, {0, 60}, {30, 60}}},
        {64, 32, 32, 32, {{0, 0}, {32, 0}}},
        {32, 32, 32, 32, {{0, 0}}},
        {30, 90, 30, 30, {{0, 0}, {0, 30}, {0, 60}}},
        {5, 3, 2, 2, {{0, 0}, {2, 0}, {4, 0}}}, // (2 x 3) div 2 = 3: the second row is never reached
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan(c.w, c.h, c.fw, c.fh), c.expected) << c.w << " x " << c.h << " in " << c.fw << " x " << c.fh;
}

TEST(FrameCount, IsSigned32BitArithmeticTruncatingTowardZero)
{
    EXPECT_EQ(FrameCount(320, 32, 32, 32), 10);
    EXPECT_EQ(FrameCount(100, 100, 30, 30), 10);
    EXPECT_EQ(FrameCount(100, 100, -10, 10), -100);
    EXPECT_EQ(FrameCount(100, 60, 30, 30), 6);
    EXPECT_EQ(FrameCount(300, 300, 1, 1), 90000);
    EXPECT_EQ(FrameCount(65535, 65535, 1, 1), -131071); // the product wraps as 32 bits do
    EXPECT_EQ(FrameCount(INT_MIN, 1, -1, 1), INT_MIN);
    EXPECT_EQ(FrameCount(100, 100, 0, 10), std::nullopt);
    EXPECT_EQ(FrameCount(100, 100, 10, 0), std::nullopt);
}

std::string refusal(std::int32_t w, std::int32_t h, std::uint16_t fw, std::uint16_t fh)
{
    try {
        PlanBreak(w, h, fw, fh);
    } catch (const Refusal& e) {
        return e.what();
    }
    return "planned";
}

TEST(PlanBreak, RefusesRunsThatCannotBeMade)
{
    EXPECT_EQ(refusal(100, 100, 0, 10), messages::zeroFrameSize);
    EXPECT_EQ(refusal(100, 100, 10, 0), messages::zeroFrameSize);
    EXPECT_EQ(refusal(100, 100, 200, 10), messages::noFrames);
    EXPECT_EQ(refusal(100, 100, 65535, 10), messages::noFrames); // a width typed as -1
    EXPECT_EQ(refusal(0, 0, 10, 10), messages::noFrames);
    EXPECT_EQ(refusal(300, 300, 1, 1),
              "Too many frames: these settings give 90000 frames, and one run can number at most 65536.");
    EXPECT_EQ(PlanBreak(256, 256, 1, 1).count, 65536u);
}

} // namespace
} // namespace tessarine
