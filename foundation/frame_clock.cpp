/*
 * Holds the pointer only; CurrentFrameTime reads through it on each call, so later writes to the
 * field it points at are seen.
 */
#include "foundation/frame_clock.h"

namespace {
const float* frameTimeSource = nullptr;
}

void SetFrameTimeSource(const float* frameTime)
{
    frameTimeSource = frameTime;
}

const float* GetFrameTimeSource()
{
    return frameTimeSource;
}

float CurrentFrameTime()
{
    return frameTimeSource != nullptr ? *frameTimeSource : kFrameTimeStart;
}
