#pragma once
// The smoothed frame time every state and manager steps by; it starts at kFrameTimeStart.
#include "foundation/frame_clock.h"

constexpr float kFrameTimeMin = 0.00001f;
constexpr float kFrameTimeMax = 0.0333f;

// 0.05 of the new measurement plus 0.95 of the previous value, clamped so that the
// simulation slows down below about 30 frames a second instead of taking larger steps.
float SmoothFrameTime(float previous, float measuredSeconds);
