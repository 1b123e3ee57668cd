#pragma once
// The AVX2 forms of the specialised spans, as templates over the case: eight pixels a step,
// a 256-bit register of 16-bit lanes holding four of them. Each lane does the SSE2 spans'
// arithmetic in the same order (the colour and depth steps stay one float add per pixel,
// with no fused multiply-add, whose single rounding would change pixels), so both paths give
// the same pixels.
//
// Only the span_fast_avx2*.cpp files include this, inside their AVX2 target region: the code
// is built for AVX2 through target attributes only, the rest of the binary stays baseline
// x86-64, and nothing here runs unless the CPU has AVX2. The cases are instantiated by
// texture mode, one file each, so that they build side by side.
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "platform/d3d8/raster/span_fast.h"

namespace raster::avx2 {

constexpr int kLanes = 8;  // pixels shaded together

// The per-group helpers must inline: a call would spill every live vector register.
#define RASTER_INLINE inline __attribute__((always_inline))

inline bool IsPowerOfTwo(UINT v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

struct Params {
    const uint32_t* texels;
    const uint16_t* texels16;  // A4R4G4B4 levels: texels holds null and these are read
    __m256 width256;           // level size times 256, as the SSE2 spans scale
    __m256 height256;
    __m256i maskX;  // size - 1
    __m256i maskY;
    __m256i pitch;       // in texels
    __m128i pitchShift;  // log2 of the pitch when it is a power of two
    bool pitchIsPowerOfTwo;
    __m256i texelAlphaOr;    // 0xFF000000 for X8R8G8B8 textures
    __m256i texelAlphaOr16;  // the same for texels widened to 16-bit lanes
};

// round(a * b / 255) per 16-bit lane, as Mul8.
RASTER_INLINE __m256i Mul8x(__m256i a, __m256i b)
{
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// (a * (256 - f) + b * f + 128) >> 8 per 16-bit lane, exact as in the SSE2 spans.
RASTER_INLINE __m256i Lerp16(__m256i a, __m256i b, __m256i f)
{
    __m256i sum = _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), f));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// ToFixed8 on eight texel coordinates already times 256; see the SSE2 form for the proof.
RASTER_INLINE __m256i ToFixed8x8(__m256 s)
{
    s = _mm256_max_ps(s, _mm256_set1_ps(-1073741824.0f));  // NaN goes low
    s = _mm256_min_ps(s, _mm256_set1_ps(1073741824.0f));
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 upper = _mm256_set1_ps(0.5f - 1.0f / 2097152.0f);
    const __m256 lowerFlip = _mm256_xor_ps(upper, _mm256_set1_ps(0.5f - 1.0f / 4194304.0f));
    __m256i t = _mm256_cvttps_epi32(s);
    __m256 tf = _mm256_cvtepi32_ps(t);
    __m256 below = _mm256_cmp_ps(tf, s, _CMP_GT_OS);
    __m256 floorS = _mm256_sub_ps(tf, _mm256_and_ps(below, one));
    __m256 frac = _mm256_sub_ps(s, floorS);
    __m256 threshold =
        _mm256_xor_ps(upper, _mm256_and_ps(_mm256_cmp_ps(s, _mm256_set1_ps(-0.5f), _CMP_LT_OS), lowerFlip));
    __m256 roundUp = _mm256_cmp_ps(frac, threshold, _CMP_GE_OS);
    return _mm256_sub_epi32(_mm256_add_epi32(t, _mm256_castps_si256(below)), _mm256_castps_si256(roundUp));
}

template <TexMode kTex>
RASTER_INLINE __m256i AddressLanes(__m256i v, __m256i mask)
{
    if constexpr (IsClamp(kTex)) {
        return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), mask);
    } else {
        return _mm256_and_si256(v, mask);
    }
}

RASTER_INLINE __m256i Expand4444(__m256i p)
{
    __m256i t = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(0xF000)), 12),
                                                _mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(0x0F00)), 8)),
                                _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(0x00F0)), 4),
                                                _mm256_and_si256(p, _mm256_set1_epi32(0x000F))));
    return _mm256_or_si256(t, _mm256_slli_epi32(t, 4));
}

// Between pixel order (0..7 in 32-bit lanes) and pair order (0, 1, 4, 5 | 2, 3, 6, 7), the
// order in which 128-bit unpacks and packs meet pixels 0-3 and 4-7; it is its own inverse.
RASTER_INLINE __m256i SwapMiddlePairs(__m256i v)
{
    return _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0));
}

// Eight texels by index (pixel order), as A8R8G8B8 in pair order.
RASTER_INLINE __m256i GatherTexels(const Params& p, const uint32_t* i)
{
    if (p.texels16 != nullptr) {
        const uint16_t* t = p.texels16;
        return Expand4444(_mm256_setr_epi32(t[i[0]], t[i[1]], t[i[4]], t[i[5]], t[i[2]], t[i[3]], t[i[6]], t[i[7]]));
    }
    const uint32_t* t = p.texels;
    return _mm256_setr_epi32(static_cast<int>(t[i[0]]), static_cast<int>(t[i[1]]), static_cast<int>(t[i[4]]),
                             static_cast<int>(t[i[5]]), static_cast<int>(t[i[2]]), static_cast<int>(t[i[3]]),
                             static_cast<int>(t[i[6]]), static_cast<int>(t[i[7]]));
}

// Texels (i, i + 1) of four pixels: pixels 0-1 in the low half, 2-3 in the high one.
RASTER_INLINE __m256 TexelPairs(const uint32_t* t, const uint32_t* i)
{
    __m128 a = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + i[0])));
    a = _mm_loadh_pi(a, reinterpret_cast<const __m64*>(t + i[1]));
    __m128 b = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + i[2])));
    b = _mm_loadh_pi(b, reinterpret_cast<const __m64*>(t + i[3]));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1);
}

// 16-bit texels (i, i + 1) of eight pixels, one pair per 32-bit lane, in the order of `i`.
RASTER_INLINE __m256i TexelPairs16(const uint16_t* t, __m256i i)
{
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(t), i, 2);
}

// Pairs of A4R4G4B4 texels (pair order) as A8R8G8B8: the first of each pair into `first`,
// the second into `second`. Each byte of a texel holds two nibbles, the low ones blue and
// red, the high ones green and alpha: interleaving the two gives b, g, r, a, and each nibble
// is then repeated into its byte, as Expand4444 does.
RASTER_INLINE void ExpandPairs4444(__m256i pairs, __m256i* first, __m256i* second)
{
    const __m256i nibbles = _mm256_set1_epi16(0x0F0F);
    const __m256i low = _mm256_and_si256(pairs, nibbles);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(pairs, 4), nibbles);
    __m256i a = _mm256_unpacklo_epi8(low, high);  // pairs of the lane's first two pixels
    __m256i b = _mm256_unpackhi_epi8(low, high);  // and of its last two
    a = _mm256_or_si256(a, _mm256_slli_epi16(a, 4));
    b = _mm256_or_si256(b, _mm256_slli_epi16(b, 4));
    *first =
        _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    *second =
        _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

RASTER_INLINE __m256i RowOffset(const Params& p, __m256i y)
{
    return p.pitchIsPowerOfTwo ? _mm256_sll_epi32(y, p.pitchShift) : _mm256_mullo_epi32(y, p.pitch);
}

// The low byte of each pixel's 32-bit lane (pixel order), an 8-bit weight, repeated over its
// pixel's four 16-bit lanes: pixels 0-3 in `lo`, 4-7 in `hi`. In pair order each 128-bit
// lane holds the pixels its two outputs need, so a byte shuffle spreads them.
RASTER_INLINE void SpreadPerPixel(__m256i w, __m256i* lo, __m256i* hi)
{
    const __m256i paired = SwapMiddlePairs(w);
    // An index with its top bit set makes the shuffle write a zero byte.
    constexpr char z = -128;
    const __m256i first = _mm256_setr_epi8(0, z, 0, z, 0, z, 0, z, 4, z, 4, z, 4, z, 4, z,  //
                                           0, z, 0, z, 0, z, 0, z, 4, z, 4, z, 4, z, 4, z);
    const __m256i second = _mm256_setr_epi8(8, z, 8, z, 8, z, 8, z, 12, z, 12, z, 12, z, 12, z,  //
                                            8, z, 8, z, 8, z, 8, z, 12, z, 12, z, 12, z, 12, z);
    *lo = _mm256_shuffle_epi8(paired, first);
    *hi = _mm256_shuffle_epi8(paired, second);
}

// The texels of eight pixels as 16-bit lanes b, g, r, a: pixels 0-3 in `lo`, 4-7 in `hi`.
template <TexMode kTex>
RASTER_INLINE void FetchFast(const Params& p, __m256i posX, __m256i posY, __m256i* lo, __m256i* hi)
{
    const __m256i zero = _mm256_setzero_si256();
    const uint32_t* t = p.texels;
    if constexpr (IsPoint(kTex)) {
        __m256i fx = AddressLanes<kTex>(_mm256_srai_epi32(posX, 8), p.maskX);
        __m256i fy = AddressLanes<kTex>(_mm256_srai_epi32(posY, 8), p.maskY);
        alignas(32) uint32_t index[kLanes];
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_add_epi32(RowOffset(p, fy), fx));
        __m256i texel = _mm256_or_si256(GatherTexels(p, index), p.texelAlphaOr);
        *lo = _mm256_unpacklo_epi8(texel, zero);
        *hi = _mm256_unpackhi_epi8(texel, zero);
    } else {
        const __m256i one = _mm256_set1_epi32(1);
        __m256i fx = _mm256_sub_epi32(posX, _mm256_set1_epi32(128));
        __m256i fy = _mm256_sub_epi32(posY, _mm256_set1_epi32(128));
        __m256i x0Raw = _mm256_srai_epi32(fx, 8);
        __m256i y0Raw = _mm256_srai_epi32(fy, 8);
        __m256i x0 = AddressLanes<kTex>(x0Raw, p.maskX);
        __m256i x1 = AddressLanes<kTex>(_mm256_add_epi32(x0Raw, one), p.maskX);
        __m256i y0 = AddressLanes<kTex>(y0Raw, p.maskY);
        __m256i y1 = AddressLanes<kTex>(_mm256_add_epi32(y0Raw, one), p.maskY);
        alignas(32) uint32_t i0[kLanes];  // texel (x0, y0) of each pixel
        alignas(32) uint32_t i1[kLanes];  // texel (x0, y1)
        __m256i rowTop = _mm256_add_epi32(RowOffset(p, y0), x0);
        __m256i rowBottom = _mm256_add_epi32(RowOffset(p, y1), x0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(i0), rowTop);
        _mm256_store_si256(reinterpret_cast<__m256i*>(i1), rowBottom);
        __m256i c00, c10, c01, c11;  // pair order
        const bool adjacent = _mm256_movemask_epi8(_mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, one))) == -1;
        if (adjacent && t != nullptr) {
            // x1 = x0 + 1 for every pixel: each row pair is one 64-bit load.
            __m256 top03 = TexelPairs(t, i0), top47 = TexelPairs(t, i0 + 4);
            __m256 bot03 = TexelPairs(t, i1), bot47 = TexelPairs(t, i1 + 4);
            c00 = _mm256_castps_si256(_mm256_shuffle_ps(top03, top47, _MM_SHUFFLE(2, 0, 2, 0)));
            c10 = _mm256_castps_si256(_mm256_shuffle_ps(top03, top47, _MM_SHUFFLE(3, 1, 3, 1)));
            c01 = _mm256_castps_si256(_mm256_shuffle_ps(bot03, bot47, _MM_SHUFFLE(2, 0, 2, 0)));
            c11 = _mm256_castps_si256(_mm256_shuffle_ps(bot03, bot47, _MM_SHUFFLE(3, 1, 3, 1)));
        } else if (adjacent) {
            // The same for 16-bit texels: each row pair is one 32-bit load, both texels inside
            // the level's row as x0 + 1 is.
            ExpandPairs4444(TexelPairs16(p.texels16, SwapMiddlePairs(rowTop)), &c00, &c10);
            ExpandPairs4444(TexelPairs16(p.texels16, SwapMiddlePairs(rowBottom)), &c01, &c11);
        } else {
            alignas(32) uint32_t i0x1[kLanes];  // texel (x1, y0)
            alignas(32) uint32_t i1x1[kLanes];  // texel (x1, y1)
            const __m256i step = _mm256_sub_epi32(x1, x0);
            _mm256_store_si256(reinterpret_cast<__m256i*>(i0x1), _mm256_add_epi32(rowTop, step));
            _mm256_store_si256(reinterpret_cast<__m256i*>(i1x1), _mm256_add_epi32(rowBottom, step));
            c00 = GatherTexels(p, i0);
            c10 = GatherTexels(p, i0x1);
            c01 = GatherTexels(p, i1);
            c11 = GatherTexels(p, i1x1);
        }
        __m256i wxl, wxh, wyl, wyh;
        SpreadPerPixel(fx, &wxl, &wxh);
        SpreadPerPixel(fy, &wyl, &wyh);
        __m256i topL = Lerp16(_mm256_unpacklo_epi8(c00, zero), _mm256_unpacklo_epi8(c10, zero), wxl);
        __m256i botL = Lerp16(_mm256_unpacklo_epi8(c01, zero), _mm256_unpacklo_epi8(c11, zero), wxl);
        __m256i topH = Lerp16(_mm256_unpackhi_epi8(c00, zero), _mm256_unpackhi_epi8(c10, zero), wxh);
        __m256i botH = Lerp16(_mm256_unpackhi_epi8(c01, zero), _mm256_unpackhi_epi8(c11, zero), wxh);
        *lo = _mm256_or_si256(Lerp16(topL, botL, wyl), p.texelAlphaOr16);
        *hi = _mm256_or_si256(Lerp16(topH, botH, wyh), p.texelAlphaOr16);
    }
}

RASTER_INLINE __m256 DepthPasses(DWORD func, __m256 z, __m256 ref)
{
    switch (func) {
    case D3DCMP_NEVER:
        return _mm256_setzero_ps();
    case D3DCMP_LESS:
        return _mm256_cmp_ps(z, ref, _CMP_LT_OS);
    case D3DCMP_EQUAL:
        return _mm256_cmp_ps(z, ref, _CMP_EQ_OQ);
    case D3DCMP_LESSEQUAL:
        return _mm256_cmp_ps(z, ref, _CMP_LE_OS);
    case D3DCMP_GREATER:
        return _mm256_cmp_ps(z, ref, _CMP_GT_OS);
    case D3DCMP_NOTEQUAL:
        return _mm256_cmp_ps(z, ref, _CMP_NEQ_UQ);
    case D3DCMP_GREATEREQUAL:
        return _mm256_cmp_ps(z, ref, _CMP_GE_OS);
    default:
        return _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    }
}

RASTER_INLINE __m256i AlphaPasses(DWORD func, __m256i a, __m256i ref)
{
    const __m256i ones = _mm256_set1_epi32(-1);
    switch (func) {
    case D3DCMP_NEVER:
        return _mm256_setzero_si256();
    case D3DCMP_LESS:
        return _mm256_cmpgt_epi32(ref, a);
    case D3DCMP_EQUAL:
        return _mm256_cmpeq_epi32(a, ref);
    case D3DCMP_LESSEQUAL:
        return _mm256_xor_si256(_mm256_cmpgt_epi32(a, ref), ones);
    case D3DCMP_GREATER:
        return _mm256_cmpgt_epi32(a, ref);
    case D3DCMP_NOTEQUAL:
        return _mm256_xor_si256(_mm256_cmpeq_epi32(a, ref), ones);
    case D3DCMP_GREATEREQUAL:
        return _mm256_xor_si256(_mm256_cmpgt_epi32(ref, a), ones);
    default:
        return ones;
    }
}

// Float colours (lanes b, g, r, a) to bytes as ToByte rounds them, in 32-bit lanes.
RASTER_INLINE __m256i ColourToBytes(__m256 c)
{
    const __m256 zero = _mm256_setzero_ps(), max255 = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_min_ps(_mm256_max_ps(c, zero), max255), half));
}

RASTER_INLINE __m256 Halves(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// The values a span steps per pixel, for eight consecutive pixels.
struct Group {
    __m256 colour[4];    // pixel pairs (0, 2), (1, 3), (4, 6), (5, 7): b, g, r, a each
    __m256 u, v, q, z;   // pixel order
    __m256i posX, posY;  // affine spans: texel positions in ToFixed8's form
    // Flat rows: the diffuse colour already as 16-bit lanes (pixels 0-3, 4-7), made once.
    __m256i diffuseLo, diffuseHi;
};

struct SpanConstants {
    Params tex;
    bool depthTest;
    bool depthWrite;
    DWORD depthFunc;
    bool alphaTest;
    DWORD alphaFunc;
    __m256i alphaRef;
    __m256i alphaOr;  // X8 targets store alpha 255
};

// Shades eight pixels; `valid` has all-ones lanes for the pixels inside the span.
template <bool kPerspective, TexMode kTex, BlendMode kBlend, AlphaSource kAlpha, bool kFlat>
RASTER_INLINE void ShadeGroup(const SpanConstants& k, const Group& in, __m256i valid, uint32_t* colour, float* depth)
{
    __m256i pass = valid;
    __m256 zc = _mm256_setzero_ps();
    __m256 oldDepth = _mm256_setzero_ps();
    if (k.depthTest || k.depthWrite) {
        // z < 0 ? 0 : (z > 1 ? 1 : z), NaN kept as the scalar form keeps it.
        zc = _mm256_max_ps(_mm256_setzero_ps(), _mm256_min_ps(_mm256_set1_ps(1.0f), in.z));
    }
    if (k.depthTest) {
        oldDepth = _mm256_loadu_ps(depth);
        pass = _mm256_and_si256(pass, _mm256_castps_si256(DepthPasses(k.depthFunc, zc, oldDepth)));
        if (_mm256_testz_si256(pass, pass)) {
            return;
        }
    }
    __m256 c02 = in.colour[0], c13 = in.colour[1], c46 = in.colour[2], c57 = in.colour[3];
    __m256 u = in.u, v = in.v;
    if constexpr (kPerspective) {
        __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), in.q);
        u = _mm256_mul_ps(u, w);
        v = _mm256_mul_ps(v, w);
        c02 = _mm256_mul_ps(c02, _mm256_permutevar8x32_ps(w, _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2)));
        c13 = _mm256_mul_ps(c13, _mm256_permutevar8x32_ps(w, _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3)));
        c46 = _mm256_mul_ps(c46, _mm256_permutevar8x32_ps(w, _mm256_setr_epi32(4, 4, 4, 4, 6, 6, 6, 6)));
        c57 = _mm256_mul_ps(c57, _mm256_permutevar8x32_ps(w, _mm256_setr_epi32(5, 5, 5, 5, 7, 7, 7, 7)));
    }
    __m256i lo, hi;  // pixels 0-3 and 4-7, 16-bit lanes
    if constexpr (kFlat) {
        lo = in.diffuseLo;
        hi = in.diffuseHi;
    } else {
        lo = _mm256_packs_epi32(ColourToBytes(c02), ColourToBytes(c13));
        hi = _mm256_packs_epi32(ColourToBytes(c46), ColourToBytes(c57));
    }
    if constexpr (kTex != kNoTexture) {
        __m256i tlo, thi;
        if constexpr (kPerspective) {
            FetchFast<kTex>(k.tex, ToFixed8x8(_mm256_mul_ps(u, k.tex.width256)),
                            ToFixed8x8(_mm256_mul_ps(v, k.tex.height256)), &tlo, &thi);
        } else {
            FetchFast<kTex>(k.tex, in.posX, in.posY, &tlo, &thi);
        }
        const __m256i alphaLanes = _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
        __m256i mlo = Mul8x(tlo, lo), mhi = Mul8x(thi, hi);
        if constexpr (kAlpha == kAlphaTexture) {
            mlo = _mm256_blendv_epi8(mlo, tlo, alphaLanes);
            mhi = _mm256_blendv_epi8(mhi, thi, alphaLanes);
        }
        if constexpr (kAlpha == kAlphaDiffuse) {
            mlo = _mm256_blendv_epi8(mlo, lo, alphaLanes);
            mhi = _mm256_blendv_epi8(mhi, hi, alphaLanes);
        }
        lo = mlo;
        hi = mhi;
    }
    if (k.alphaTest) {
        // Alpha of each pixel into its own 32-bit lane, in pixel order.
        __m256 a = _mm256_shuffle_ps(_mm256_castsi256_ps(_mm256_srli_epi64(lo, 48)),
                                     _mm256_castsi256_ps(_mm256_srli_epi64(hi, 48)), _MM_SHUFFLE(2, 0, 2, 0));
        __m256i alpha = SwapMiddlePairs(_mm256_castps_si256(a));
        pass = _mm256_and_si256(pass, AlphaPasses(k.alphaFunc, alpha, k.alphaRef));
        if (_mm256_testz_si256(pass, pass)) {
            return;
        }
    }
    __m256i dest = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour));
    __m256i out;
    if constexpr (kBlend == kOpaque) {
        out = _mm256_packus_epi16(lo, hi);
    } else {
        const __m256i zero = _mm256_setzero_si256();
        __m256i paired = SwapMiddlePairs(dest);
        __m256i dlo = _mm256_unpacklo_epi8(paired, zero);
        __m256i dhi = _mm256_unpackhi_epi8(paired, zero);
        if constexpr (kBlend == kAlphaBlend) {
            const __m256i all255 = _mm256_set1_epi16(255);
            __m256i flo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xFF), 0xFF);
            __m256i fhi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xFF), 0xFF);
            lo = _mm256_add_epi16(Mul8x(lo, flo), Mul8x(dlo, _mm256_sub_epi16(all255, flo)));
            hi = _mm256_add_epi16(Mul8x(hi, fhi), Mul8x(dhi, _mm256_sub_epi16(all255, fhi)));
        } else {
            lo = _mm256_add_epi16(lo, dlo);
            hi = _mm256_add_epi16(hi, dhi);
        }
        out = _mm256_packus_epi16(lo, hi);
    }
    out = _mm256_or_si256(SwapMiddlePairs(out), k.alphaOr);
    out = _mm256_blendv_epi8(dest, out, pass);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colour), out);
    if (k.depthWrite) {  // only with the depth test, so oldDepth holds the stored values
        _mm256_storeu_ps(depth, _mm256_blendv_ps(oldDepth, zc, _mm256_castsi256_ps(pass)));
    }
}

// Positions s0 + i * d (i = 0..7) modulo 2^32, and the step of a whole group.
inline void StartLanes(int64_t start, int64_t step, __m256i* pos, __m256i* step8)
{
    alignas(32) uint32_t lanes[kLanes];
    const uint64_t s0 = static_cast<uint64_t>(start), d = static_cast<uint64_t>(step);
    for (int i = 0; i < kLanes; ++i) {
        lanes[i] = static_cast<uint32_t>(s0 + static_cast<uint64_t>(i) * d);
    }
    *pos = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
    *step8 = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(kLanes * d)));
}

template <TexMode kTex>
void MakeConstants(const PixelSetup& ps, SpanConstants* k)
{
    if constexpr (kTex != kNoTexture) {
        const Sampler& s = ps.stages[0].sampler;
        const TextureLevelView& level = s.texture->levels[s.firstLevel];
        const bool texels16 = level.format == D3DFMT_A4R4G4B4;
        k->tex.texels = texels16 ? nullptr : static_cast<const uint32_t*>(level.bits);
        k->tex.texels16 = texels16 ? static_cast<const uint16_t*>(level.bits) : nullptr;
        k->tex.width256 = _mm256_set1_ps(static_cast<float>(level.width) * 256.0f);
        k->tex.height256 = _mm256_set1_ps(static_cast<float>(level.height) * 256.0f);
        k->tex.maskX = _mm256_set1_epi32(static_cast<int>(level.width - 1));
        k->tex.maskY = _mm256_set1_epi32(static_cast<int>(level.height - 1));
        const uint32_t pitch = static_cast<uint32_t>(level.pitch / (texels16 ? 2 : 4));
        k->tex.pitch = _mm256_set1_epi32(static_cast<int>(pitch));
        k->tex.pitchIsPowerOfTwo = IsPowerOfTwo(pitch);
        k->tex.pitchShift = _mm_cvtsi32_si128(k->tex.pitchIsPowerOfTwo ? std::countr_zero(pitch) : 0);
        const bool noAlpha = level.format == D3DFMT_X8R8G8B8;
        k->tex.texelAlphaOr = _mm256_set1_epi32(noAlpha ? static_cast<int>(0xFF000000u) : 0);
        k->tex.texelAlphaOr16 = _mm256_set1_epi64x(noAlpha ? 0x00FF000000000000ll : 0);
    }
    k->depthTest = ps.depthTest;
    k->depthWrite = ps.depthWrite;
    k->depthFunc = ps.depthFunc;
    k->alphaTest = ps.alphaTest;
    k->alphaFunc = ps.alphaFunc;
    k->alphaRef = _mm256_set1_epi32(ps.alphaRef);
    k->alphaOr = _mm256_set1_epi32(ps.targetHasAlpha ? 0 : static_cast<int>(0xFF000000u));
}

// One row's walk: where it stands and the values stepped from pixel to pixel.
struct RowWalk {
    const SpanJob* job;
    int x;
    __m256i posX, posY, stepX, stepY;
    __m128 colour, colourDx;  // b, g, r, a
    __m128 uvqz, uvqzDx;
};

// False when the row's texel steps do not fit the lanes: it takes the general routine.
template <bool kPerspective, TexMode kTex>
bool StartRow(const SpanJob& job, RowWalk* w)
{
    w->job = &job;
    w->x = job.x0;
    w->posX = w->posY = w->stepX = w->stepY = _mm256_setzero_si256();
    if constexpr (!kPerspective && kTex != kNoTexture) {
        const Sampler& s = job.setup->stages[0].sampler;
        const TextureLevelView& level = s.texture->levels[s.firstLevel];
        TexelSteps steps;
        if (!StepsFitLanes(job, level, IsClamp(kTex), &steps)) {
            return false;
        }
        StartLanes(steps.startX, steps.stepX, &w->posX, &w->stepX);
        StartLanes(steps.startY, steps.stepY, &w->posY, &w->stepY);
    }
    // Stepped exactly as the general routine steps them: one add per pixel, in order.
    w->colour = _mm_setr_ps(job.attr[2], job.attr[1], job.attr[0], job.attr[3]);
    w->colourDx = _mm_setr_ps(job.attrDx[2], job.attrDx[1], job.attrDx[0], job.attrDx[3]);
    float u = 0.0f, v = 0.0f, du = 0.0f, dv = 0.0f;
    if constexpr (kTex != kNoTexture) {
        u = job.attr[kAttrTex];
        v = job.attr[kAttrTex + 1];
        du = job.attrDx[kAttrTex];
        dv = job.attrDx[kAttrTex + 1];
    }
    w->uvqz = _mm_setr_ps(u, v, job.q, job.z);
    w->uvqzDx = _mm_setr_ps(du, dv, job.qDx, job.zDx);
    return true;
}

// The u, v, q and z of eight stepped pixels (one [u, v, q, z] vector each) into the group:
// all four with perspective, z alone for affine spans, which take their texel positions
// from the fixed-point steps.
template <bool kPerspective>
RASTER_INLINE void TakeSteps(__m128* s, Group* g)
{
    if constexpr (kPerspective) {
        _MM_TRANSPOSE4_PS(s[0], s[1], s[2], s[3]);
        _MM_TRANSPOSE4_PS(s[4], s[5], s[6], s[7]);
        g->u = Halves(s[0], s[4]);
        g->v = Halves(s[1], s[5]);
        g->q = Halves(s[2], s[6]);
        g->z = Halves(s[3], s[7]);
    } else {
        // unpackhi gives [q, q, z, z] of two pixels; movehl joins the z pairs.
        const __m128 z03 = _mm_movehl_ps(_mm_unpackhi_ps(s[2], s[3]), _mm_unpackhi_ps(s[0], s[1]));
        const __m128 z47 = _mm_movehl_ps(_mm_unpackhi_ps(s[6], s[7]), _mm_unpackhi_ps(s[4], s[5]));
        g->z = Halves(z03, z47);
    }
}

// The z of eight stepped pixels of two rows at once ([u, v, q, z] of the first row in the
// low half of each vector, of the second in the high half), for affine spans.
RASTER_INLINE void TakeDepthPair(const __m256* s, Group* a, Group* b)
{
    const __m256 z03 =
        _mm256_shuffle_ps(_mm256_unpackhi_ps(s[0], s[1]), _mm256_unpackhi_ps(s[2], s[3]), _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 z47 =
        _mm256_shuffle_ps(_mm256_unpackhi_ps(s[4], s[5]), _mm256_unpackhi_ps(s[6], s[7]), _MM_SHUFFLE(3, 2, 3, 2));
    a->z = _mm256_permute2f128_ps(z03, z47, 0x20);
    b->z = _mm256_permute2f128_ps(z03, z47, 0x31);
}

// Shades the row's next eight pixels: `g` holds their colours (the pixel pairs (0, 2),
// (1, 3), (4, 6), (5, 7)) and what TakeSteps gives, or a flat row's constant values; the
// texel positions are added here.
template <bool kPerspective, TexMode kTex, BlendMode kBlend, AlphaSource kAlpha, bool kFlat = false>
RASTER_INLINE void ShadeNext(const SpanConstants& k, RowWalk& w, Group& g)
{
    static_assert(!(kFlat && kPerspective), "flat rows are affine");
    if constexpr (!kPerspective && kTex != kNoTexture) {
        const __m256i half = _mm256_set1_epi32(1 << (kStepBits - 1));
        if constexpr (IsClamp(kTex)) {  // whole positions, sign included
            g.posX = _mm256_srai_epi32(_mm256_add_epi32(w.posX, half), kStepBits);
            g.posY = _mm256_srai_epi32(_mm256_add_epi32(w.posY, half), kStepBits);
        } else {
            g.posX = _mm256_srli_epi32(_mm256_add_epi32(w.posX, half), kStepBits);
            g.posY = _mm256_srli_epi32(_mm256_add_epi32(w.posY, half), kStepBits);
        }
        w.posX = _mm256_add_epi32(w.posX, w.stepX);
        w.posY = _mm256_add_epi32(w.posY, w.stepY);
    } else {
        g.posX = g.posY = _mm256_setzero_si256();
    }
    const SpanJob& job = *w.job;
    const int count = job.x1 - w.x;
    uint32_t* colourOut = job.colourRow + w.x;
    float* depth = job.depthRow != nullptr ? job.depthRow + w.x : nullptr;
    if (count >= kLanes) {
        ShadeGroup<kPerspective, kTex, kBlend, kAlpha, kFlat>(k, g, _mm256_set1_epi32(-1), colourOut, depth);
    } else {
        // The row's last pixels: shade into a copy so nothing past x1 is touched (the masked
        // loads and stores leave the lanes past it alone, even past the buffer's end).
        alignas(32) uint32_t colourTail[kLanes];
        alignas(32) float depthTail[kLanes];
        const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        int* colourLanes = reinterpret_cast<int*>(colourOut);
        _mm256_store_si256(reinterpret_cast<__m256i*>(colourTail), _mm256_maskload_epi32(colourLanes, valid));
        if (depth != nullptr) {
            _mm256_store_ps(depthTail, _mm256_maskload_ps(depth, valid));
        } else {
            _mm256_store_ps(depthTail, _mm256_setzero_ps());
        }
        ShadeGroup<kPerspective, kTex, kBlend, kAlpha, kFlat>(k, g, valid, colourTail, depthTail);
        _mm256_maskstore_epi32(colourLanes, valid, _mm256_load_si256(reinterpret_cast<const __m256i*>(colourTail)));
        if (depth != nullptr) {
            _mm256_maskstore_ps(depth, valid, _mm256_load_ps(depthTail));
        }
    }
    w.x += kLanes;
}

// A row whose depth does not change from pixel to pixel, as on every pretransformed quad
// drawn at one depth: a zero step may still turn a -0 into +0, and depth's bits are stored,
// so it is flat only when a step leaves z's bits as they are.
inline bool IsFlatDepth(const SpanJob& job)
{
    const float stepped = job.z + job.zDx;
    return job.zDx == 0.0f && std::bit_cast<uint32_t>(stepped) == std::bit_cast<uint32_t>(job.z);
}

// A row whose colour and depth do not change from pixel to pixel (every step zero), as the
// game's sprites and layers are: the stepped values would all equal the first, so they are
// made once and only the texel positions step. For colour a zero step may only turn a -0
// into +0, which ToByte maps alike.
inline bool IsFlatRow(const SpanJob& job, bool needZ)
{
    for (int i = 0; i < 4; ++i) {
        if (job.attrDx[kAttrDiffuse + i] != 0.0f) {
            return false;
        }
    }
    return !needZ || IsFlatDepth(job);
}

template <TexMode kTex, BlendMode kBlend, AlphaSource kAlpha>
__attribute__((noinline)) void FlatRow(const SpanConstants& k, RowWalk& w)
{
    Group g;
    const __m256 colour = _mm256_broadcast_ps(&w.colour);
    const __m256i bytes = ColourToBytes(colour);
    g.diffuseLo = g.diffuseHi = _mm256_packs_epi32(bytes, bytes);
    g.colour[0] = g.colour[1] = g.colour[2] = g.colour[3] = colour;
    g.u = g.v = g.q = _mm256_setzero_ps();
    g.z = _mm256_set1_ps(_mm_cvtss_f32(_mm_shuffle_ps(w.uvqz, w.uvqz, _MM_SHUFFLE(3, 3, 3, 3))));
    while (w.x < w.job->x1) {
        ShadeNext<false, kTex, kBlend, kAlpha, true>(k, w, g);
    }
}

// The rest of one row on its own; kept out of line, as one copy serves both callers.
template <bool kPerspective, TexMode kTex, BlendMode kBlend, AlphaSource kAlpha>
__attribute__((noinline)) void FinishRow(const SpanConstants& k, RowWalk& w, bool needZ)
{
    // Affine spans step u, v and q only for z, which a flat depth does not need.
    const bool flatZ = !kPerspective && needZ && IsFlatDepth(*w.job);
    const bool withS = kPerspective || (needZ && !flatZ);
    const __m256 z = _mm256_set1_ps(w.job->z);
    while (w.x < w.job->x1) {
        __m128 c[kLanes];
        for (int i = 0; i < kLanes; ++i) {
            c[i] = w.colour;
            w.colour = _mm_add_ps(w.colour, w.colourDx);
        }
        Group g;
        g.colour[0] = Halves(c[0], c[2]);
        g.colour[1] = Halves(c[1], c[3]);
        g.colour[2] = Halves(c[4], c[6]);
        g.colour[3] = Halves(c[5], c[7]);
        g.u = g.v = g.q = _mm256_setzero_ps();
        g.z = flatZ ? z : _mm256_setzero_ps();
        if (withS) {
            __m128 s[kLanes];
            for (int i = 0; i < kLanes; ++i) {
                s[i] = w.uvqz;
                w.uvqz = _mm_add_ps(w.uvqz, w.uvqzDx);
            }
            TakeSteps<kPerspective>(s, &g);
        }
        ShadeNext<kPerspective, kTex, kBlend, kAlpha>(k, w, g);
    }
}

// A row on its own: flat rows take the flat form.
template <bool kPerspective, TexMode kTex, BlendMode kBlend, AlphaSource kAlpha>
void WalkRow(const SpanConstants& k, RowWalk& w, bool needZ)
{
    if constexpr (!kPerspective) {
        if (IsFlatRow(*w.job, needZ)) {
            FlatRow<kTex, kBlend, kAlpha>(k, w);
            return;
        }
    }
    FinishRow<kPerspective, kTex, kBlend, kAlpha>(k, w, needZ);
}

template <bool kPerspective, TexMode kTex, BlendMode kBlend, AlphaSource kAlpha>
void FastSpan(const SpanJob& job)
{
    RowWalk w;
    if (!StartRow<kPerspective, kTex>(job, &w)) {
        GeneralSpanFunction(kPerspective)(job);
        return;
    }
    SpanConstants k;  // MakeConstants sets what the case reads
    MakeConstants<kTex>(*job.setup, &k);
    WalkRow<kPerspective, kTex, kBlend, kAlpha>(k, w, job.setup->depthTest || job.setup->depthWrite);
}

// Two rows of one primitive: while both have pixels left, the per-pixel steps of the two run
// side by side in the halves of 256-bit registers (each half the same float adds as alone),
// so the two chains of dependent adds overlap; then each row finishes on its own. Flat rows
// have no chains to overlap and go on their own from the start.
template <bool kPerspective, TexMode kTex, BlendMode kBlend, AlphaSource kAlpha>
void FastSpanPair(const SpanJob& first, const SpanJob& second)
{
    RowWalk a, b;
    const bool aFits = StartRow<kPerspective, kTex>(first, &a);
    const bool bFits = StartRow<kPerspective, kTex>(second, &b);
    if (!aFits) {
        GeneralSpanFunction(kPerspective)(first);
    }
    if (!bFits) {
        GeneralSpanFunction(kPerspective)(second);
    }
    if (!aFits && !bFits) {
        return;
    }
    SpanConstants k;  // MakeConstants sets what the case reads
    MakeConstants<kTex>(*first.setup, &k);
    const bool needZ = first.setup->depthTest || first.setup->depthWrite;
    bool paired = aFits && bFits;
    if constexpr (!kPerspective) {
        paired = paired && !IsFlatRow(first, needZ) && !IsFlatRow(second, needZ);
    }
    if (paired) {
        const bool flatZ = !kPerspective && needZ && IsFlatDepth(first) && IsFlatDepth(second);
        const bool withS = kPerspective || (needZ && !flatZ);
        const __m256 za = _mm256_set1_ps(first.z), zb = _mm256_set1_ps(second.z);
        __m256 colour = Halves(a.colour, b.colour);
        const __m256 colourDx = Halves(a.colourDx, b.colourDx);
        __m256 uvqz = Halves(a.uvqz, b.uvqz);
        const __m256 uvqzDx = Halves(a.uvqzDx, b.uvqzDx);
        while (a.x < first.x1 && b.x < second.x1) {
            __m256 c[kLanes];
            for (int i = 0; i < kLanes; ++i) {
                c[i] = colour;
                colour = _mm256_add_ps(colour, colourDx);
            }
            Group ga, gb;
            ga.u = ga.v = ga.q = _mm256_setzero_ps();
            gb.u = gb.v = gb.q = _mm256_setzero_ps();
            ga.z = flatZ ? za : _mm256_setzero_ps();
            gb.z = flatZ ? zb : _mm256_setzero_ps();
            if (withS) {
                __m256 s[kLanes];
                for (int i = 0; i < kLanes; ++i) {
                    s[i] = uvqz;
                    uvqz = _mm256_add_ps(uvqz, uvqzDx);
                }
                if constexpr (kPerspective) {
                    __m128 sa[kLanes], sb[kLanes];
                    for (int i = 0; i < kLanes; ++i) {
                        sa[i] = _mm256_castps256_ps128(s[i]);
                        sb[i] = _mm256_extractf128_ps(s[i], 1);
                    }
                    TakeSteps<kPerspective>(sa, &ga);
                    TakeSteps<kPerspective>(sb, &gb);
                } else {
                    TakeDepthPair(s, &ga, &gb);
                }
            }
            for (int i = 0; i < 4; ++i) {
                const int p = i < 2 ? i : i + 2;  // pairs (0, 2), (1, 3), (4, 6), (5, 7)
                ga.colour[i] = _mm256_permute2f128_ps(c[p], c[p + 2], 0x20);
                gb.colour[i] = _mm256_permute2f128_ps(c[p], c[p + 2], 0x31);
            }
            ShadeNext<kPerspective, kTex, kBlend, kAlpha>(k, a, ga);
            ShadeNext<kPerspective, kTex, kBlend, kAlpha>(k, b, gb);
        }
        a.colour = _mm256_castps256_ps128(colour);
        b.colour = _mm256_extractf128_ps(colour, 1);
        a.uvqz = _mm256_castps256_ps128(uvqz);
        b.uvqz = _mm256_extractf128_ps(uvqz, 1);
        if (aFits) {
            FinishRow<kPerspective, kTex, kBlend, kAlpha>(k, a, needZ);
        }
        if (bFits) {
            FinishRow<kPerspective, kTex, kBlend, kAlpha>(k, b, needZ);
        }
        return;
    }
    if (aFits) {
        WalkRow<kPerspective, kTex, kBlend, kAlpha>(k, a, needZ);
    }
    if (bFits) {
        WalkRow<kPerspective, kTex, kBlend, kAlpha>(k, b, needZ);
    }
}

// The span routine and its pair form for one case.
struct Routines {
    SpanFunction span;
    SpanPairFunction pair;
};

template <bool kPerspective, TexMode kTex, BlendMode kBlend, AlphaSource kAlpha>
Routines Both()
{
    return Routines{&FastSpan<kPerspective, kTex, kBlend, kAlpha>, &FastSpanPair<kPerspective, kTex, kBlend, kAlpha>};
}

template <bool kPerspective, TexMode kTex, AlphaSource kAlpha>
Routines PickBlend(BlendMode blend)
{
    switch (blend) {
    case kOpaque:
        return Both<kPerspective, kTex, kOpaque, kAlpha>();
    case kAlphaBlend:
        return Both<kPerspective, kTex, kAlphaBlend, kAlpha>();
    default:
        return Both<kPerspective, kTex, kAdditive, kAlpha>();
    }
}

template <bool kPerspective, TexMode kTex>
Routines PickAlpha(AlphaSource alpha, BlendMode blend)
{
    switch (alpha) {
    case kAlphaModulate:
        return PickBlend<kPerspective, kTex, kAlphaModulate>(blend);
    case kAlphaTexture:
        return PickBlend<kPerspective, kTex, kAlphaTexture>(blend);
    default:
        return PickBlend<kPerspective, kTex, kAlphaDiffuse>(blend);
    }
}

// Each texture mode's routines, instantiated in a file of its own.
Routines UntexturedRoutines(bool perspective, BlendMode blend);
Routines PointRoutines(bool perspective, AlphaSource alpha, BlendMode blend);
Routines PointClampRoutines(bool perspective, AlphaSource alpha, BlendMode blend);
Routines LinearRoutines(bool perspective, AlphaSource alpha, BlendMode blend);
Routines LinearClampRoutines(bool perspective, AlphaSource alpha, BlendMode blend);

}  // namespace raster::avx2
