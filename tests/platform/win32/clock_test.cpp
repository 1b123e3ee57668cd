/*
 * Checks the platform clock. By default it is virtual: it starts at zero and advances exactly one
 * sixtieth of a second per frame, and a frame begins with a removing message peek that finds the
 * queue empty. QUORVEX_TIME_OF_DAY sets the reported time of day, which is noon when unset, and
 * QUORVEX_CLOCK=real switches to the wall clock. Each test starts from FreshPlatform, and TearDown
 * resets host and window state so the next test's clock starts over.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/win32/windows.h"
#include "tests/support/platform_test_support.h"

namespace {

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// ASSERT failures here return only from this helper, not from the calling test.
void OpenWindow()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "Clock Window";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    ASSERT_NE(CreateWindowExA(0, "Clock Window", "", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

// Each removing peek on an empty queue starts one frame; expecting false also proves no message
// was waiting.
void RunEmptyFrames(int count)
{
    MSG msg;
    for (int i = 0; i < count; ++i) {
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    }
}

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        host::ResetForTesting();
        PlatformResetWindowsForTesting();
    }
    TempDir dir_;
};

TEST_F(ClockTest, VirtualClockAdvancesExactlyOneSixtiethAFrame)
{
    FreshPlatform(dir_);
    setenv("QUORVEX_TIME_OF_DAY", "86399", 1);
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_GT(frequency.QuadPart, 0);
    LARGE_INTEGER start;
    ASSERT_TRUE(QueryPerformanceCounter(&start));
    EXPECT_EQ(start.QuadPart, 0);  // no frame has begun, nor has the host
    EXPECT_EQ(timeGetTime(), 0u);

    OpenWindow();
    int64_t previous = 0;
    for (int frame = 1; frame <= 120; ++frame) {
        RunEmptyFrames(1);
        LARGE_INTEGER now;
        ASSERT_TRUE(QueryPerformanceCounter(&now));
        // The step is multiplied by 60, so the check passes only when each frame adds exactly
        // frequency/60 ticks.
        EXPECT_EQ((now.QuadPart - previous) * 60, frequency.QuadPart) << "frame " << frame;
        previous = now.QuadPart;
        // Milliseconds are truncated: frame 1 gives 1000/60 = 16, and frame 120 gives 2000.
        EXPECT_EQ(timeGetTime(), static_cast<DWORD>(frame * 1000 / 60));
        EXPECT_EQ(PlatformProcessClock(), timeGetTime());
    }
    EXPECT_EQ(timeGetTime(), 2000u);
    // The time of day set by the variable is reported as given, not advanced by the two seconds of
    // frames.
    EXPECT_EQ(PlatformTimeOfDay(), 86399);

    // Peeks that leave the queue as it is, or find a message, start no frame.
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    PostMessageA(nullptr, WM_USER, 0, 0);
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(timeGetTime(), 2000u);
}

TEST_F(ClockTest, DefaultTimeOfDayIsNoon)
{
    FreshPlatform(dir_);
    EXPECT_EQ(PlatformTimeOfDay(), 43200);
}

TEST_F(ClockTest, RealClockOnRequest)
{
    FreshPlatform(dir_);
    setenv("QUORVEX_CLOCK", "real", 1);
    OpenWindow();
    LARGE_INTEGER first;
    LARGE_INTEGER second;
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    RunEmptyFrames(3);
    ASSERT_TRUE(QueryPerformanceCounter(&second));
    EXPECT_GE(second.QuadPart, first.QuadPart);
    // On the real clock the counter is already running before any frame.
    EXPECT_GT(first.QuadPart, 0);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Compared with std::time, allowing one second either way for a tick between the two reads.
    EXPECT_LE(PlatformTimeOfDay() - now, 1);
    EXPECT_GE(PlatformTimeOfDay() - now, -1);
}

}  // namespace
