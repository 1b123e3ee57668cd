#pragma once
// The game's seven samples, synthesised: short, distinct, and quiet at their ends.
#include <cstddef>

struct SoundEffectSpec {
    const char* fileName;
    float seconds;
    // Fills count mono samples.
    void (*render)(float* samples, size_t count);
};

const SoundEffectSpec* SoundEffectSpecs(int* count);

bool WriteSoundEffect(const SoundEffectSpec& spec, const char* directory);
