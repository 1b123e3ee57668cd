#pragma once
// What the game's objects take from the engine and its managers, in one place (the frame time
// comes through foundation/frame_clock.h): the managers the game draws and reads with, look-ups
// of materials and samples by file name, the music, and the engine's quit and script runs.
#include <cstdint>

class InputManager;
class MaterialClass;
class MaterialManager;
class MessageManager;
class SceneManager;
class SoundSample;

// The managers, each null while it does not exist (tests, tools, a failed start).
SceneManager* GameScene();
MaterialManager* GameMaterials();
InputManager* GameInput();
MessageManager* GameLog();

// The material of a texture file name, or null (no Material Manager, or not found).
MaterialClass* FindGameMaterial(const char* fileName);
// The sample a script defined for a file name, or null.
SoundSample* FindGameSample(const char* fileName);
// One new play of a sample; nothing for null.
void PlayGameSample(SoundSample* sample);

// The music's current volume. Nothing playing, or no sound device, counts as silence, so
// that a wait on a fade always ends.
float CurrentMusicVolume();
// A faded change of the music's volume target.
void FadeMusicTo(float volume);
// Stops the music and makes the track the only playlist entry; play starts it.
void ReplaceMusic(const char* track, bool play);
void StartMusic();

// Asks the engine to end the run; nothing without an engine.
void RequestGameQuit();
// Runs a script file from one of the engine's data paths; nothing without an engine.
void RunGameScript(uint32_t pathId, const char* fileName);
