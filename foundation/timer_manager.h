#pragma once
// TimerManager: frame timing on the performance counter, falling back to the millisecond
// clock when the counter has no frequency. One operation, Timer, driven by a command code.
#include <cstdint>

#include "foundation/node_class.h"
#include "platform/types/win32_types.h"

enum TimerCommand : int32_t {
    kTimerReset = 0,
    kTimerStart = 1,
    kTimerStop = 2,
    kTimerAdvance = 3,  // moves the stop mark forward by 0.1 s
    kTimerAbsoluteTime = 4,
    kTimerAppTime = 5,      // since the last Reset, less the time spent stopped
    kTimerElapsed = 6,      // since the last Elapsed mark; sets a new mark
    kTimerPeekElapsed = 7,  // as Elapsed without a new mark (counter path only)
};

// The clocks the timer reads; the platform's by default. Tests hand in their own.
struct TimerClockSource {
    BOOL (*frequency)(LARGE_INTEGER* frequency);
    BOOL (*counter)(LARGE_INTEGER* count);
    DWORD (*milliseconds)();
};

class TimerManager : public NodeClass {
public:
    TimerManager();                                         // publishes itself in g_timerManager
    explicit TimerManager(const TimerClockSource& clocks);  // same, on other clocks
    ~TimerManager() override;                               // clears g_timerManager

    double Timer(int32_t command);  // -1.0 for an unknown code

    // Fields after the NodeClass part, in order.
    double currentTime;
    double lastElapsed;
    int64_t stopTicks;
    int64_t lastTicks;
    int64_t baseTicks;
    double lastTime;
    double baseTime;
    double stopTime;
    uint8_t initialised;
    uint8_t usingCounter;
    int64_t ticksPerSecond;

private:
    TimerClockSource clocks;
};

extern TimerManager* g_timerManager;
