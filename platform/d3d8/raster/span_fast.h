#pragma once
// What the SSE2 and AVX2 specialised spans share: the cases they cover, as ChooseSpanFunction
// classifies a setup, and the check that an affine span's texel steps fit 32-bit lanes.
#include "platform/d3d8/raster/pixel_pipeline.h"

namespace raster {

enum TexMode {
    kNoTexture,
    kPointTexture,
    kLinearTexture,
    kPointClamp,  // CLAMP addressing on both axes
    kLinearClamp
};

constexpr bool IsClamp(TexMode mode)
{
    return mode == kPointClamp || mode == kLinearClamp;
}
constexpr bool IsPoint(TexMode mode)
{
    return mode == kPointTexture || mode == kPointClamp;
}

enum BlendMode {
    kOpaque,
    kAlphaBlend,
    kAdditive
};

enum AlphaSource {
    kAlphaModulate,
    kAlphaTexture,
    kAlphaDiffuse
};

// Affine spans step texel positions as the general routine does (ToStepFixed, then one add
// per pixel) but in 32-bit lanes, which keep the low 20 bits of each position exact. That
// holds for levels up to 4096 texels a side, with no position reaching the clamp. CLAMP
// needs whole positions, so every one must fit the lanes as a signed value.
bool StepsFitLanes(const SpanJob& job, const TextureLevelView& level, bool whole);

// The AVX2 span and its pair form for a classified case; only called when the CPU has AVX2.
SpanFunction ChooseAvx2Span(bool perspective, TexMode tex, BlendMode blend, AlphaSource alpha);
SpanPairFunction ChooseAvx2SpanPair(bool perspective, TexMode tex, BlendMode blend, AlphaSource alpha);

}  // namespace raster
