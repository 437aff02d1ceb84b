/*
 * Checks that elapsed time stays right when the 32-bit tick counter wraps.
 */
#include <gtest/gtest.h>

#include "base/TickClock.h"

using namespace zam;

TEST(TickClock, ManualClockWrapsLikeTheSystemCounter)
{
    auto clock = std::make_shared<ManualTickClock>(0xFFFFFF00u);
    setTickClock(clock);
    const uint32_t before = GetTickCount();
    // 0xFFFFFF00 + 0x200 passes 2^32 and leaves 0x100; the unsigned difference is still 0x200.
    clock->advance(0x200);
    EXPECT_EQ(GetTickCount(), 0x100u);
    EXPECT_EQ(tickDiff(before, GetTickCount()), 0x200u);
    clock->sleep(60000);
    EXPECT_EQ(tickDiff(before, GetTickCount()), 0x200u + 60000u);
    // The clock is shared, so later tests must not inherit this one.
    setTickClock(nullptr);
}

TEST(TickClock, SystemClockMoves)
{
    SystemTickClock c;
    const uint32_t a = c.ticks();
    c.sleep(5);
    EXPECT_GE(tickDiff(a, c.ticks()), 4u);
}
