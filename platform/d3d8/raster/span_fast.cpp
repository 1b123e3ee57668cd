// Specialised span routines for the states the game draws with most: untextured or one
// MODULATE stage over a 32-bit power-of-two WRAP texture (point or bilinear), opaque,
// alpha-blended or additive, with or without perspective. They do the same arithmetic in
// the same order as the general routine, so they give the same pixels; they only skip the
// per-pixel decisions the state has already made.
#include <cstring>

#include <emmintrin.h>

#include "platform/d3d8/raster/pixel_pipeline.h"

namespace raster {

namespace {

enum TexMode { kNoTexture, kPointTexture, kLinearTexture };
enum BlendMode { kOpaque, kAlphaBlend, kAdditive };
enum AlphaSource { kAlphaModulate, kAlphaTexture, kAlphaDiffuse };

struct FastParams {
    const uint32_t* texels;
    int32_t width;
    int32_t height;
    uint32_t maskX;
    uint32_t maskY;
    int32_t pitchTexels;
    uint32_t texelAlphaOr;  // 0xFF000000 for X8R8G8B8 textures
};

// 16-bit lanes: round(a * b / 255) per lane, the vector form of Mul8.
inline __m128i Mul8x(__m128i a, __m128i b) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// (lo * (256 - f) + hi * f + 128) >> 8 per channel, lo in lanes 0-3 and hi in lanes 4-7
// of `pair`: the vector form of LerpPacked.
inline __m128i LerpPair(__m128i pair, uint32_t f) {
    __m128i w = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - f)), _mm_set1_epi16(static_cast<short>(f)));
    __m128i p = _mm_mullo_epi16(pair, w);
    __m128i sum = _mm_add_epi16(_mm_add_epi16(p, _mm_srli_si128(p, 8)), _mm_set1_epi16(128));
    return _mm_srli_epi16(sum, 8);  // lanes 0-3
}

// The texel as 16-bit lanes b, g, r, a.
template <TexMode kTex>
inline __m128i FetchFast(const FastParams& p, float u, float v) {
    if constexpr (kTex == kPointTexture) {
        int32_t fx = ToFixed8(u * static_cast<float>(p.width)) >> 8;
        int32_t fy = ToFixed8(v * static_cast<float>(p.height)) >> 8;
        uint32_t t = p.texels[(static_cast<uint32_t>(fy) & p.maskY) * p.pitchTexels + (static_cast<uint32_t>(fx) & p.maskX)] |
                     p.texelAlphaOr;
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(t)), _mm_setzero_si128());
    } else {
        int32_t fx = ToFixed8(u * static_cast<float>(p.width)) - 128;
        int32_t fy = ToFixed8(v * static_cast<float>(p.height)) - 128;
        uint32_t x0 = static_cast<uint32_t>(fx >> 8) & p.maskX;
        uint32_t x1 = (x0 + 1) & p.maskX;
        uint32_t y0 = static_cast<uint32_t>(fy >> 8) & p.maskY;
        uint32_t y1 = (y0 + 1) & p.maskY;
        const uint32_t* r0 = p.texels + y0 * p.pitchTexels;
        const uint32_t* r1 = p.texels + y1 * p.pitchTexels;
        uint32_t wx = static_cast<uint32_t>(fx & 255);
        __m128i alphaOr = _mm_set1_epi32(static_cast<int>(p.texelAlphaOr));
        __m128i pair0, pair1;
        if (x1 == x0 + 1) {  // neighbours in memory: one load per row
            pair0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + x0));
            pair1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + x0));
        } else {
            pair0 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(r0[x0])), _mm_cvtsi32_si128(static_cast<int>(r0[x1])));
            pair1 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(r1[x0])), _mm_cvtsi32_si128(static_cast<int>(r1[x1])));
        }
        const __m128i zero = _mm_setzero_si128();
        __m128i top = LerpPair(_mm_unpacklo_epi8(_mm_or_si128(pair0, alphaOr), zero), wx);
        __m128i bottom = LerpPair(_mm_unpacklo_epi8(_mm_or_si128(pair1, alphaOr), zero), wx);
        return LerpPair(_mm_unpacklo_epi64(top, bottom), static_cast<uint32_t>(fy & 255));
    }
}

template <bool kPerspective, TexMode kTex, BlendMode kBlend, AlphaSource kAlpha>
void FastSpan(const SpanJob& job) {
    const PixelSetup& ps = *job.setup;
    FastParams p{};
    if constexpr (kTex != kNoTexture) {
        const Sampler& s = ps.stages[0].sampler;
        const TextureLevelView& level = s.texture->levels[s.firstLevel];
        p.texels = static_cast<const uint32_t*>(level.bits);
        p.width = static_cast<int32_t>(level.width);
        p.height = static_cast<int32_t>(level.height);
        p.maskX = level.width - 1;
        p.maskY = level.height - 1;
        p.pitchTexels = level.pitch / 4;
        p.texelAlphaOr = level.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    }
    const bool depthTest = ps.depthTest;
    const bool depthWrite = ps.depthWrite;
    const DWORD depthFunc = ps.depthFunc;
    const bool alphaTest = ps.alphaTest;
    const uint32_t alphaOr = ps.targetHasAlpha ? 0u : 0xFF000000u;
    // X8 targets read destination alpha as 255.
    const __m128i destAlphaOr = ps.targetHasAlpha ? _mm_setzero_si128() : _mm_set_epi16(0, 0, 0, 0, 255, 0, 0, 0);
    // Colours as float lanes b, g, r, a, the byte order of a pixel.
    __m128 colour = _mm_setr_ps(job.attr[2], job.attr[1], job.attr[0], job.attr[3]);
    const __m128 colourDx = _mm_setr_ps(job.attrDx[2], job.attrDx[1], job.attrDx[0], job.attrDx[3]);
    const __m128 zero = _mm_setzero_ps(), max255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    float u = 0.0f, v = 0.0f, du = 0.0f, dv = 0.0f;
    if constexpr (kTex != kNoTexture) {
        u = job.attr[kAttrTex];
        v = job.attr[kAttrTex + 1];
        du = job.attrDx[kAttrTex];
        dv = job.attrDx[kAttrTex + 1];
    }
    float q = job.q;
    float z = job.z;
    uint32_t* row = job.colourRow;
    float* depthRow = job.depthRow;
    for (int x = job.x0; x < job.x1;
         ++x, colour = _mm_add_ps(colour, colourDx), u += du, v += dv, q += job.qDx, z += job.zDx) {
        float zc = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
        if (depthTest && !CompareFunc(depthFunc, zc, depthRow[x])) continue;
        float w = kPerspective ? 1.0f / q : 1.0f;
        __m128 cw = kPerspective ? _mm_mul_ps(colour, _mm_set1_ps(w)) : colour;
        __m128i ci = _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_max_ps(cw, zero), max255), half));
        __m128i c16 = _mm_packs_epi32(ci, ci);
        __m128i res = c16;
        if constexpr (kTex != kNoTexture) {
            __m128i t16 = FetchFast<kTex>(p, u * w, v * w);
            res = Mul8x(t16, c16);
            if constexpr (kAlpha == kAlphaTexture) res = _mm_insert_epi16(res, _mm_extract_epi16(t16, 3), 3);
            if constexpr (kAlpha == kAlphaDiffuse) res = _mm_insert_epi16(res, _mm_extract_epi16(c16, 3), 3);
        }
        int32_t ca = _mm_extract_epi16(res, 3);
        if (alphaTest && !CompareFunc<int32_t>(ps.alphaFunc, ca, ps.alphaRef)) continue;
        __m128i out;
        if constexpr (kBlend == kOpaque) {
            out = res;
        } else {
            __m128i d16 = _mm_or_si128(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row[x])), _mm_setzero_si128()), destAlphaOr);
            if constexpr (kBlend == kAlphaBlend) {
                __m128i f = _mm_set1_epi16(static_cast<short>(ca));
                __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), f);
                out = _mm_add_epi16(Mul8x(res, f), Mul8x(d16, inv));
            } else {
                out = _mm_add_epi16(res, d16);
            }
        }
        row[x] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, out))) | alphaOr;
        if (depthWrite) depthRow[x] = zc;
    }
}

bool IsPowerOfTwo(UINT v) { return v != 0 && (v & (v - 1)) == 0; }

bool IsDiffuseArg(DWORD arg) { return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT; }

// Which texture mode the single stage allows, or -1 when the general routine is needed.
int FastTexMode(const PixelSetup& ps) {
    if (ps.stageCount == 0) return kNoTexture;
    if (ps.stageCount != 1) return -1;
    const StageProgram& s = ps.stages[0];
    if (s.resultToTemp) return -1;
    bool colourIsDiffuse = (s.colourOp == D3DTOP_SELECTARG1 && IsDiffuseArg(s.colourArgs[1])) ||
                           (s.colourOp == D3DTOP_SELECTARG2 && IsDiffuseArg(s.colourArgs[2]));
    bool alphaIsDiffuse = s.alphaOp == D3DTOP_DISABLE ||
                          (s.alphaOp == D3DTOP_SELECTARG1 && IsDiffuseArg(s.alphaArgs[1])) ||
                          (s.alphaOp == D3DTOP_SELECTARG2 && IsDiffuseArg(s.alphaArgs[2]));
    if (colourIsDiffuse && alphaIsDiffuse) return kNoTexture;
    bool modulate = s.colourOp == D3DTOP_MODULATE &&
                    ((s.colourArgs[1] == D3DTA_TEXTURE && IsDiffuseArg(s.colourArgs[2])) ||
                     (s.colourArgs[2] == D3DTA_TEXTURE && IsDiffuseArg(s.colourArgs[1])));
    if (!modulate) return -1;
    bool alphaOk = alphaIsDiffuse ||
                   (s.alphaOp == D3DTOP_MODULATE &&
                    ((s.alphaArgs[1] == D3DTA_TEXTURE && IsDiffuseArg(s.alphaArgs[2])) ||
                     (s.alphaArgs[2] == D3DTA_TEXTURE && IsDiffuseArg(s.alphaArgs[1])))) ||
                   (s.alphaOp == D3DTOP_SELECTARG1 && s.alphaArgs[1] == D3DTA_TEXTURE) ||
                   (s.alphaOp == D3DTOP_SELECTARG2 && s.alphaArgs[2] == D3DTA_TEXTURE);
    if (!alphaOk) return -1;
    const Sampler& sm = s.sampler;
    if (!sm.texture) return alphaIsDiffuse ? kNoTexture : -1;  // white texel: the diffuse colour
    const TextureLevelView& level = sm.texture->levels[sm.firstLevel];
    if (sm.needsLod || sm.addressU != D3DTADDRESS_WRAP || sm.addressV != D3DTADDRESS_WRAP) return -1;
    if (level.format != D3DFMT_A8R8G8B8 && level.format != D3DFMT_X8R8G8B8) return -1;
    if (!IsPowerOfTwo(level.width) || !IsPowerOfTwo(level.height) || (level.pitch & 3) != 0) return -1;
    return sm.magFilter == D3DTEXF_POINT ? kPointTexture : kLinearTexture;
}

int FastBlendMode(const PixelSetup& ps) {
    if (!ps.blend) return kOpaque;
    if (ps.blendOp != D3DBLENDOP_ADD) return -1;
    if (ps.srcBlend == D3DBLEND_SRCALPHA && ps.destBlend == D3DBLEND_INVSRCALPHA) return kAlphaBlend;
    if (ps.srcBlend == D3DBLEND_BOTHSRCALPHA) return kAlphaBlend;
    if (ps.srcBlend == D3DBLEND_ONE && ps.destBlend == D3DBLEND_ONE) return kAdditive;
    if (ps.srcBlend == D3DBLEND_ONE && ps.destBlend == D3DBLEND_ZERO) return kOpaque;
    return -1;
}

template <bool kPerspective, TexMode kTex, AlphaSource kAlpha>
SpanFunction PickBlend(int blend) {
    switch (blend) {
        case kOpaque: return &FastSpan<kPerspective, kTex, kOpaque, kAlpha>;
        case kAlphaBlend: return &FastSpan<kPerspective, kTex, kAlphaBlend, kAlpha>;
        default: return &FastSpan<kPerspective, kTex, kAdditive, kAlpha>;
    }
}

template <bool kPerspective, TexMode kTex>
SpanFunction PickAlpha(int alpha, int blend) {
    switch (alpha) {
        case kAlphaModulate: return PickBlend<kPerspective, kTex, kAlphaModulate>(blend);
        case kAlphaTexture: return PickBlend<kPerspective, kTex, kAlphaTexture>(blend);
        default: return PickBlend<kPerspective, kTex, kAlphaDiffuse>(blend);
    }
}

template <bool kPerspective>
SpanFunction PickTex(int tex, int alpha, int blend) {
    switch (tex) {
        case kNoTexture: return PickBlend<kPerspective, kNoTexture, kAlphaDiffuse>(blend);
        case kPointTexture: return PickAlpha<kPerspective, kPointTexture>(alpha, blend);
        default: return PickAlpha<kPerspective, kLinearTexture>(alpha, blend);
    }
}

// Where the single stage's alpha comes from.
int FastAlphaSource(const PixelSetup& ps) {
    if (ps.stageCount == 0) return kAlphaDiffuse;
    const StageProgram& s = ps.stages[0];
    if (s.alphaOp == D3DTOP_MODULATE) return kAlphaModulate;
    if (s.alphaOp == D3DTOP_SELECTARG1 || s.alphaOp == D3DTOP_SELECTARG2) {
        DWORD arg = s.alphaArgs[s.alphaOp == D3DTOP_SELECTARG1 ? 1 : 2] & D3DTA_SELECTMASK;
        return arg == D3DTA_TEXTURE ? kAlphaTexture : kAlphaDiffuse;
    }
    return kAlphaDiffuse;
}

}  // namespace

SpanFunction ChooseSpanFunction(const PixelSetup& ps, bool perspective) {
    int tex = FastTexMode(ps);
    int blend = FastBlendMode(ps);
    bool simple = !ps.specularAdd && !ps.fog && ps.writeMask == 0xFFFFFFFFu;
    if (tex < 0 || blend < 0 || !simple) return GeneralSpanFunction(perspective);
    int alpha = FastAlphaSource(ps);
    return perspective ? PickTex<true>(tex, alpha, blend) : PickTex<false>(tex, alpha, blend);
}

}  // namespace raster
