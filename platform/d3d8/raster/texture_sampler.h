#pragma once
// Texture sampling for one stage: texel formats, addressing modes, point and bilinear
// filtering and mip selection. Texel positions are taken in fixed point with 8 bits of
// fraction, so a coordinate that lands a rounding error short of a texel edge still picks
// the texel it was meant to.
#include <cmath>
#include <cstdint>

#include "platform/d3d8/raster/pipeline.h"

namespace raster {

struct Sampler {
    const TextureView* texture = nullptr;  // null: reads opaque white
    DWORD addressU = D3DTADDRESS_WRAP;
    DWORD addressV = D3DTADDRESS_WRAP;
    uint32_t border = 0;
    DWORD magFilter = D3DTEXF_POINT;
    DWORD minFilter = D3DTEXF_POINT;
    DWORD mipFilter = D3DTEXF_NONE;
    UINT firstLevel = 0;  // MAXMIPLEVEL: the largest level that may be used
    float lodBias = 0.0f;
    bool needsLod = false;  // the level or filter depends on the footprint
};

// Fills `sampler` from the stage's states and its bound texture.
void BuildSampler(const PipelineState& state, int stage, Sampler* sampler);

// One texel of a level, as A8R8G8B8 (formats without alpha read alpha 255).
uint32_t ReadTexel(const TextureLevelView& level, int x, int y);

// Samples at normalised (u, v). lod is log2 of the footprint in level-0 texels; it is only
// read when the sampler needs it.
uint32_t SampleTexture(const Sampler& sampler, float u, float v, float lod);

// Sampling of one level with one filter (used by SampleTexture and the fast spans).
uint32_t SampleLevelPoint(const Sampler& sampler, const TextureLevelView& level, float u, float v);
uint32_t SampleLevelLinear(const Sampler& sampler, const TextureLevelView& level, float u, float v);

// Sampling at a texel position already in ToFixed8's form (8 fraction bits), for samplers
// that need no footprint: the first level with the magnification filter.
uint32_t SampleFixed(const Sampler& sampler, int32_t fx, int32_t fy);

// Bilinear blend of four texels with 8-bit weights, two channels at a time.
inline uint32_t LerpPacked(uint32_t a, uint32_t b, uint32_t f)
{
    uint32_t g = 256 - f;
    uint32_t rb = ((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8;
    uint32_t ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u);
    return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

inline uint32_t BilerpPacked(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy)
{
    return LerpPacked(LerpPacked(c00, c10, fx), LerpPacked(c01, c11, fx), fy);
}

// Texel coordinate to fixed point with 8 fraction bits (round to nearest), clamped far from
// overflow. The biased double keeps floor() to one conversion on the hot path.
inline int32_t ToFixed8(float texels)
{
    float s = texels * 256.0f;
    s = s > -1073741824.0f ? s : -1073741824.0f;  // also maps NaN to the low end
    s = s < 1073741824.0f ? s : 1073741824.0f;
    constexpr double kBias = 4294967296.0;
    return static_cast<int32_t>(static_cast<int64_t>(static_cast<double>(s) + 0.5 + kBias) -
                                static_cast<int64_t>(kBias));
}

// Affine spans step texel positions in fixed point with kStepBits fraction bits beyond
// ToFixed8's 8, so a step is exact and each pixel costs one integer add. Positions are
// clamped to ToFixed8's range, far inside int64 over any span.
constexpr int kStepBits = 12;
constexpr double kStepScale = 1048576.0;  // 2^(8 + kStepBits)

// A normalised coordinate (or its step per pixel) on a level of `size` texels.
inline int64_t ToStepFixed(float coord, UINT size)
{
    double t = static_cast<double>(coord) * static_cast<double>(size);
    t = t > -4194304.0 ? t : -4194304.0;  // 2^22 texels, ToFixed8's limit; NaN goes low
    t = t < 4194304.0 ? t : 4194304.0;
    return static_cast<int64_t>(std::floor(t * kStepScale + 0.5));
}

// A stepped position in ToFixed8's form.
inline int32_t StepToFixed8(int64_t p)
{
    int64_t f = (p + (int64_t{1} << (kStepBits - 1))) >> kStepBits;
    f = f > -1073741824 ? f : -1073741824;
    f = f < 1073741824 ? f : 1073741824;
    return static_cast<int32_t>(f);
}

}  // namespace raster
