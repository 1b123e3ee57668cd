#include "engine/frame_time.h"

float SmoothFrameTime(float previous, float measuredSeconds)
{
    float value = 0.05f * measuredSeconds + 0.95f * previous;
    if (value < kFrameTimeMin) {
        value = kFrameTimeMin;
    }
    if (value > kFrameTimeMax) {
        value = kFrameTimeMax;
    }
    // A NaN measurement (a broken clock) must not poison every later step.
    if (!(value >= kFrameTimeMin)) {
        value = previous;
    }
    return value;
}
