/*
 * Tests planBreak, which checks a source size against BreakSettings and throws a Refusal for runs
 * it cannot make, and frameCount, which gives the number of frames. It also tests FrameScan, which
 * walks a plan giving each frame's top-left corner and number. scan() collects the corners in the
 * order FrameScan yields them. refusal() returns a Refusal's text, or "planned" when planBreak
 * succeeds.
 */
#include "frame_export/plan/frame_scan.h"
#include "frame_export/sheet/messages.h"
#include "graphics/error.h"
#include "tests/support/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace tessarine {
namespace {

using Positions = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Corners are read between done() and advance(), the order every loop over a FrameScan here keeps.
Positions scan(std::int32_t w, std::int32_t h, std::uint16_t fw, std::uint16_t fh)
{
    Positions positions;
    for (FrameScan s(planBreak(w, h, test::settings("f#", fw, fh))); !s.done(); s.advance())
        positions.emplace_back(s.x(), s.y());
    return positions;
}

// The walk steps a frame width across while the left edge is inside the source, then moves a row
// down. It stops after the planned count of frames, not at the sheet's end.
TEST(FrameScan, WalksRowsAndStopsAtTheCount)
{
    const struct {
        std::int32_t w, h;
        std::uint16_t fw, fh;
        Positions expected;
    } cases[] = {
        // Six frames; the x = 90 frames hold 10 source columns; (60,30) and (90,30) are never taken.
        {100, 60, 30, 30, {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {0, 30}, {30, 30}}},
        {100,
         100,
         30,
         30,
         {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {0, 30}, {30, 30}, {60, 30}, {90, 30}, {0, 60}, {30, 60}}},
        {64, 32, 32, 32, {{0, 0}, {32, 0}}},
        {32, 32, 32, 32, {{0, 0}}},
        {30, 90, 30, 30, {{0, 0}, {0, 30}, {0, 60}}},
        {5, 3, 2, 2, {{0, 0}, {2, 0}, {4, 0}}}, // (2 x 3) div 2 = 3: the second row is never reached
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan(c.w, c.h, c.fw, c.fh), c.expected)
            << c.w << " x " << c.h << " in " << c.fw << " x " << c.fh;
}

TEST(frameCount, IsSigned32BitArithmeticTruncatingTowardZero)
{
    // The expected values fit (w / fw) * h / fh. For 100 x 100 in 30 x 30 that is 100 / 30 = 3, 3
    // * 100 = 300, 300 / 30 = 10, not the 11 of 10000 / 900.
    EXPECT_EQ(frameCount(320, 32, 32, 32), 10);
    EXPECT_EQ(frameCount(100, 100, 30, 30), 10);
    EXPECT_EQ(frameCount(100, 100, -10, 10), -100);
    EXPECT_EQ(frameCount(100, 60, 30, 30), 6);
    EXPECT_EQ(frameCount(300, 300, 1, 1), 90000);
    EXPECT_EQ(frameCount(65535, 65535, 1, 1), -131071); // the product wraps as 32 bits do
    EXPECT_EQ(frameCount(INT_MIN, 1, -1, 1), INT_MIN);
    // A zero frame side gives no count at all rather than a division.
    EXPECT_EQ(frameCount(100, 100, 0, 10), std::nullopt);
    EXPECT_EQ(frameCount(100, 100, 10, 0), std::nullopt);
}

std::string refusal(std::int32_t w, std::int32_t h, std::uint16_t fw, std::uint16_t fh,
                    std::uint32_t count = 0, const char* nameTemplate = "f#")
{
    try {
        BreakSettings settings = test::settings(nameTemplate, fw, fh);
        settings.count = count;
        planBreak(w, h, settings);
    } catch (const Refusal& e) {
        return e.what();
    }
    return "planned";
}

TEST(planBreak, RefusesRunsThatCannotBeMade)
{
    EXPECT_EQ(refusal(100, 100, 0, 10), messages::zeroFrameSize);
    EXPECT_EQ(refusal(100, 100, 10, 0), messages::zeroFrameSize);
    EXPECT_EQ(refusal(100, 100, 200, 10), messages::noFrames);
    EXPECT_EQ(refusal(100, 100, 65535, 10), messages::noFrames); // a width typed as -1
    EXPECT_EQ(refusal(0, 0, 10, 10), messages::noFrames);
    EXPECT_EQ(refusal(300, 300, 1, 1),
              "Too many frames: these settings give 90000 frames, and one run can number at most 65536.");
    // 256 x 256 in 1 x 1 is exactly 65536 frames, the most one run may number, and is planned with
    // that count.
    EXPECT_EQ(planBreak(256, 256, test::settings("f#", 1, 1)).count, 65536u);
    // A count asked for may not reach past the frames the sizes give.
    EXPECT_EQ(refusal(100, 60, 30, 30, 7), "The run was asked for 7 frames, but these settings give only 6.");
    // 4000000000 fits the unsigned 32-bit count and is printed unsigned. The sizes give only
    // 65535, so it is refused.
    EXPECT_EQ(refusal(65535, 1, 1, 1, 4000000000u),
              "The run was asked for 4000000000 frames, but these settings give only 65535.");
    EXPECT_EQ(refusal(100, 60, 30, 30, 0, "same"), messages::noNumberSlot);
    EXPECT_EQ(refusal(100, 60, 30, 30, 1, "same"), "planned"); // one frame needs no number
}

TEST(FrameScan, AskedForFewerFramesStopsThereAndNumbersWrap)
{
    // First number 65535 with a count of 3 cuts the six-frame walk to the top row's first three
    // frames, and the 16-bit numbers wrap to 0 and 1.
    BreakSettings settings = test::settings("f#", 30, 30, 65535);
    settings.count = 3;
    std::vector<std::uint16_t> numbers;
    Positions positions;
    for (FrameScan s(planBreak(100, 60, settings)); !s.done(); s.advance()) {
        numbers.push_back(s.number());
        positions.emplace_back(s.x(), s.y());
    }
    EXPECT_EQ(numbers, (std::vector<std::uint16_t>{65535, 0, 1}));
    EXPECT_EQ(positions, (Positions{{0, 0}, {30, 0}, {60, 0}}));
}

} // namespace
} // namespace tessarine
