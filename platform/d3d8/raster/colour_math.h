#pragma once
// 8-bit colour arithmetic shared by every pixel path, so the specialised spans and the
// general one round the same way: a product of two 0..255 values is rounded to nearest.
#include <cstdint>

namespace raster {

// round(a * b / 255) for a, b in 0..255.
inline uint32_t Mul8(uint32_t a, uint32_t b)
{
    uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

inline int32_t Saturate8(int32_t v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// round((a * f + b * (255 - f)) / 255): a blend by an 8-bit factor.
inline uint32_t Lerp8(uint32_t a, uint32_t b, uint32_t f)
{
    uint32_t t = a * f + b * (255 - f) + 128;
    return (t + (t >> 8)) >> 8;
}

struct Colour {
    int32_t r;
    int32_t g;
    int32_t b;
    int32_t a;
};

inline Colour Unpack(uint32_t argb)
{
    return Colour{static_cast<int32_t>((argb >> 16) & 0xFF), static_cast<int32_t>((argb >> 8) & 0xFF),
                  static_cast<int32_t>(argb & 0xFF), static_cast<int32_t>(argb >> 24)};
}

inline uint32_t Pack(const Colour& c)
{
    return (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) |
           static_cast<uint32_t>(c.b);
}

// Float 0..255 to the nearest byte, clamped (interpolated colours may overshoot slightly).
inline int32_t ToByte(float v)
{
    if (!(v > 0.0f)) {
        return 0;
    }
    if (v >= 255.0f) {
        return 255;
    }
    return static_cast<int32_t>(v + 0.5f);
}

}  // namespace raster
