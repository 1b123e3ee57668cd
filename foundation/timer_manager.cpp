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

// One clock's marks, in the clock's own unit: counter ticks or seconds. A stop mark of zero
// means the clock runs.
template <typename Unit>
struct ClockMarks {
    Unit& stop;
    Unit& last;
    Unit& base;
    Unit advance;        // what Advance moves the stop mark by
    double perSecond;    // units in a second
    bool stopMarksLast;  // Stop also sets the Elapsed mark (the counter's way)
};

// A stopped clock reads its stop mark, but for Start and AbsoluteTime.
template <typename Unit>
bool Frozen(Unit stop, int32_t command)
{
    return stop != 0 && command != kTimerStart && command != kTimerAbsoluteTime;
}

// The commands, once for both clocks; now is the reading (or the stop mark when frozen).
template <typename Unit>
double RunClockCommand(int32_t command, Unit now, const ClockMarks<Unit>& marks, double* lastElapsed)
{
    switch (command) {
    case kTimerReset:
        marks.base = now;
        marks.last = now;
        return 0.0;
    case kTimerStart:
        marks.base += now - marks.stop;
        marks.stop = 0;
        marks.last = now;
        return 0.0;
    case kTimerStop:
        marks.stop = now;
        if (marks.stopMarksLast) {
            marks.last = now;
        }
        return 0.0;
    case kTimerAdvance:
        marks.stop += marks.advance;
        return 0.0;
    case kTimerAbsoluteTime:
        return static_cast<double>(now) / marks.perSecond;
    case kTimerAppTime:
        return static_cast<double>(now - marks.base) / marks.perSecond;
    case kTimerElapsed:
        *lastElapsed = static_cast<double>(now - marks.last) / marks.perSecond;
        marks.last = now;
        return *lastElapsed;
    case kTimerPeekElapsed:
        *lastElapsed = static_cast<double>(now - marks.last) / marks.perSecond;
        return *lastElapsed;
    default:
        return -1.0;
    }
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
        const int64_t now = Frozen(stopTicks, command) ? stopTicks : ReadCounter(clocks);
        const ClockMarks<int64_t> marks{
            stopTicks, lastTicks, baseTicks, ticksPerSecond / 10, static_cast<double>(ticksPerSecond), true};
        const double result = RunClockCommand(command, now, marks, &lastElapsed);
        if (command == kTimerAbsoluteTime) {
            currentTime = result;
        }
        return result;
    }
    if (command < kTimerReset || command > kTimerElapsed) {
        return -1.0;  // unknown codes, and PeekElapsed, which this path lacks
    }
    const DWORD milliseconds = clocks.milliseconds != nullptr ? clocks.milliseconds() : 0;
    currentTime = Frozen(stopTime, command) ? stopTime : milliseconds * 0.001;
    const ClockMarks<double> marks{stopTime, lastTime, baseTime, static_cast<double>(0.1f), 1.0, false};
    return RunClockCommand(command, currentTime, marks, &lastElapsed);
}
