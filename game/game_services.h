#pragma once
// What the game's objects take from the engine and its managers, in one place: the smoothed
// frame time and look-ups of materials and samples by file name.

class MaterialClass;
class SoundSample;

// The engine's smoothed frame time in seconds; 0 without an engine (timers stand).
float GameFrameTime();
// The material of a texture file name, or null (no Material Manager, or not found).
MaterialClass* FindGameMaterial(const char* fileName);
// The sample a script defined for a file name, or null.
SoundSample* FindGameSample(const char* fileName);
// One new play of a sample; nothing for null.
void PlayGameSample(SoundSample* sample);
