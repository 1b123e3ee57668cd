/*
 * Implements the fixed-function pixel path of a software rasteriser. BuildPixelSetup turns render
 * and texture-stage states into a PixelSetup once per draw. The span routine then, for each pixel,
 * interpolates attributes, runs the texture stages (RunStagesAt, built on SelectArg, ColourOp,
 * AlphaOp and ChannelOp), and applies specular, fog, alpha test and BlendPixel. The depth test
 * comes first, so hidden pixels are never shaded. Affine spans with no mip footprint step texel
 * positions in fixed point; other spans compute float coordinates and, when needed, a LOD per
 * stage from the screen-space derivatives.
 */
#include "platform/d3d8/raster/pixel_pipeline.h"

#include <cmath>
#include <cstring>

namespace raster {

namespace {

bool UsesArg(DWORD arg, DWORD which)
{
    // Compares only the selector bits, so modifier flags such as COMPLEMENT or ALPHAREPLICATE on
    // the argument do not hide a texture read.
    return (arg & D3DTA_SELECTMASK) == which;
}

// Operations that read ARG0.
bool UsesArg0(DWORD op)
{
    return op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP;
}

// Decides whether a stage must sample its texture. A disabled half never counts. The
// BLENDTEXTUREALPHA ops read texture alpha even when no argument names the texture, and
// PREMODULATE counts on the colour side only. ARG0 is checked only for the ops that read it.
bool StageReadsTexture(const StageProgram& p)
{
    bool colour =
        p.colourOp != D3DTOP_DISABLE &&
        (UsesArg(p.colourArgs[1], D3DTA_TEXTURE) || UsesArg(p.colourArgs[2], D3DTA_TEXTURE) ||
         (UsesArg0(p.colourOp) && UsesArg(p.colourArgs[0], D3DTA_TEXTURE)) || p.colourOp == D3DTOP_BLENDTEXTUREALPHA ||
         p.colourOp == D3DTOP_BLENDTEXTUREALPHAPM || p.colourOp == D3DTOP_PREMODULATE);
    bool alpha = p.alphaOp != D3DTOP_DISABLE &&
                 (UsesArg(p.alphaArgs[1], D3DTA_TEXTURE) || UsesArg(p.alphaArgs[2], D3DTA_TEXTURE) ||
                  (UsesArg0(p.alphaOp) && UsesArg(p.alphaArgs[0], D3DTA_TEXTURE)) ||
                  p.alphaOp == D3DTOP_BLENDTEXTUREALPHA || p.alphaOp == D3DTOP_BLENDTEXTUREALPHAPM);
    return colour || alpha;
}

struct StageInputs {
    const Colour* diffuse;
    const Colour* current;
    const Colour* texture;
    const Colour* factor;
    const Colour* specular;
    const Colour* temp;
};

// An unknown selector falls back to the current colour. ALPHAREPLICATE is applied before
// COMPLEMENT, so with both flags an alpha of 200 gives 55 in every channel.
Colour SelectArg(DWORD arg, const StageInputs& in)
{
    Colour c;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        c = *in.diffuse;
        break;
    case D3DTA_CURRENT:
        c = *in.current;
        break;
    case D3DTA_TEXTURE:
        c = *in.texture;
        break;
    case D3DTA_TFACTOR:
        c = *in.factor;
        break;
    case D3DTA_SPECULAR:
        c = *in.specular;
        break;
    case D3DTA_TEMP:
        c = *in.temp;
        break;
    default:
        c = *in.current;
        break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) {
        c.r = c.g = c.b = c.a;
    }
    if (arg & D3DTA_COMPLEMENT) {
        c.r = 255 - c.r;
        c.g = 255 - c.g;
        c.b = 255 - c.b;
        c.a = 255 - c.a;
    }
    return c;
}

// The per-channel operations; `blendAlpha` is the alpha the BLEND* operations weight by.
int32_t ChannelOp(DWORD op, int32_t a0, int32_t a1, int32_t a2, int32_t blendAlpha)
{
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return static_cast<int32_t>(Mul8(a1, a2));
    case D3DTOP_MODULATE2X:
        return Saturate8((a1 * a2 * 2 + 127) / 255);
    case D3DTOP_MODULATE4X:
        return Saturate8((a1 * a2 * 4 + 127) / 255);
    case D3DTOP_ADD:
        return Saturate8(a1 + a2);
    case D3DTOP_ADDSIGNED:
        return Saturate8(a1 + a2 - 128);
    case D3DTOP_ADDSIGNED2X:
        return Saturate8((a1 + a2 - 128) * 2);
    case D3DTOP_SUBTRACT:
        return Saturate8(a1 - a2);
    case D3DTOP_ADDSMOOTH:
        return Saturate8(a1 + static_cast<int32_t>(Mul8(a2, 255 - a1)));
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA:
        return static_cast<int32_t>(Lerp8(a1, a2, blendAlpha));
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return Saturate8(a1 + static_cast<int32_t>(Mul8(a2, 255 - blendAlpha)));
    case D3DTOP_MULTIPLYADD:
        return Saturate8(a0 + static_cast<int32_t>(Mul8(a1, a2)));
    case D3DTOP_LERP:
        return static_cast<int32_t>(Lerp8(a1, a2, a0));
    default:
        return a1;
    }
}

// Returns 0 for every op outside the BLEND family; ChannelOp ignores blendAlpha for those ops.
int32_t BlendAlphaFor(DWORD op, const StageInputs& in)
{
    switch (op) {
    case D3DTOP_BLENDDIFFUSEALPHA:
        return in.diffuse->a;
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return in.texture->a;
    case D3DTOP_BLENDFACTORALPHA:
        return in.factor->a;
    case D3DTOP_BLENDCURRENTALPHA:
        return in.current->a;
    default:
        return 0;
    }
}

int32_t Dot3(const Colour& a, const Colour& b)
{
    // Each argument maps 0..255 to -1..1; the dot product is clamped to 0..1.
    float d = 0.0f;
    // Each channel maps 0 to -1 and 255 to +1. For example, red 255 against red 255 adds 1 * 1,
    // while 255 against 0 adds -1.
    d += (a.r / 127.5f - 1.0f) * (b.r / 127.5f - 1.0f);
    d += (a.g / 127.5f - 1.0f) * (b.g / 127.5f - 1.0f);
    d += (a.b / 127.5f - 1.0f) * (b.b / 127.5f - 1.0f);
    return ToByte(d * 255.0f);
}

// The alpha channel of the result is always 0 here; RunStagesAt replaces it with AlphaOp's result
// or the current alpha. ARG0 is fetched only for MULTIPLYADD and LERP.
Colour ColourOp(const StageProgram& p, const StageInputs& in)
{
    Colour a0 = UsesArg0(p.colourOp) ? SelectArg(p.colourArgs[0], in) : Colour{0, 0, 0, 0};
    Colour a1 = SelectArg(p.colourArgs[1], in);
    Colour a2 = SelectArg(p.colourArgs[2], in);
    Colour r{0, 0, 0, 0};
    switch (p.colourOp) {
    // These four ops weight or add using ARG1's alpha across the colour channels, so they are
    // handled here rather than in the per-channel ChannelOp.
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        r.r = Saturate8(a1.r + static_cast<int32_t>(Mul8(a1.a, a2.r)));
        r.g = Saturate8(a1.g + static_cast<int32_t>(Mul8(a1.a, a2.g)));
        r.b = Saturate8(a1.b + static_cast<int32_t>(Mul8(a1.a, a2.b)));
        return r;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        r.r = Saturate8(static_cast<int32_t>(Mul8(a1.r, a2.r)) + a1.a);
        r.g = Saturate8(static_cast<int32_t>(Mul8(a1.g, a2.g)) + a1.a);
        r.b = Saturate8(static_cast<int32_t>(Mul8(a1.b, a2.b)) + a1.a);
        return r;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        r.r = Saturate8(a1.r + static_cast<int32_t>(Mul8(255 - a1.a, a2.r)));
        r.g = Saturate8(a1.g + static_cast<int32_t>(Mul8(255 - a1.a, a2.g)));
        r.b = Saturate8(a1.b + static_cast<int32_t>(Mul8(255 - a1.a, a2.b)));
        return r;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        r.r = Saturate8(static_cast<int32_t>(Mul8(255 - a1.r, a2.r)) + a1.a);
        r.g = Saturate8(static_cast<int32_t>(Mul8(255 - a1.g, a2.g)) + a1.a);
        r.b = Saturate8(static_cast<int32_t>(Mul8(255 - a1.b, a2.b)) + a1.a);
        return r;
    case D3DTOP_DOTPRODUCT3: {
        int32_t d = Dot3(a1, a2);
        // The dot product is replicated into all four channels.
        return Colour{d, d, d, d};
    }
    default: {
        int32_t f = BlendAlphaFor(p.colourOp, in);
        r.r = ChannelOp(p.colourOp, a0.r, a1.r, a2.r, f);
        r.g = ChannelOp(p.colourOp, a0.g, a1.g, a2.g, f);
        r.b = ChannelOp(p.colourOp, a0.b, a1.b, a2.b, f);
        return r;
    }
    }
}

int32_t AlphaOp(const StageProgram& p, const StageInputs& in)
{
    DWORD op = p.alphaOp;
    // Only the alpha of each selected argument is used, after SelectArg has applied the argument's
    // modifiers.
    int32_t a0 = UsesArg0(op) ? SelectArg(p.alphaArgs[0], in).a : 0;
    int32_t a1 = SelectArg(p.alphaArgs[1], in).a;
    int32_t a2 = SelectArg(p.alphaArgs[2], in).a;
    switch (op) {
    // The colour-only operations have no alpha meaning; they select ARG1.
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
    case D3DTOP_MODULATECOLOR_ADDALPHA:
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
    case D3DTOP_PREMODULATE:
        return a1;
    case D3DTOP_DOTPRODUCT3:
        // DOTPRODUCT3 needs the full colours of both arguments, not just their alphas, so it
        // selects them again.
        return Dot3(SelectArg(p.alphaArgs[1], in), SelectArg(p.alphaArgs[2], in));
    default:
        return ChannelOp(op, a0, a1, a2, BlendAlphaFor(op, in));
    }
}

}  // namespace

// Packs the enabled stages into setup->stages in order. The loop stops at the first stage whose
// colour op is DISABLE, zero or past LERP, so a later valid stage after a disabled one is never
// run. Because the loop breaks rather than skips, count always equals s, and BuildSampler reads
// the same stage index the program is stored at.
void BuildPixelSetup(const PipelineState& state, bool hasDepth, D3DFORMAT targetFormat, bool vertexHasSpecular,
                     PixelSetup* setup)
{
    const DWORD* rs = state.renderStates;
    *setup = PixelSetup{};
    int count = 0;
    for (int s = 0; s < kMaxStages; ++s) {
        const DWORD* ts = state.stageStates[s];
        DWORD colourOp = ts[D3DTSS_COLOROP];
        if (colourOp == D3DTOP_DISABLE || colourOp == 0 || colourOp > D3DTOP_LERP) {
            break;
        }
        StageProgram& p = setup->stages[count];
        p.colourOp = colourOp;
        // Bump-mapping operations need a bump texture this device never has: the stage
        // passes the current colour through.
        if (colourOp == D3DTOP_BUMPENVMAP || colourOp == D3DTOP_BUMPENVMAPLUMINANCE) {
            p.colourOp = D3DTOP_SELECTARG1;
            p.colourArgs[1] = D3DTA_CURRENT;
        } else {
            p.colourArgs[0] = ts[D3DTSS_COLORARG0];
            p.colourArgs[1] = ts[D3DTSS_COLORARG1];
            p.colourArgs[2] = ts[D3DTSS_COLORARG2];
        }
        DWORD alphaOp = ts[D3DTSS_ALPHAOP];
        // An out-of-range or bump alpha op is treated as DISABLE, which makes RunStagesAt pass the
        // current alpha through.
        if (alphaOp == 0 || alphaOp > D3DTOP_LERP || alphaOp == D3DTOP_BUMPENVMAP ||
            alphaOp == D3DTOP_BUMPENVMAPLUMINANCE) {
            alphaOp = D3DTOP_DISABLE;
        }
        p.alphaOp = alphaOp;
        p.alphaArgs[0] = ts[D3DTSS_ALPHAARG0];
        p.alphaArgs[1] = ts[D3DTSS_ALPHAARG1];
        p.alphaArgs[2] = ts[D3DTSS_ALPHAARG2];
        // Only the selector bits matter; any RESULTARG other than TEMP writes to current.
        p.resultToTemp = (ts[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
        p.usesTexture = StageReadsTexture(p);
        BuildSampler(state, s, &p.sampler);
        // A LOD is computed per pixel only if some stage that actually samples needs one; an
        // unused sampler's needsLod is ignored.
        if (p.usesTexture && p.sampler.needsLod) {
            setup->needLod = true;
        }
        ++count;
    }
    setup->stageCount = count;
    setup->textureFactor = Unpack(rs[D3DRS_TEXTUREFACTOR]);
    setup->specularAdd = rs[D3DRS_SPECULARENABLE] != FALSE;
    setup->fog = rs[D3DRS_FOGENABLE] != FALSE;
    setup->fogColour = Unpack(rs[D3DRS_FOGCOLOR]);
    setup->alphaTest = rs[D3DRS_ALPHATESTENABLE] != FALSE;
    setup->alphaFunc = rs[D3DRS_ALPHAFUNC];
    // Only the low byte of ALPHAREF is kept, so 0x180 compares as 0x80.
    setup->alphaRef = static_cast<int32_t>(rs[D3DRS_ALPHAREF] & 0xFF);
    setup->depthTest = hasDepth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    // Depth writes need the depth test on, so ZENABLE false or a missing depth buffer also turns
    // off ZWRITEENABLE.
    setup->depthWrite = setup->depthTest && rs[D3DRS_ZWRITEENABLE] != FALSE;
    setup->depthFunc = rs[D3DRS_ZFUNC];
    setup->blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    setup->srcBlend = rs[D3DRS_SRCBLEND];
    setup->destBlend = rs[D3DRS_DESTBLEND];
    setup->blendOp = rs[D3DRS_BLENDOP];
    setup->targetHasAlpha = targetFormat == D3DFMT_A8R8G8B8;
    // Maps the D3D write flags onto the bits of a packed ARGB pixel. The default 0xF from
    // ResetPipelineState gives 0xFFFFFFFF; leaving out only alpha gives 0x00FFFFFF.
    DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    uint32_t writeMask = 0;
    if (mask & D3DCOLORWRITEENABLE_RED) {
        writeMask |= 0x00FF0000u;
    }
    if (mask & D3DCOLORWRITEENABLE_GREEN) {
        writeMask |= 0x0000FF00u;
    }
    if (mask & D3DCOLORWRITEENABLE_BLUE) {
        writeMask |= 0x000000FFu;
    }
    if (mask & D3DCOLORWRITEENABLE_ALPHA) {
        writeMask |= 0xFF000000u;
    }
    setup->writeMask = writeMask;
    setup->specularDefault = !vertexHasSpecular;
}

namespace {

// RunStages with, when `fixedUV` is given, each stage's texel position in ToFixed8's form
// sampled in place of `uv` (only for setups that need no footprint).
Colour RunStagesAt(const PixelSetup& setup, const Colour& diffuse, const Colour& specular, const float* uv,
                   const float* lod, const int32_t* fixedUV)
{
    // White stands in for a texel when a stage samples nothing, and for SPECULAR arguments when
    // vertices carry no specular.
    static const Colour kWhite{255, 255, 255, 255};
    Colour current = diffuse;
    Colour temp{0, 0, 0, 0};
    const Colour& specularArg = setup.specularDefault ? kWhite : specular;
    bool premodulate = false;
    for (int s = 0; s < setup.stageCount; ++s) {
        const StageProgram& p = setup.stages[s];
        Colour texel = kWhite;
        // When the previous stage was PREMODULATE, this stage samples its texture even if it does
        // not read it itself.
        if (p.usesTexture || premodulate) {
            // Coordinates for stage s sit at 2*s and 2*s+1 in uv and fixedUV. A null lod samples
            // at level-of-detail 0.
            texel = Unpack(fixedUV ? SampleFixed(p.sampler, fixedUV[2 * s], fixedUV[2 * s + 1])
                                   : SampleTexture(p.sampler, uv[2 * s], uv[2 * s + 1], lod ? lod[s] : 0.0f));
        }
        if (premodulate) {  // the previous stage asked to be modulated by this texture
            current.r = static_cast<int32_t>(Mul8(current.r, texel.r));
            current.g = static_cast<int32_t>(Mul8(current.g, texel.g));
            current.b = static_cast<int32_t>(Mul8(current.b, texel.b));
            premodulate = false;
        }
        StageInputs in{&diffuse, &current, &texel, &setup.textureFactor, &specularArg, &temp};
        Colour result;
        // PREMODULATE outputs ARG1 unchanged now; its modulation by the next stage's texel happens
        // at the top of the next iteration.
        if (p.colourOp == D3DTOP_PREMODULATE) {
            result = SelectArg(p.colourArgs[1], in);
            premodulate = true;
        } else {
            result = ColourOp(p, in);
        }
        // A stage whose alpha operation is disabled passes the current alpha on (for stage
        // 0, the diffuse alpha), so colour-only materials keep their vertex alpha.
        result.a = p.alphaOp == D3DTOP_DISABLE ? current.a : AlphaOp(p, in);
        // After DOTPRODUCT3 the alpha is the dot product too, whatever the alpha op computed.
        if (p.colourOp == D3DTOP_DOTPRODUCT3) {
            result.a = result.r;
        }
        // A stage that writes TEMP leaves current untouched, so the next stage still sees the
        // older current colour.
        if (p.resultToTemp) {
            temp = result;
        } else {
            current = result;
        }
    }
    return current;
}

}  // namespace

Colour RunStages(const PixelSetup& setup, const Colour& diffuse, const Colour& specular, const float* uv,
                 const float* lod)
{
    return RunStagesAt(setup, diffuse, specular, uv, lod, nullptr);
}

namespace {

// A blend factor as four 0..255 weights.
Colour Factor(DWORD factor, const Colour& s, const Colour& d)
{
    // SRCALPHASAT weights colour by min(source alpha, 1 - destination alpha) but keeps alpha at
    // full weight. For example, source alpha 200 over destination alpha 100 gives 155, 155, 155,
    // 255. Unknown factors act as ONE.
    switch (factor) {
    case D3DBLEND_ZERO:
        return Colour{0, 0, 0, 0};
    case D3DBLEND_ONE:
        return Colour{255, 255, 255, 255};
    case D3DBLEND_SRCCOLOR:
        return s;
    case D3DBLEND_INVSRCCOLOR:
        return Colour{255 - s.r, 255 - s.g, 255 - s.b, 255 - s.a};
    case D3DBLEND_SRCALPHA:
        return Colour{s.a, s.a, s.a, s.a};
    case D3DBLEND_INVSRCALPHA:
        return Colour{255 - s.a, 255 - s.a, 255 - s.a, 255 - s.a};
    case D3DBLEND_DESTALPHA:
        return Colour{d.a, d.a, d.a, d.a};
    case D3DBLEND_INVDESTALPHA:
        return Colour{255 - d.a, 255 - d.a, 255 - d.a, 255 - d.a};
    case D3DBLEND_DESTCOLOR:
        return d;
    case D3DBLEND_INVDESTCOLOR:
        return Colour{255 - d.r, 255 - d.g, 255 - d.b, 255 - d.a};
    case D3DBLEND_SRCALPHASAT: {
        int32_t f = s.a < 255 - d.a ? s.a : 255 - d.a;
        return Colour{f, f, f, 255};
    }
    default:
        return Colour{255, 255, 255, 255};
    }
}

int32_t Combine(DWORD op, int32_t s, int32_t fs, int32_t d, int32_t fd)
{
    // Each side is first scaled by its weight with Mul8.
    int32_t sv = static_cast<int32_t>(Mul8(static_cast<uint32_t>(s), static_cast<uint32_t>(fs)));
    int32_t dv = static_cast<int32_t>(Mul8(static_cast<uint32_t>(d), static_cast<uint32_t>(fd)));
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return Saturate8(sv - dv);
    case D3DBLENDOP_REVSUBTRACT:
        return Saturate8(dv - sv);
    case D3DBLENDOP_MIN:
        // MIN and MAX compare the raw source and destination channels and ignore both weights.
        return s < d ? s : d;
    case D3DBLENDOP_MAX:
        return s > d ? s : d;
    default:
        return Saturate8(sv + dv);
    }
}

}  // namespace

// Without a destination alpha, the stored alpha is read as 255, so DESTALPHA weights fully and
// INVDESTALPHA gives zero. With blending off, the source is packed and the destination is not
// used.
uint32_t BlendPixel(const PixelSetup& setup, const Colour& source, uint32_t dest)
{
    Colour d = Unpack(dest);
    if (!setup.targetHasAlpha) {
        d.a = 255;
    }
    if (!setup.blend) {
        return Pack(source);
    }
    Colour fs;
    Colour fd;
    // The BOTH modes set both weights from the source blend alone and ignore destBlend.
    if (setup.srcBlend == D3DBLEND_BOTHSRCALPHA) {
        fs = Factor(D3DBLEND_SRCALPHA, source, d);
        fd = Factor(D3DBLEND_INVSRCALPHA, source, d);
    } else if (setup.srcBlend == D3DBLEND_BOTHINVSRCALPHA) {
        fs = Factor(D3DBLEND_INVSRCALPHA, source, d);
        fd = Factor(D3DBLEND_SRCALPHA, source, d);
    } else {
        fs = Factor(setup.srcBlend, source, d);
        fd = Factor(setup.destBlend, source, d);
    }
    Colour r;
    r.r = Combine(setup.blendOp, source.r, fs.r, d.r, fd.r);
    r.g = Combine(setup.blendOp, source.g, fs.g, d.g, fd.g);
    r.b = Combine(setup.blendOp, source.b, fs.b, d.b, fd.b);
    r.a = Combine(setup.blendOp, source.a, fs.a, d.a, fd.a);
    return Pack(r);
}

namespace {

// log2 of the larger screen-space footprint of a stage's coordinates, in level-0 texels.
float FootprintLod(const SpanJob& job, int stage, float w, float u, float v, const Sampler& s)
{
    if (!s.texture) {
        return 0.0f;
    }
    int k = kAttrTex + 2 * stage;
    float qdx = job.perspective ? job.qDx : 0.0f;
    float qdy = job.perspective ? job.qDy : 0.0f;
    float width = static_cast<float>(s.texture->levels[0].width);
    float height = static_cast<float>(s.texture->levels[0].height);
    float dudx = (job.attrDx[k] - u * qdx) * w * width;
    float dvdx = (job.attrDx[k + 1] - v * qdx) * w * height;
    float dudy = (job.attrDy[k] - u * qdy) * w * width;
    float dvdy = (job.attrDy[k + 1] - v * qdy) * w * height;
    float rx = dudx * dudx + dvdx * dvdx;
    float ry = dudy * dudy + dvdy * dvdy;
    float r = rx > ry ? rx : ry;
    // A zero or NaN footprint returns a very low LOD, so the sampler treats the pixel as
    // magnified.
    if (!(r > 0.0f)) {
        return -100.0f;
    }
    return 0.5f * std::log2(r);
}

// Shades one span pixel by pixel, in pipeline order. kPerspective is a template parameter so the
// affine form never divides by q.
template <bool kPerspective>
void GeneralSpan(const SpanJob& job)
{
    const PixelSetup& ps = *job.setup;
    float a[kMaxAttrs];
    const int n = job.attrCount;
    // Works on a local copy of the attributes, because they are stepped per pixel and the job is
    // const.
    std::memcpy(a, job.attr, sizeof(float) * static_cast<size_t>(n));
    float q = job.q;
    float z = job.z;
    // Affine spans without a footprint step texel positions in fixed point (the fast spans
    // step the same values), so each stage's texture is sampled without float rounding.
    const bool fixedSteps = !kPerspective && !ps.needLod;
    int64_t pos[2 * kMaxStages] = {};
    int64_t step[2 * kMaxStages] = {};
    if (fixedSteps) {
        for (int s = 0; s < ps.stageCount; ++s) {
            const Sampler& sm = ps.stages[s].sampler;
            if (!sm.texture) {
                continue;
            }
            const TextureLevelView& level = sm.texture->levels[sm.firstLevel];
            const int k = kAttrTex + 2 * s;
            // Positions are set from the sampler's first level, so fixed-point stepping assumes
            // that level for every pixel. Stages without a texture keep position and step 0.
            pos[2 * s] = ToStepFixed(job.attr[k], level.width);
            pos[2 * s + 1] = ToStepFixed(job.attr[k + 1], level.height);
            step[2 * s] = ToStepFixed(job.attrDx[k], level.width);
            step[2 * s + 1] = ToStepFixed(job.attrDx[k + 1], level.height);
        }
    }
    for (int x = job.x0; x < job.x1; ++x) {
        // The clamped depth is what is both compared and stored.
        float zc = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
        bool visible = !ps.depthTest || CompareFunc(ps.depthFunc, zc, job.depthRow[x]);
        if (visible) {
            // Attributes hold value * q in perspective spans, so multiplying by w = 1/q recovers
            // the value; in affine spans w is 1.
            float w = kPerspective ? 1.0f / q : 1.0f;
            Colour diffuse{ToByte(a[0] * w), ToByte(a[1] * w), ToByte(a[2] * w), ToByte(a[3] * w)};
            // Specular alpha is fixed at 255; only r, g and b are interpolated.
            Colour specular{ToByte(a[4] * w), ToByte(a[5] * w), ToByte(a[6] * w), 255};
            float uv[2 * kMaxStages];
            float lod[kMaxStages];
            for (int s = 0; s < ps.stageCount; ++s) {
                uv[2 * s] = a[kAttrTex + 2 * s] * w;
                uv[2 * s + 1] = a[kAttrTex + 2 * s + 1] * w;
                lod[s] = ps.needLod ? FootprintLod(job, s, w, uv[2 * s], uv[2 * s + 1], ps.stages[s].sampler) : 0.0f;
            }
            int32_t fixedUV[2 * kMaxStages];
            if (fixedSteps) {
                for (int i = 0; i < 2 * ps.stageCount; ++i) {
                    fixedUV[i] = StepToFixed8(pos[i]);
                }
            }
            Colour c = RunStagesAt(ps, diffuse, specular, uv, lod, fixedSteps ? fixedUV : nullptr);
            if (ps.specularAdd) {
                c.r = Saturate8(c.r + specular.r);
                c.g = Saturate8(c.g + specular.g);
                c.b = Saturate8(c.b + specular.b);
            }
            if (ps.fog) {
                // The interpolated fog factor, 0..1, becomes a 0..255 weight for Lerp8 between the
                // shaded colour and the fog colour.
                uint32_t f = static_cast<uint32_t>(ToByte(a[kAttrFog] * w * 255.0f));
                c.r = static_cast<int32_t>(Lerp8(c.r, ps.fogColour.r, f));
                c.g = static_cast<int32_t>(Lerp8(c.g, ps.fogColour.g, f));
                c.b = static_cast<int32_t>(Lerp8(c.b, ps.fogColour.b, f));
            }
            // A pixel failing the alpha test leaves both colour and depth untouched. The depth
            // test has already passed at this point.
            if (!ps.alphaTest || CompareFunc<int32_t>(ps.alphaFunc, c.a, ps.alphaRef)) {
                uint32_t dest = job.colourRow[x];
                uint32_t out = BlendPixel(ps, c, dest);
                if (!ps.targetHasAlpha) {
                    // Targets without alpha always store 0xFF in the top byte.
                    out |= 0xFF000000u;
                }
                // Bits outside the write mask keep the destination's values. With mask 0x00FFFFFF,
                // the stored alpha never changes.
                job.colourRow[x] = (out & ps.writeMask) | (dest & ~ps.writeMask);
                if (ps.depthWrite) {
                    job.depthRow[x] = zc;
                }
            }
        }
        // Every pixel steps its attributes, q and z, whether or not it was visible, so later
        // pixels stay in step with the span.
        for (int k = 0; k < n; ++k) {
            a[k] += job.attrDx[k];
        }
        if (fixedSteps) {
            for (int i = 0; i < 2 * ps.stageCount; ++i) {
                pos[i] += step[i];
            }
        }
        q += job.qDx;
        z += job.zDx;
    }
}

}  // namespace

SpanFunction GeneralSpanFunction(bool perspective)
{
    // Picks the template instance once, so the per-pixel loop makes no perspective branch.
    return perspective ? &GeneralSpan<true> : &GeneralSpan<false>;
}

}  // namespace raster
