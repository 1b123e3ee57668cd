#pragma once
// The one route to the engine's smoothed frame time for everything above the engine's frame
// loop: the state timers, the scene's animations and the game. The engine points this at its
// frame-time field while it exists and clears it when it goes; a test may point it at its own
// clock. Without a source no time passes.

void SetStateFrameTimeSource(const float* frameTime);
const float* GetStateFrameTimeSource();

// The frame time in seconds, 0 without a source.
float CurrentFrameTime();
