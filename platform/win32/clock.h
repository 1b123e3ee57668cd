#pragma once
// The platform's clocks. On the sdl host they are the real monotonic clock; on the
// headless host they are virtual: they advance by exactly 1/60 s a frame and the time
// of day is fixed (QUORVEX_TIME_OF_DAY, default 43200), so a run repeats to the frame.
#include <cstdint>

#include "platform/types/win32_types.h"

// High-resolution counter. The frequency call succeeds on every host.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);

// Milliseconds since the process started; wraps at 2^32 as the platform's does.
DWORD timeGetTime();

// Milliseconds of wall time since the process started, as the Windows run-time's clock()
// counts them (not CPU time).
DWORD PlatformProcessClock();

// Seconds since 1970, as time(NULL) gives them; fixed under the virtual clock.
int64_t PlatformTimeOfDay();
