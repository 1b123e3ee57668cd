#pragma once
// The pixel pipeline, in the documented order: texture stages, specular add, fog, alpha
// test, depth test, blending, then the colour and depth writes. PixelSetup is derived once
// per draw from the state; spans of pixels are then shaded by a span routine chosen for
// that setup (a specialised one for the common cases, the general one otherwise).
#include <cstdint>

#include "platform/d3d8/raster/colour_math.h"
#include "platform/d3d8/raster/pipeline.h"
#include "platform/d3d8/raster/span_path.h"
#include "platform/d3d8/raster/texture_sampler.h"

namespace raster {

// Interpolated attributes of a pixel, by index: diffuse r, g, b, a (0..255), specular
// r, g, b (0..255), the fog factor (0..1, 1 = no fog), then u, v for each active stage.
constexpr int kAttrDiffuse = 0;
constexpr int kAttrSpecular = 4;
constexpr int kAttrFog = 7;
constexpr int kAttrTex = 8;
constexpr int kMaxAttrs = kAttrTex + 2 * kMaxStages;

struct StageProgram {
    DWORD colourOp;
    DWORD alphaOp;
    DWORD colourArgs[3];  // ARG0, ARG1, ARG2
    DWORD alphaArgs[3];
    bool resultToTemp;
    bool usesTexture;
    Sampler sampler;
};

struct PixelSetup {
    int stageCount = 0;  // stages up to the first with COLOROP DISABLE
    StageProgram stages[kMaxStages];
    Colour textureFactor{255, 255, 255, 255};
    bool specularAdd = false;
    bool fog = false;
    Colour fogColour{0, 0, 0, 0};
    bool alphaTest = false;
    DWORD alphaFunc = D3DCMP_ALWAYS;
    int32_t alphaRef = 0;
    bool depthTest = false;
    bool depthWrite = false;
    DWORD depthFunc = D3DCMP_LESSEQUAL;
    bool blend = false;
    DWORD srcBlend = D3DBLEND_ONE;
    DWORD destBlend = D3DBLEND_ZERO;
    DWORD blendOp = D3DBLENDOP_ADD;
    uint32_t writeMask = 0xFFFFFFFFu;  // ARGB bits the colour write may change
    bool targetHasAlpha = false;       // A8R8G8B8 target: destination alpha is stored
    bool needLod = false;
    bool specularDefault = false;  // vertices carry no specular: SPECULAR args read white
};

// `hasDepth`: a depth buffer is bound. `vertexHasSpecular`: the draw's vertices give a
// specular colour (lit vertices always do).
void BuildPixelSetup(const PipelineState& state, bool hasDepth, D3DFORMAT targetFormat, bool vertexHasSpecular,
                     PixelSetup* setup);

// One horizontal run of pixels [x0, x1) on row y. attr, q and z are the values at the centre
// of pixel x0; the Dx arrays step them one pixel right and the Dy ones one row down (used
// for the mip footprint). When `perspective` is set, attr holds attribute * q and q is 1/w.
struct SpanJob {
    const PixelSetup* setup;
    uint32_t* colourRow;  // pixel 0 of the row
    float* depthRow;      // null without a depth buffer
    int x0;
    int x1;
    int attrCount;
    bool perspective;
    float q;
    float qDx;
    float qDy;
    float z;
    float zDx;
    float attr[kMaxAttrs];
    float attrDx[kMaxAttrs];
    float attrDy[kMaxAttrs];
};

using SpanFunction = void (*)(const SpanJob& job);

// The span routine for a setup: a specialised one when the setup matches one of the fast
// cases, the general one otherwise. Both give the same pixels. `perspective` is false when
// q is the same at every vertex of the primitive, so attributes are affine in screen space.
// `path` picks the vector code of the specialised ones (AVX2 falls back to SSE2 on a CPU
// without it); without a path, the process's own (SpanPathFromEnvironment).
SpanFunction ChooseSpanFunction(const PixelSetup& setup, bool perspective, SpanPath path);
SpanFunction ChooseSpanFunction(const PixelSetup& setup, bool perspective);

// Two rows of one primitive at once (in any order, never the same row): the pixels of two
// calls of the span routine, with the per-pixel steps of the rows overlapped. Null when the
// setup's span routine on `path` has no pair form.
using SpanPairFunction = void (*)(const SpanJob& first, const SpanJob& second);
SpanPairFunction ChooseSpanPairFunction(const PixelSetup& setup, bool perspective, SpanPath path);

// The general routine, exposed for tests that compare it with the specialised ones.
SpanFunction GeneralSpanFunction(bool perspective);

// Parts of the pipeline shared by every span routine.
Colour RunStages(const PixelSetup& setup, const Colour& diffuse, const Colour& specular, const float* uv,
                 const float* lod);
uint32_t BlendPixel(const PixelSetup& setup, const Colour& source, uint32_t dest);

// Depth and alpha comparisons (D3DCMPFUNC); inline because every pixel makes one.
template <typename T>
inline bool CompareFunc(DWORD func, T value, T reference)
{
    switch (func) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return value < reference;
    case D3DCMP_EQUAL:
        return value == reference;
    case D3DCMP_LESSEQUAL:
        return value <= reference;
    case D3DCMP_GREATER:
        return value > reference;
    case D3DCMP_NOTEQUAL:
        return value != reference;
    case D3DCMP_GREATEREQUAL:
        return value >= reference;
    default:
        return true;
    }
}

}  // namespace raster
