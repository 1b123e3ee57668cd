#include "platform/win32/clock.h"

#include <chrono>
#include <ctime>

#include "platform/host/host.h"

namespace {

// 12 MHz divides both a millisecond and a 1/60 s frame into whole ticks, so the
// virtual clock advances by exactly the same count every frame.
constexpr int64_t kCounterFrequency = 12000000;

using Monotonic = std::chrono::steady_clock;

// Captured while the program loads, so "since the process started" holds even for the
// first reading.
const Monotonic::time_point gProcessStart = Monotonic::now();

int64_t RealNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Monotonic::now() - gProcessStart).count();
}

}  // namespace

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (frequency == nullptr) {
        return FALSE;
    }
    frequency->QuadPart = kCounterFrequency;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (count == nullptr) {
        return FALSE;
    }
    if (host::VirtualClock()) {
        count->QuadPart = host::VirtualFrames() * (kCounterFrequency / 60);
        return TRUE;
    }
    const int64_t ns = RealNanoseconds();
    // Split so that the multiplication cannot overflow however long the process runs.
    count->QuadPart = (ns / 1000000000) * kCounterFrequency + (ns % 1000000000) * kCounterFrequency / 1000000000;
    return TRUE;
}

DWORD timeGetTime()
{
    if (host::VirtualClock()) {
        return static_cast<DWORD>(static_cast<uint64_t>(host::VirtualFrames() * 1000 / 60));
    }
    return static_cast<DWORD>(static_cast<uint64_t>(RealNanoseconds() / 1000000));
}

DWORD PlatformProcessClock()
{
    return timeGetTime();
}

int64_t PlatformTimeOfDay()
{
    if (host::VirtualClock()) {
        return host::VirtualTimeOfDay();
    }
    return static_cast<int64_t>(std::time(nullptr));
}
