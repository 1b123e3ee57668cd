/*
 * Tests run TimerManager against a hand-driven clock: the fake functions read globals that each
 * test advances, so the expected times are exact. Two clock sources cover the counter path, which
 * reports 1000 ticks a second, and a path whose frequency query fails and leaves only the
 * millisecond function. Each TimerManager is expected to register itself in g_timerManager while
 * it lives and to clear it when destroyed. The last test uses the real platform clocks and checks
 * only signs and that the counter is in use.
 */
#include <gtest/gtest.h>

#include "foundation/timer_manager.h"

namespace {

// A hand-driven clock: tests move it explicitly, so nothing depends on real time.
int64_t g_ticks = 0;
DWORD g_milliseconds = 0;

BOOL FakeFrequency(LARGE_INTEGER* f)
{
    // At 1000 a second one tick equals one millisecond, so the same increments give the same times
    // on both paths.
    f->QuadPart = 1000;
    return TRUE;
}
BOOL NoFrequency(LARGE_INTEGER* f)
{
    f->QuadPart = 0;
    // The failing query is the clock source used for the millisecond path.
    return FALSE;
}
BOOL FakeCounter(LARGE_INTEGER* c)
{
    c->QuadPart = g_ticks;
    return TRUE;
}
DWORD FakeMilliseconds()
{
    return g_milliseconds;
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starting values above zero keep the absolute time apart from the application time.
        g_ticks = 5000;
        g_milliseconds = 7000;
    }
    TimerClockSource counterClock{FakeFrequency, FakeCounter, FakeMilliseconds};
    TimerClockSource millisecondClock{NoFrequency, FakeCounter, FakeMilliseconds};
};

TEST_F(TimerTest, StartResetThenElapsedMeasuresFromTheLastMark)
{
    for (const TimerClockSource* clock : {&counterClock, &millisecondClock}) {
        TimerManager timer(*clock);
        EXPECT_EQ(g_timerManager, &timer);
        timer.Timer(kTimerStart);
        timer.Timer(kTimerReset);
        g_ticks += 16;
        g_milliseconds += 16;
        // 16 ticks at 1000 a second is 0.016 seconds since the reset mark.
        EXPECT_NEAR(timer.Timer(kTimerElapsed), 0.016, 1e-9);
        g_ticks += 20;
        g_milliseconds += 20;
        EXPECT_NEAR(timer.Timer(kTimerElapsed), 0.020, 1e-9);
        // Application time runs from the start: 16 + 20 = 36 ms.
        EXPECT_NEAR(timer.Timer(kTimerAppTime), 0.036, 1e-9);
    }
    // Each timer in the loop is destroyed at the end of its iteration, leaving the global null.
    EXPECT_EQ(g_timerManager, nullptr);
}

TEST_F(TimerTest, StopFreezesTheTimer)
{
    TimerManager timer(counterClock);
    timer.Timer(kTimerStart);
    timer.Timer(kTimerReset);
    g_ticks += 100;
    timer.Timer(kTimerStop);
    EXPECT_EQ(timer.Timer(kTimerElapsed), 0.0);  // Stop set the mark
    g_ticks += 500;
    EXPECT_EQ(timer.Timer(kTimerElapsed), 0.0);
    EXPECT_NEAR(timer.Timer(kTimerAppTime), 0.1, 1e-9);
    // The absolute time reads the raw counter: 5000 + 100 + 500 = 5600 ticks, or 5.6 seconds.
    EXPECT_NEAR(timer.Timer(kTimerAbsoluteTime), 5.6, 1e-9);  // the clock itself runs on
    timer.Timer(kTimerStart);
    g_ticks += 50;
    // 100 ms before the stop plus 50 ms after the restart makes 150 ms.
    EXPECT_NEAR(timer.Timer(kTimerAppTime), 0.15, 1e-9);  // stopped time excluded
}

TEST_F(TimerTest, MillisecondPathStopKeepsTheLastMark)
{
    TimerManager timer(millisecondClock);
    timer.Timer(kTimerStart);
    timer.Timer(kTimerReset);
    g_milliseconds += 100;
    timer.Timer(kTimerStop);
    g_milliseconds += 900;
    // On this path Stop keeps the reset mark, so Elapsed reports the 100 ms up to the stop, and
    // PeekElapsed gives -1.
    EXPECT_NEAR(timer.Timer(kTimerElapsed), 0.1, 1e-9);
    EXPECT_EQ(timer.Timer(kTimerPeekElapsed), -1.0);
}

TEST_F(TimerTest, AdvanceMovesAStoppedTimerInTenthsOfASecond)
{
    for (const TimerClockSource* clock : {&counterClock, &millisecondClock}) {
        TimerManager timer(*clock);
        timer.Timer(kTimerStart);
        timer.Timer(kTimerReset);
        timer.Timer(kTimerStop);
        const double before = timer.Timer(kTimerAppTime);
        for (int i = 0; i < 3; ++i) {
            // Each Advance moves the stopped timer on by 0.1 seconds.
            timer.Timer(kTimerAdvance);
        }
        EXPECT_NEAR(timer.Timer(kTimerAppTime) - before, 0.3, 1e-6);
    }
}

TEST_F(TimerTest, PeekElapsedKeepsTheMarkAndUnknownCodesGiveMinusOne)
{
    TimerManager timer(counterClock);
    timer.Timer(kTimerReset);
    g_ticks += 40;
    EXPECT_NEAR(timer.Timer(kTimerPeekElapsed), 0.04, 1e-9);
    EXPECT_NEAR(timer.Timer(kTimerElapsed), 0.04, 1e-9);
    // Codes outside the known set return -1.
    for (int code : {8, -1, 100}) {
        EXPECT_EQ(timer.Timer(code), -1.0);
    }
    EXPECT_EQ(timer.typeId, kTypeIdTimerManager);
    EXPECT_TRUE(timer.IsName("Timer Manager"));
}

TEST(TimerPlatformTest, RealClocksGiveNonNegativeElapsedTimes)
{
    TimerManager timer;
    timer.Timer(kTimerStart);
    timer.Timer(kTimerReset);
    const double first = timer.Timer(kTimerElapsed);
    const double second = timer.Timer(kTimerElapsed);
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, 0.0);
    EXPECT_EQ(timer.usingCounter, 1);
}

}  // namespace
