#pragma once
// The one sample rate of the game's sound: the host mixes and plays at it, and the data set's
// samples are made at it, so that they play sample for sample.
constexpr int kAudioRate = 44100;
