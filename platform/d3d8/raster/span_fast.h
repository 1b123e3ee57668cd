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
constexpr UINT kMaxLaneLevelSize = 4096;

// An affine span's texel positions on the level, in ToStepFixed's form: the first pixel's
// and the step from one pixel to the next, across (x) and down (y).
struct TexelSteps {
    int64_t startX, stepX;
    int64_t startY, stepY;
};

// The span's texel steps; false when they do not fit the lanes.
inline bool StepsFitLanes(const SpanJob& job, const TextureLevelView& level, bool whole, TexelSteps* steps)
{
    if (level.width > kMaxLaneLevelSize || level.height > kMaxLaneLevelSize) {
        return false;
    }
    steps->startX = ToStepFixed(job.attr[kAttrTex], level.width);
    steps->stepX = ToStepFixed(job.attrDx[kAttrTex], level.width);
    steps->startY = ToStepFixed(job.attr[kAttrTex + 1], level.height);
    steps->stepY = ToStepFixed(job.attrDx[kAttrTex + 1], level.height);
    const int64_t limit = whole ? int64_t{1} << 30 : int64_t{1} << 41;
    const int64_t last = job.x1 - 1 - job.x0;
    const int64_t endX = steps->startX + steps->stepX * last;
    const int64_t endY = steps->startY + steps->stepY * last;
    const int64_t ends[] = {steps->startX, endX, steps->startY, endY};
    for (int64_t p : ends) {
        if (p > limit || p < -limit) {
            return false;
        }
    }
    return true;
}

// The AVX2 span and its pair form for a classified case; only called when the CPU has AVX2.
SpanFunction ChooseAvx2Span(bool perspective, TexMode tex, BlendMode blend, AlphaSource alpha);
SpanPairFunction ChooseAvx2SpanPair(bool perspective, TexMode tex, BlendMode blend, AlphaSource alpha);

}  // namespace raster
