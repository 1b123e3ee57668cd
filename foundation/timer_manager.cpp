#include "foundation/timer_manager.h"

#include "platform/win32/clock.h"

TimerManager* g_timerManager = nullptr;

namespace {

BOOL PlatformFrequency(LARGE_INTEGER* frequency)
{
    return QueryPerformanceFrequency(frequency);
}

BOOL PlatformCounter(LARGE_INTEGER* count)
{
    return QueryPerformanceCounter(count);
}

DWORD PlatformMilliseconds()
{
    return timeGetTime();
}

int64_t ReadCounter(const TimerClockSource& clocks)
{
    LARGE_INTEGER count;
    count.QuadPart = 0;
    if (clocks.counter != nullptr) {
        clocks.counter(&count);
    }
    return count.QuadPart;
}

}  // namespace

TimerManager::TimerManager() : TimerManager(TimerClockSource{PlatformFrequency, PlatformCounter, PlatformMilliseconds})
{
}

TimerManager::TimerManager(const TimerClockSource& clockSource)
    : currentTime(0.0), lastElapsed(0.0), stopTicks(0), lastTicks(0), baseTicks(0), lastTime(0.0), baseTime(0.0),
      stopTime(0.0), initialised(0), usingCounter(0), ticksPerSecond(0), clocks(clockSource)
{
    typeId = kTypeIdTimerManager;
    SetName("Timer Manager");
    g_timerManager = this;
}

TimerManager::~TimerManager()
{
    if (g_timerManager == this) {
        g_timerManager = nullptr;
    }
}

double TimerManager::Timer(int32_t command)
{
    if (initialised == 0) {
        initialised = 1;
        LARGE_INTEGER frequency;
        frequency.QuadPart = 0;
        // A zero frequency could not divide anything: treat it as a failed query.
        if (clocks.frequency != nullptr && clocks.frequency(&frequency) && frequency.QuadPart > 0) {
            usingCounter = 1;
            ticksPerSecond = frequency.QuadPart;
        }
    }
    if (usingCounter != 0) {
        const bool frozen = stopTicks != 0 && command != kTimerStart && command != kTimerAbsoluteTime;
        const int64_t now = frozen ? stopTicks : ReadCounter(clocks);
        const double perSecond = static_cast<double>(ticksPerSecond);
        switch (command) {
        case kTimerReset:
            baseTicks = now;
            lastTicks = now;
            return 0.0;
        case kTimerStart:
            baseTicks += now - stopTicks;
            stopTicks = 0;
            lastTicks = now;
            return 0.0;
        case kTimerStop:
            stopTicks = now;
            lastTicks = now;
            return 0.0;
        case kTimerAdvance:
            stopTicks += ticksPerSecond / 10;
            return 0.0;
        case kTimerAbsoluteTime:
            currentTime = static_cast<double>(now) / perSecond;
            return currentTime;
        case kTimerAppTime:
            return static_cast<double>(now - baseTicks) / perSecond;
        case kTimerElapsed:
            lastElapsed = static_cast<double>(now - lastTicks) / perSecond;
            lastTicks = now;
            return lastElapsed;
        case kTimerPeekElapsed:
            lastElapsed = static_cast<double>(now - lastTicks) / perSecond;
            return lastElapsed;
        default:
            return -1.0;
        }
    }
    if (command < kTimerReset || command > kTimerElapsed) {
        return -1.0;  // unknown codes, and PeekElapsed, which this path lacks
    }
    const bool frozen = stopTime != 0.0 && command != kTimerStart && command != kTimerAbsoluteTime;
    const DWORD milliseconds = clocks.milliseconds != nullptr ? clocks.milliseconds() : 0;
    currentTime = frozen ? stopTime : milliseconds * 0.001;
    switch (command) {
    case kTimerReset:
        baseTime = currentTime;
        lastTime = currentTime;
        return 0.0;
    case kTimerStart:
        baseTime += currentTime - stopTime;
        stopTime = 0.0;
        lastTime = currentTime;
        return 0.0;
    case kTimerStop:
        stopTime = currentTime;
        return 0.0;
    case kTimerAdvance:
        stopTime += static_cast<double>(0.1f);
        return 0.0;
    case kTimerAbsoluteTime:
        return currentTime;
    case kTimerAppTime:
        return currentTime - baseTime;
    case kTimerElapsed:
        lastElapsed = currentTime - lastTime;
        lastTime = currentTime;
        return lastElapsed;
    default:
        return -1.0;
    }
}
