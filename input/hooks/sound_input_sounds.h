#pragma once
// InputSounds on the engine's Sound Manager. A sample is used only while it is still one of
// the manager's: samples go when the manager is reset or destroyed.
#include "input/input_sounds.h"

class SoundManagerInputSounds : public InputSounds {
public:
    SoundSample* GetSample(const char* name, uint32_t playType, bool loop) override;
    int32_t Play(SoundSample* sample, int32_t handle) override;
    void Stop(SoundSample* sample, int32_t handle) override;
    void SetVolume(SoundSample* sample, int32_t handle, float volume) override;
};
