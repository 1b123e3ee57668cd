#pragma once
// The two vertices the batches hand to the device as they stand: the pre-transformed overlay
// vertex and the lit world vertex (also used by the sky dome and the model groups).
#include <cstddef>
#include <cstdint>

#include "platform/d3d8/d3d8.h"

// D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
constexpr DWORD kScreenVertexFormat = 0x144;
// D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2
constexpr DWORD kWorldVertexFormat = 0x2D2;

struct ScreenVertex {
    float x, y;  // pixels
    float z;
    float rhw;
    uint32_t diffuse;  // ARGB
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28, "the overlay stride the device is given");
static_assert(offsetof(ScreenVertex, diffuse) == 16 && offsetof(ScreenVertex, u) == 20, "FVF 0x144 layout");

struct WorldVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;   // ARGB
    uint32_t specular;  // ARGB
    float u, v;         // first texture coordinates
    float u2, v2;       // second texture coordinates
};
static_assert(sizeof(WorldVertex) == 48, "the world stride the device is given");
static_assert(offsetof(WorldVertex, diffuse) == 24 && offsetof(WorldVertex, u2) == 40, "FVF 0x2D2 layout");

// Colours are passed as four bytes and stored ARGB.
inline uint32_t PackColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}
