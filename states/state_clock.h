#pragma once
// Where the state timers read the engine's smoothed frame time. The engine points this at its
// frame-time field while it exists and clears it when it goes; without it the timers stand.

void SetStateFrameTimeSource(const float* frameTime);
const float* GetStateFrameTimeSource();
