#pragma once
// Smooth value noise for the procedural pictures; the same seed always gives the same picture.
#include <cstdint>

float HashUnit(uint32_t x, uint32_t y, uint32_t seed);
// Value noise with smooth interpolation, 0..1; period wraps the lattice so the noise tiles.
float ValueNoise(float x, float y, uint32_t seed, int period = 0);
// Sum of octaves, each half the size and weight of the one before, normalised to 0..1.
float FractalNoise(float x, float y, uint32_t seed, int octaves, int period = 0);
