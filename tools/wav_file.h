#pragma once
// 16-bit PCM RIFF WAVE files from floating-point samples in -1..1 (clipped).
#include <cstddef>

#include "platform/types/audio_rate.h"

// frames interleaved samples per channel; channels 1 or 2.
bool WriteWav(const char* path, const float* samples, size_t frames, int channels);
