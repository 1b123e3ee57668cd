/*
 * Hashes integer lattice points to values in 0..1 and blends them. ValueNoise interpolates the
 * four corners around a point with a smoothed weight, and FractalNoise sums octaves of it. With a
 * period, lattice coordinates wrap so the result tiles.
 */
#include "tools/noise.h"

#include <cmath>

float HashUnit(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Keeps the low 24 bits, so the result spans 0 to 1 inclusive.
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0xFFFFFFu);
}

namespace {

float Smooth(float t)
{
    // 6t^5 - 15t^4 + 10t^3 gives 0 at 0, 0.5 at 0.5 and 1 at 1, with zero slope at both ends so
    // cells join smoothly.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

uint32_t Wrap(int value, int period)
{
    if (period <= 0) {
        return static_cast<uint32_t>(value);
    }
    // C++ % keeps the sign of value, so -1 with period 4 gives 3.
    const int m = value % period;
    return static_cast<uint32_t>(m < 0 ? m + period : m);
}

}  // namespace

float ValueNoise(float x, float y, uint32_t seed, int period)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = Smooth(x - fx);
    const float ty = Smooth(y - fy);
    const uint32_t x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period);
    const uint32_t y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
    const float a = HashUnit(x0, y0, seed);
    const float b = HashUnit(x1, y0, seed);
    const float c = HashUnit(x0, y1, seed);
    const float d = HashUnit(x1, y1, seed);
    const float top = a + (b - a) * tx;
    const float bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float FractalNoise(float x, float y, uint32_t seed, int octaves, int period)
{
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed offset, while its period doubles along with the
        // coordinates so the tiling holds.
        sum += ValueNoise(x, y, seed + static_cast<uint32_t>(i) * 7919u, period) * weight;
        total += weight;
        weight *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        period *= 2;
    }
    return sum / total;
}
