/*
 * Keeps the one frame-time pointer the state system reads; with no pointer set, CurrentFrameTime
 * returns 0.
 */
#include "states/state_clock.h"

namespace {
const float* frameTimeSource = nullptr;
}

void SetStateFrameTimeSource(const float* frameTime)
{
    frameTimeSource = frameTime;
}

const float* GetStateFrameTimeSource()
{
    return frameTimeSource;
}

float CurrentFrameTime()
{
    return frameTimeSource != nullptr ? *frameTimeSource : 0.0f;
}
