#pragma once
// The Sound Manager's samples as the hot spots use them. The sound library sits above input,
// so the program installs an implementation; without one no sample is found and nothing
// plays.
#include <cstdint>

class SoundSample;

class InputSounds {
public:
    virtual ~InputSounds() = default;
    // The sample of that file, loaded on first use (play type, loop flag).
    virtual SoundSample* GetSample(const char* name, uint32_t playType, bool loop) = 0;
    // The handle of the copy that plays, or -1.
    virtual int32_t Play(SoundSample* sample, int32_t handle) = 0;
    virtual void Stop(SoundSample* sample, int32_t handle) = 0;
    virtual void SetVolume(SoundSample* sample, int32_t handle, float volume) = 0;
};

void SetInputSounds(InputSounds* sounds);
InputSounds* GetInputSounds();
