#pragma once
// The one route to the engine's smoothed frame time for everything above the engine's frame
// loop: the managers' frame steps, the state timers, the scene's animations and the game. The
// engine points this at its frame-time field while it exists and clears it when it goes; a
// test may point it at its own clock.

// The engine's frame time before its first frame, and the frame time without an engine.
constexpr float kFrameTimeStart = 0.001f;

void SetFrameTimeSource(const float* frameTime);
// Null while no engine (or test clock) runs: the state timers stand then.
const float* GetFrameTimeSource();

// The frame time in seconds, kFrameTimeStart without a source.
float CurrentFrameTime();
