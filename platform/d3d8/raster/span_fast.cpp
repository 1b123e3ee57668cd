// Specialised span routines for the states the game draws with most: untextured or one
// MODULATE stage over a 32-bit power-of-two WRAP or CLAMP texture (point or bilinear), opaque,
// alpha-blended or additive, with or without perspective. They shade four pixels at a time
// with SSE2 but do the same arithmetic in the same order as the general routine (the same
// float steps, the same roundings), so they give the same pixels; they only skip the
// per-pixel decisions the state has already made. Without SSE2 the general routine runs.
#include <cstdint>

#include "platform/d3d8/raster/span_fast.h"
#include "platform/d3d8/raster/span_path.h"

#if defined(__SSE2__) || defined(_M_X64)
#define QUORVEX_RASTER_SSE2 1
#include <emmintrin.h>
#endif

namespace raster {

#if QUORVEX_RASTER_SSE2

namespace {

constexpr int kLanes = 4;  // pixels shaded together

bool IsPowerOfTwo(UINT v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// The per-quad helpers must inline: a call would spill every live vector register.
#if defined(__GNUC__)
#define RASTER_INLINE inline __attribute__((always_inline))
#else
#define RASTER_INLINE inline
#endif

struct FastParams {
    const uint32_t* texels;
    const uint16_t* texels16;  // A4R4G4B4 levels: texels holds null and these are read
    // Level size times 256 as float: with power-of-two sizes, u * (width * 256) is exactly
    // ToFixed8's (u * width) * 256, in one multiply.
    __m128 width256;
    __m128 height256;
    __m128i maskX;  // size - 1 (a power of two less one with WRAP)
    __m128i maskY;
    __m128i pitch;       // in texels
    __m128i pitchShift;  // log2 of the pitch when it is a power of two
    bool pitchIsPowerOfTwo;
    __m128i texelAlphaOr;    // 0xFF000000 for X8R8G8B8 textures
    __m128i texelAlphaOr16;  // the same for texels widened to 16-bit lanes
};

// 16-bit lanes: round(a * b / 255) per lane, the vector form of Mul8. With t = a * b + 128,
// (t + (t >> 8)) >> 8 equals (t * 257) >> 16, the high half of one unsigned multiply.
RASTER_INLINE __m128i Mul8x(__m128i a, __m128i b)
{
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// (a * (256 - f) + b * f + 128) >> 8 per 16-bit lane, the vector form of LerpPacked,
// computed as (a * 256 + (b - a) * f + 128) >> 8. The true sum never exceeds 65408, so the
// 16-bit lanes give it exactly even though the terms wrap on the way.
RASTER_INLINE __m128i Lerp16(__m128i a, __m128i b, __m128i f)
{
    __m128i sum = _mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), f));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// ToFixed8 on four texel coordinates, without its double. ToFixed8 floors s + 0.5 after
// rounding it onto the grid of a double near 2^32: 2^-20 when s >= -0.5, 2^-21 below, ties
// to even (upwards there). That is floor(s) + 1 exactly when frac(s) >= 0.5 - half a grid
// step; frac(s) = s - floor(s) is exact for these floats wherever the comparison is close,
// and both thresholds are floats. `s` is the texel coordinate already times 256.
RASTER_INLINE __m128i ToFixed8x4(__m128 s)
{
    s = _mm_max_ps(s, _mm_set1_ps(-1073741824.0f));  // s > lo ? s : lo, so NaN goes low
    s = _mm_min_ps(s, _mm_set1_ps(1073741824.0f));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 upper = _mm_set1_ps(0.5f - 1.0f / 2097152.0f);                         // 0.5 - 2^-21
    const __m128 lowerFlip = _mm_xor_ps(upper, _mm_set1_ps(0.5f - 1.0f / 4194304.0f));  // to 0.5 - 2^-22
    __m128i t = _mm_cvttps_epi32(s);
    __m128 tf = _mm_cvtepi32_ps(t);
    __m128 below = _mm_cmpgt_ps(tf, s);  // negative with a fraction: truncation went up
    __m128 floorS = _mm_sub_ps(tf, _mm_and_ps(below, one));
    __m128 frac = _mm_sub_ps(s, floorS);
    __m128 threshold = _mm_xor_ps(upper, _mm_and_ps(_mm_cmplt_ps(s, _mm_set1_ps(-0.5f)), lowerFlip));
    __m128 roundUp = _mm_cmpge_ps(frac, threshold);
    return _mm_sub_epi32(_mm_add_epi32(t, _mm_castps_si128(below)), _mm_castps_si128(roundUp));
}

// Two sets of four 8-bit weights (in 32-bit lanes), each weight repeated over the four 16-bit
// lanes of its pixel: pixels 0-1 of `x` in `xLo`, 2-3 in `xHi`, likewise for `y`.
RASTER_INLINE void SpreadPerPixel(__m128i x, __m128i y, __m128i* xLo, __m128i* xHi, __m128i* yLo, __m128i* yHi)
{
    __m128i both = _mm_packs_epi32(x, y);
    __m128i wx = _mm_unpacklo_epi16(both, both);
    __m128i wy = _mm_unpackhi_epi16(both, both);
    *xLo = _mm_unpacklo_epi32(wx, wx);
    *xHi = _mm_unpackhi_epi32(wx, wx);
    *yLo = _mm_unpacklo_epi32(wy, wy);
    *yHi = _mm_unpackhi_epi32(wy, wy);
}

// Four texels per lane group: `a` = {t0, t1} from pixel i, `b` likewise from pixel i + 1.
RASTER_INLINE __m128 EvenLanes(__m128i a, __m128i b)
{
    return _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0));
}
RASTER_INLINE __m128 OddLanes(__m128i a, __m128i b)
{
    return _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1));
}

// a * b on four 32-bit lanes (the low halves of the products), from SSE2's 32 x 32 -> 64.
RASTER_INLINE __m128i MulLo32(__m128i a, __m128i b)
{
    __m128i even = _mm_mul_epu32(a, b);
    __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// max(0, min(v, hi)) per 32-bit lane: CLAMP addressing of texel indices.
RASTER_INLINE __m128i ClampLanes(__m128i v, __m128i hi)
{
    v = _mm_andnot_si128(_mm_srai_epi32(v, 31), v);
    __m128i above = _mm_cmpgt_epi32(v, hi);
    return _mm_or_si128(_mm_and_si128(above, hi), _mm_andnot_si128(above, v));
}

// A texel index reduced by the addressing mode: masked (WRAP, power-of-two sizes) or
// clamped to 0..size - 1; `mask` is size - 1 either way.
template <TexMode kTex>
RASTER_INLINE __m128i AddressLanes(__m128i v, __m128i mask)
{
    if constexpr (IsClamp(kTex)) {
        return ClampLanes(v, mask);
    } else {
        return _mm_and_si128(v, mask);
    }
}

// A4R4G4B4 texels (in the low half of 32-bit lanes) as A8R8G8B8, each nibble times 17 as
// ReadTexel widens it.
RASTER_INLINE __m128i Expand4444(__m128i p)
{
    __m128i t = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, _mm_set1_epi32(0xF000)), 12),
                                          _mm_slli_epi32(_mm_and_si128(p, _mm_set1_epi32(0x0F00)), 8)),
                             _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, _mm_set1_epi32(0x00F0)), 4),
                                          _mm_and_si128(p, _mm_set1_epi32(0x000F))));
    return _mm_or_si128(t, _mm_slli_epi32(t, 4));
}

// Four texels by index, as A8R8G8B8.
RASTER_INLINE __m128i GatherTexels(const FastParams& p, const uint32_t* index)
{
    if (p.texels16 != nullptr) {
        const uint16_t* t = p.texels16;
        return Expand4444(_mm_setr_epi32(t[index[0]], t[index[1]], t[index[2]], t[index[3]]));
    }
    const uint32_t* t = p.texels;
    return _mm_setr_epi32(static_cast<int>(t[index[0]]), static_cast<int>(t[index[1]]), static_cast<int>(t[index[2]]),
                          static_cast<int>(t[index[3]]));
}

// Row offset of each lane's texel row.
RASTER_INLINE __m128i RowOffset(const FastParams& p, __m128i y)
{
    return p.pitchIsPowerOfTwo ? _mm_sll_epi32(y, p.pitchShift) : MulLo32(y, p.pitch);
}

RASTER_INLINE uint32_t Lane(const __m128i& v, int i)
{
    alignas(16) uint32_t lanes[kLanes];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return lanes[i];
}

// The texels of four pixels as 16-bit lanes b, g, r, a: pixels 0-1 in `lo`, 2-3 in `hi`.
// `posX` and `posY` are texel positions in ToFixed8's form. With WRAP only their low 20 bits
// are read, so positions stepped modulo 2^32 give the same texels; CLAMP reads them whole.
template <TexMode kTex>
RASTER_INLINE void FetchFast(const FastParams& p, __m128i posX, __m128i posY, __m128i* lo, __m128i* hi)
{
    const __m128i zero = _mm_setzero_si128();
    const uint32_t* t = p.texels;
    if constexpr (IsPoint(kTex)) {
        __m128i fx = AddressLanes<kTex>(_mm_srai_epi32(posX, 8), p.maskX);
        __m128i fy = AddressLanes<kTex>(_mm_srai_epi32(posY, 8), p.maskY);
        alignas(16) uint32_t index[kLanes];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_add_epi32(RowOffset(p, fy), fx));
        __m128i texel = _mm_or_si128(GatherTexels(p, index), p.texelAlphaOr);
        *lo = _mm_unpacklo_epi8(texel, zero);
        *hi = _mm_unpackhi_epi8(texel, zero);
    } else {
        const __m128i frac = _mm_set1_epi32(255), one = _mm_set1_epi32(1);
        __m128i fx = _mm_sub_epi32(posX, _mm_set1_epi32(128));
        __m128i fy = _mm_sub_epi32(posY, _mm_set1_epi32(128));
        // The neighbours are addressed from the unreduced index, as the general routine does.
        __m128i x0Raw = _mm_srai_epi32(fx, 8);
        __m128i y0Raw = _mm_srai_epi32(fy, 8);
        __m128i x0 = AddressLanes<kTex>(x0Raw, p.maskX);
        __m128i x1 = AddressLanes<kTex>(_mm_add_epi32(x0Raw, one), p.maskX);
        __m128i y0 = AddressLanes<kTex>(y0Raw, p.maskY);
        __m128i y1 = AddressLanes<kTex>(_mm_add_epi32(y0Raw, one), p.maskY);
        alignas(16) uint32_t i0[kLanes];  // texel (x0, y0) of each pixel
        alignas(16) uint32_t i1[kLanes];  // texel (x0, y1)
        _mm_store_si128(reinterpret_cast<__m128i*>(i0), _mm_add_epi32(RowOffset(p, y0), x0));
        _mm_store_si128(reinterpret_cast<__m128i*>(i1), _mm_add_epi32(RowOffset(p, y1), x0));
        __m128 c00, c10, c01, c11;  // texel (x0, y0), (x1, y0), (x0, y1), (x1, y1) of each pixel
        if (t != nullptr && _mm_movemask_epi8(_mm_cmpeq_epi32(x1, _mm_add_epi32(x0, one))) == 0xFFFF) {
            // x1 = x0 + 1 for every pixel: each row pair is one 64-bit load.
            // The second pair goes straight into the high half, saving a shuffle per pair.
            auto pairs = [t](uint32_t first, uint32_t second) {
                __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + first)));
                return _mm_castps_si128(_mm_loadh_pi(low, reinterpret_cast<const __m64*>(t + second)));
            };
            __m128i top01 = pairs(i0[0], i0[1]);
            __m128i top23 = pairs(i0[2], i0[3]);
            __m128i bot01 = pairs(i1[0], i1[1]);
            __m128i bot23 = pairs(i1[2], i1[3]);
            c00 = EvenLanes(top01, top23);
            c10 = OddLanes(top01, top23);
            c01 = EvenLanes(bot01, bot23);
            c11 = OddLanes(bot01, bot23);
        } else {
            // Some pixel wraps from the last column to the first, or is clamped at an edge, or
            // the texels are 16-bit.
            alignas(16) uint32_t i0x1[kLanes];  // texel (x1, y0)
            alignas(16) uint32_t i1x1[kLanes];  // texel (x1, y1)
            const __m128i step = _mm_sub_epi32(x1, x0);
            _mm_store_si128(reinterpret_cast<__m128i*>(i0x1),
                            _mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(i0)), step));
            _mm_store_si128(reinterpret_cast<__m128i*>(i1x1),
                            _mm_add_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(i1)), step));
            c00 = _mm_castsi128_ps(GatherTexels(p, i0));
            c10 = _mm_castsi128_ps(GatherTexels(p, i0x1));
            c01 = _mm_castsi128_ps(GatherTexels(p, i1));
            c11 = _mm_castsi128_ps(GatherTexels(p, i1x1));
        }
        auto widen = [&](__m128 texels, __m128i* l, __m128i* h) {
            __m128i v32 = _mm_castps_si128(texels);
            *l = _mm_unpacklo_epi8(v32, zero);
            *h = _mm_unpackhi_epi8(v32, zero);
        };
        __m128i c00l, c00h, c10l, c10h, c01l, c01h, c11l, c11h;
        widen(c00, &c00l, &c00h);
        widen(c10, &c10l, &c10h);
        widen(c01, &c01l, &c01h);
        widen(c11, &c11l, &c11h);
        __m128i wxl, wxh, wyl, wyh;
        SpreadPerPixel(_mm_and_si128(fx, frac), _mm_and_si128(fy, frac), &wxl, &wxh, &wyl, &wyh);
        // An X8 texel's alpha is 255 at all four corners, which the lerps keep, so it is set
        // once on the result.
        *lo = _mm_or_si128(Lerp16(Lerp16(c00l, c10l, wxl), Lerp16(c01l, c11l, wxl), wyl), p.texelAlphaOr16);
        *hi = _mm_or_si128(Lerp16(Lerp16(c00h, c10h, wxh), Lerp16(c01h, c11h, wxh), wyh), p.texelAlphaOr16);
    }
}

// Vector forms of CompareFunc: all-ones lanes where the comparison passes.
RASTER_INLINE __m128 DepthPasses(DWORD func, __m128 z, __m128 ref)
{
    switch (func) {
    case D3DCMP_NEVER:
        return _mm_setzero_ps();
    case D3DCMP_LESS:
        return _mm_cmplt_ps(z, ref);
    case D3DCMP_EQUAL:
        return _mm_cmpeq_ps(z, ref);
    case D3DCMP_LESSEQUAL:
        return _mm_cmple_ps(z, ref);
    case D3DCMP_GREATER:
        return _mm_cmpgt_ps(z, ref);
    case D3DCMP_NOTEQUAL:
        return _mm_cmpneq_ps(z, ref);
    case D3DCMP_GREATEREQUAL:
        return _mm_cmpge_ps(z, ref);
    default:
        return _mm_castsi128_ps(_mm_set1_epi32(-1));
    }
}

RASTER_INLINE __m128i AlphaPasses(DWORD func, __m128i a, __m128i ref)
{
    const __m128i ones = _mm_set1_epi32(-1);
    switch (func) {
    case D3DCMP_NEVER:
        return _mm_setzero_si128();
    case D3DCMP_LESS:
        return _mm_cmplt_epi32(a, ref);
    case D3DCMP_EQUAL:
        return _mm_cmpeq_epi32(a, ref);
    case D3DCMP_LESSEQUAL:
        return _mm_xor_si128(_mm_cmpgt_epi32(a, ref), ones);
    case D3DCMP_GREATER:
        return _mm_cmpgt_epi32(a, ref);
    case D3DCMP_NOTEQUAL:
        return _mm_xor_si128(_mm_cmpeq_epi32(a, ref), ones);
    case D3DCMP_GREATEREQUAL:
        return _mm_xor_si128(_mm_cmplt_epi32(a, ref), ones);
    default:
        return ones;
    }
}

// A float colour (lanes b, g, r, a) to bytes as ToByte rounds them, in 32-bit lanes.
RASTER_INLINE __m128i ColourToBytes(__m128 c)
{
    const __m128 zero = _mm_setzero_ps(), max255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    return _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_max_ps(c, zero), max255), half));
}

// The values a span steps per pixel, for four consecutive pixels.
struct Quad {
    __m128 colour[kLanes];  // per pixel: b, g, r, a
    __m128 u, v, q, z;      // per lane: one pixel each
    __m128i posX, posY;     // affine spans: texel positions in ToFixed8's form
};

struct SpanConstants {
    FastParams tex;
    bool depthTest;
    bool depthWrite;
    DWORD depthFunc;
    bool alphaTest;
    DWORD alphaFunc;
    __m128i alphaRef;
    __m128i alphaOr;  // X8 targets store alpha 255
};

// Shades four pixels; `valid` has all-ones lanes for the pixels inside the span.
template <bool kPerspective, TexMode kTex, BlendMode kBlend, AlphaSource kAlpha>
RASTER_INLINE void ShadeQuad(const SpanConstants& k, const Quad& in, __m128i valid, uint32_t* colour, float* depth)
{
    // zc = z < 0 ? 0 : (z > 1 ? 1 : z), NaN kept as the scalar form keeps it.
    __m128 zc = _mm_max_ps(_mm_setzero_ps(), _mm_min_ps(_mm_set1_ps(1.0f), in.z));
    __m128i pass = valid;
    __m128 oldDepth = _mm_setzero_ps();
    if (k.depthTest) {
        oldDepth = _mm_loadu_ps(depth);
        pass = _mm_and_si128(pass, _mm_castps_si128(DepthPasses(k.depthFunc, zc, oldDepth)));
        if (_mm_movemask_epi8(pass) == 0) {
            return;
        }
    }
    __m128 u = in.u, v = in.v;
    __m128 c0 = in.colour[0], c1 = in.colour[1], c2 = in.colour[2], c3 = in.colour[3];
    if constexpr (kPerspective) {
        __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), in.q);
        u = _mm_mul_ps(u, w);
        v = _mm_mul_ps(v, w);
        c0 = _mm_mul_ps(c0, _mm_shuffle_ps(w, w, _MM_SHUFFLE(0, 0, 0, 0)));
        c1 = _mm_mul_ps(c1, _mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 1, 1, 1)));
        c2 = _mm_mul_ps(c2, _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 2, 2)));
        c3 = _mm_mul_ps(c3, _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 3, 3)));
    }
    __m128i lo = _mm_packs_epi32(ColourToBytes(c0), ColourToBytes(c1));  // pixels 0-1, 16-bit lanes
    __m128i hi = _mm_packs_epi32(ColourToBytes(c2), ColourToBytes(c3));  // pixels 2-3
    if constexpr (kTex != kNoTexture) {
        __m128i tlo, thi;
        if constexpr (kPerspective) {
            FetchFast<kTex>(k.tex, ToFixed8x4(_mm_mul_ps(u, k.tex.width256)),
                            ToFixed8x4(_mm_mul_ps(v, k.tex.height256)), &tlo, &thi);
        } else {
            FetchFast<kTex>(k.tex, in.posX, in.posY, &tlo, &thi);
        }
        const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        __m128i mlo = Mul8x(tlo, lo), mhi = Mul8x(thi, hi);
        if constexpr (kAlpha == kAlphaTexture) {
            mlo = _mm_or_si128(_mm_andnot_si128(alphaLanes, mlo), _mm_and_si128(alphaLanes, tlo));
            mhi = _mm_or_si128(_mm_andnot_si128(alphaLanes, mhi), _mm_and_si128(alphaLanes, thi));
        }
        if constexpr (kAlpha == kAlphaDiffuse) {
            mlo = _mm_or_si128(_mm_andnot_si128(alphaLanes, mlo), _mm_and_si128(alphaLanes, lo));
            mhi = _mm_or_si128(_mm_andnot_si128(alphaLanes, mhi), _mm_and_si128(alphaLanes, hi));
        }
        lo = mlo;
        hi = mhi;
    }
    if (k.alphaTest) {
        // Alpha of each pixel into its own 32-bit lane.
        __m128 a = _mm_shuffle_ps(_mm_castsi128_ps(_mm_srli_epi64(lo, 48)), _mm_castsi128_ps(_mm_srli_epi64(hi, 48)),
                                  _MM_SHUFFLE(2, 0, 2, 0));
        pass = _mm_and_si128(pass, AlphaPasses(k.alphaFunc, _mm_castps_si128(a), k.alphaRef));
        if (_mm_movemask_epi8(pass) == 0) {
            return;
        }
    }
    __m128i dest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour));
    __m128i out;
    if constexpr (kBlend == kOpaque) {
        out = _mm_packus_epi16(lo, hi);
    } else {
        const __m128i zero = _mm_setzero_si128();
        // No fast blend reads the destination alpha for a colour channel, and an X8 target's
        // stored alpha is set to 255 below, so its alpha bytes are blended as they stand.
        __m128i dlo = _mm_unpacklo_epi8(dest, zero);
        __m128i dhi = _mm_unpackhi_epi8(dest, zero);
        if constexpr (kBlend == kAlphaBlend) {
            const __m128i all255 = _mm_set1_epi16(255);
            __m128i flo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
            __m128i fhi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
            lo = _mm_add_epi16(Mul8x(lo, flo), Mul8x(dlo, _mm_sub_epi16(all255, flo)));
            hi = _mm_add_epi16(Mul8x(hi, fhi), Mul8x(dhi, _mm_sub_epi16(all255, fhi)));
        } else {
            lo = _mm_add_epi16(lo, dlo);
            hi = _mm_add_epi16(hi, dhi);
        }
        out = _mm_packus_epi16(lo, hi);
    }
    out = _mm_or_si128(out, k.alphaOr);
    out = _mm_or_si128(_mm_and_si128(pass, out), _mm_andnot_si128(pass, dest));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(colour), out);
    if (k.depthWrite) {
        __m128 m = _mm_castsi128_ps(pass);
        _mm_storeu_ps(depth, _mm_or_ps(_mm_and_ps(m, zc), _mm_andnot_ps(m, oldDepth)));
    }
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
        k->tex.width256 = _mm_set1_ps(static_cast<float>(level.width) * 256.0f);
        k->tex.height256 = _mm_set1_ps(static_cast<float>(level.height) * 256.0f);
        k->tex.maskX = _mm_set1_epi32(static_cast<int>(level.width - 1));
        k->tex.maskY = _mm_set1_epi32(static_cast<int>(level.height - 1));
        const uint32_t pitch = static_cast<uint32_t>(level.pitch / (texels16 ? 2 : 4));
        k->tex.pitch = _mm_set1_epi32(static_cast<int>(pitch));
        k->tex.pitchIsPowerOfTwo = IsPowerOfTwo(pitch);
        int shift = 0;
        while (shift < 31 && (1u << shift) < pitch) {
            ++shift;
        }
        k->tex.pitchShift = _mm_cvtsi32_si128(shift);
        const bool noAlpha = level.format == D3DFMT_X8R8G8B8;
        k->tex.texelAlphaOr = _mm_set1_epi32(noAlpha ? static_cast<int>(0xFF000000u) : 0);
        k->tex.texelAlphaOr16 = noAlpha ? _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0) : _mm_setzero_si128();
    }
    k->depthTest = ps.depthTest;
    k->depthWrite = ps.depthWrite;
    k->depthFunc = ps.depthFunc;
    k->alphaTest = ps.alphaTest;
    k->alphaFunc = ps.alphaFunc;
    k->alphaRef = _mm_set1_epi32(ps.alphaRef);
    k->alphaOr = _mm_set1_epi32(ps.targetHasAlpha ? 0 : static_cast<int>(0xFF000000u));
}

// A span's walk: the values stepped from pixel to pixel, four pixels at a time.
struct QuadWalk {
    __m128 colour, colourDx;  // b, g, r, a
    __m128 uvqz, uvqzDx;
    __m128i posX, posY, stepX, stepY;  // affine textured spans: texel positions, four lanes
};

// Positions s0 + i * d (i = 0..3) modulo 2^32, and the step of a whole quad.
void StartLanes(int64_t start, int64_t step, __m128i* pos, __m128i* step4)
{
    const uint64_t s0 = static_cast<uint64_t>(start), d = static_cast<uint64_t>(step);
    *pos = _mm_setr_epi32(static_cast<int>(static_cast<uint32_t>(s0)), static_cast<int>(static_cast<uint32_t>(s0 + d)),
                          static_cast<int>(static_cast<uint32_t>(s0 + 2 * d)),
                          static_cast<int>(static_cast<uint32_t>(s0 + 3 * d)));
    *step4 = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(4 * d)));
}

// False when the span's texel steps do not fit the lanes: it takes the general routine.
template <bool kPerspective, TexMode kTex>
bool StartWalk(const SpanJob& job, QuadWalk* w)
{
    w->posX = w->posY = w->stepX = w->stepY = _mm_setzero_si128();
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

// The next four pixels' values, stepping the walk past them.
template <bool kPerspective, TexMode kTex>
RASTER_INLINE void NextQuad(QuadWalk& w, Quad* quad)
{
    __m128 s[kLanes];
    for (int i = 0; i < kLanes; ++i) {
        quad->colour[i] = w.colour;
        s[i] = w.uvqz;
        w.colour = _mm_add_ps(w.colour, w.colourDx);
        w.uvqz = _mm_add_ps(w.uvqz, w.uvqzDx);
    }
    _MM_TRANSPOSE4_PS(s[0], s[1], s[2], s[3]);
    quad->u = s[0];
    quad->v = s[1];
    quad->q = s[2];
    quad->z = s[3];
    if constexpr (!kPerspective && kTex != kNoTexture) {
        const __m128i half = _mm_set1_epi32(1 << (kStepBits - 1));
        if constexpr (IsClamp(kTex)) {  // whole positions, sign included
            quad->posX = _mm_srai_epi32(_mm_add_epi32(w.posX, half), kStepBits);
            quad->posY = _mm_srai_epi32(_mm_add_epi32(w.posY, half), kStepBits);
        } else {
            quad->posX = _mm_srli_epi32(_mm_add_epi32(w.posX, half), kStepBits);
            quad->posY = _mm_srli_epi32(_mm_add_epi32(w.posY, half), kStepBits);
        }
        w.posX = _mm_add_epi32(w.posX, w.stepX);
        w.posY = _mm_add_epi32(w.posY, w.stepY);
    }
}

// The span's last `count` (< 4) pixels: shaded into a copy so nothing past x1 is touched.
template <bool kPerspective, TexMode kTex, BlendMode kBlend, AlphaSource kAlpha>
RASTER_INLINE void ShadeLastPixels(const SpanConstants& k, const Quad& quad, int count, uint32_t* colour, float* depth)
{
    alignas(16) uint32_t colourTail[kLanes] = {};
    alignas(16) float depthTail[kLanes] = {};
    for (int i = 0; i < count; ++i) {
        colourTail[i] = colour[i];
    }
    if (depth) {
        for (int i = 0; i < count; ++i) {
            depthTail[i] = depth[i];
        }
    }
    __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    __m128i valid = _mm_cmplt_epi32(lane, _mm_set1_epi32(count));
    ShadeQuad<kPerspective, kTex, kBlend, kAlpha>(k, quad, valid, colourTail, depthTail);
    for (int i = 0; i < count; ++i) {
        colour[i] = colourTail[i];
    }
    if (depth) {
        for (int i = 0; i < count; ++i) {
            depth[i] = depthTail[i];
        }
    }
}

template <bool kPerspective, TexMode kTex, BlendMode kBlend, AlphaSource kAlpha>
void FastSpan(const SpanJob& job)
{
    QuadWalk w;
    if (!StartWalk<kPerspective, kTex>(job, &w)) {
        GeneralSpanFunction(kPerspective)(job);
        return;
    }
    SpanConstants k;  // MakeConstants sets what the case reads
    MakeConstants<kTex>(*job.setup, &k);
    uint32_t* row = job.colourRow;
    float* depthRow = job.depthRow;
    const __m128i allValid = _mm_set1_epi32(-1);
    for (int x = job.x0; x < job.x1; x += kLanes) {
        Quad quad;
        NextQuad<kPerspective, kTex>(w, &quad);
        const int count = job.x1 - x;
        if (count >= kLanes) {
            ShadeQuad<kPerspective, kTex, kBlend, kAlpha>(k, quad, allValid, row + x,
                                                          depthRow ? depthRow + x : nullptr);
        } else {
            ShadeLastPixels<kPerspective, kTex, kBlend, kAlpha>(k, quad, count, row + x,
                                                                depthRow ? depthRow + x : nullptr);
        }
    }
}

bool IsDiffuseArg(DWORD arg)
{
    return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT;
}

// Which texture mode the single stage allows, or -1 when the general routine is needed.
int FastTexMode(const PixelSetup& ps, bool perspective)
{
    if (ps.stageCount == 0) {
        return kNoTexture;
    }
    if (ps.stageCount != 1) {
        return -1;
    }
    const StageProgram& s = ps.stages[0];
    if (s.resultToTemp) {
        return -1;
    }
    bool colourIsDiffuse = (s.colourOp == D3DTOP_SELECTARG1 && IsDiffuseArg(s.colourArgs[1])) ||
                           (s.colourOp == D3DTOP_SELECTARG2 && IsDiffuseArg(s.colourArgs[2]));
    bool alphaIsDiffuse = s.alphaOp == D3DTOP_DISABLE ||
                          (s.alphaOp == D3DTOP_SELECTARG1 && IsDiffuseArg(s.alphaArgs[1])) ||
                          (s.alphaOp == D3DTOP_SELECTARG2 && IsDiffuseArg(s.alphaArgs[2]));
    if (colourIsDiffuse && alphaIsDiffuse) {
        return kNoTexture;
    }
    bool modulate =
        s.colourOp == D3DTOP_MODULATE && ((s.colourArgs[1] == D3DTA_TEXTURE && IsDiffuseArg(s.colourArgs[2])) ||
                                          (s.colourArgs[2] == D3DTA_TEXTURE && IsDiffuseArg(s.colourArgs[1])));
    if (!modulate) {
        return -1;
    }
    bool alphaOk =
        alphaIsDiffuse ||
        (s.alphaOp == D3DTOP_MODULATE && ((s.alphaArgs[1] == D3DTA_TEXTURE && IsDiffuseArg(s.alphaArgs[2])) ||
                                          (s.alphaArgs[2] == D3DTA_TEXTURE && IsDiffuseArg(s.alphaArgs[1])))) ||
        (s.alphaOp == D3DTOP_SELECTARG1 && s.alphaArgs[1] == D3DTA_TEXTURE) ||
        (s.alphaOp == D3DTOP_SELECTARG2 && s.alphaArgs[2] == D3DTA_TEXTURE);
    if (!alphaOk) {
        return -1;
    }
    const Sampler& sm = s.sampler;
    if (!sm.texture) {
        return alphaIsDiffuse ? kNoTexture : -1;  // white texel: the diffuse colour
    }
    const TextureLevelView& level = sm.texture->levels[sm.firstLevel];
    const bool wrap = sm.addressU == D3DTADDRESS_WRAP && sm.addressV == D3DTADDRESS_WRAP;
    const bool clamp = sm.addressU == D3DTADDRESS_CLAMP && sm.addressV == D3DTADDRESS_CLAMP;
    if (sm.needsLod || !(wrap || clamp)) {
        return -1;
    }
    INT bytes = 4;
    if (level.format == D3DFMT_A4R4G4B4) {
        bytes = 2;
    } else if (level.format != D3DFMT_A8R8G8B8 && level.format != D3DFMT_X8R8G8B8) {
        return -1;
    }
    // WRAP masks texel indices, and perspective spans scale by the float size in one multiply:
    // both need power-of-two sizes. Affine CLAMP spans take any size.
    const bool powerOfTwo = IsPowerOfTwo(level.width) && IsPowerOfTwo(level.height);
    if ((wrap || perspective) && !powerOfTwo) {
        return -1;
    }
    if (level.pitch % bytes != 0) {
        return -1;
    }
    // Texel indices are unsigned 32-bit: rows must run forward and the level stay below 2^32
    // texels (sizes up to 2^30 also keep the float sizes exact).
    if (level.width > (1u << 30) || level.height > (1u << 30)) {
        return -1;
    }
    if (level.pitch < 0 || static_cast<UINT>(level.pitch / bytes) < level.width ||
        static_cast<uint64_t>(level.pitch / bytes) * level.height > 0xFFFFFFFFull) {
        return -1;
    }
    if (clamp) {
        return sm.magFilter == D3DTEXF_POINT ? kPointClamp : kLinearClamp;
    }
    return sm.magFilter == D3DTEXF_POINT ? kPointTexture : kLinearTexture;
}

int FastBlendMode(const PixelSetup& ps)
{
    if (!ps.blend) {
        return kOpaque;
    }
    if (ps.blendOp != D3DBLENDOP_ADD) {
        return -1;
    }
    if (ps.srcBlend == D3DBLEND_SRCALPHA && ps.destBlend == D3DBLEND_INVSRCALPHA) {
        return kAlphaBlend;
    }
    if (ps.srcBlend == D3DBLEND_BOTHSRCALPHA) {
        return kAlphaBlend;
    }
    if (ps.srcBlend == D3DBLEND_ONE && ps.destBlend == D3DBLEND_ONE) {
        return kAdditive;
    }
    if (ps.srcBlend == D3DBLEND_ONE && ps.destBlend == D3DBLEND_ZERO) {
        return kOpaque;
    }
    return -1;
}

template <bool kPerspective, TexMode kTex, AlphaSource kAlpha>
SpanFunction PickBlend(int blend)
{
    switch (blend) {
    case kOpaque:
        return &FastSpan<kPerspective, kTex, kOpaque, kAlpha>;
    case kAlphaBlend:
        return &FastSpan<kPerspective, kTex, kAlphaBlend, kAlpha>;
    default:
        return &FastSpan<kPerspective, kTex, kAdditive, kAlpha>;
    }
}

template <bool kPerspective, TexMode kTex>
SpanFunction PickAlpha(int alpha, int blend)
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

template <bool kPerspective>
SpanFunction PickTex(int tex, int alpha, int blend)
{
    switch (tex) {
    case kNoTexture:
        return PickBlend<kPerspective, kNoTexture, kAlphaDiffuse>(blend);
    case kPointTexture:
        return PickAlpha<kPerspective, kPointTexture>(alpha, blend);
    case kLinearTexture:
        return PickAlpha<kPerspective, kLinearTexture>(alpha, blend);
    case kPointClamp:
        return PickAlpha<kPerspective, kPointClamp>(alpha, blend);
    default:
        return PickAlpha<kPerspective, kLinearClamp>(alpha, blend);
    }
}

// Where the single stage's alpha comes from.
int FastAlphaSource(const PixelSetup& ps)
{
    if (ps.stageCount == 0) {
        return kAlphaDiffuse;
    }
    const StageProgram& s = ps.stages[0];
    if (s.alphaOp == D3DTOP_MODULATE) {
        return kAlphaModulate;
    }
    if (s.alphaOp == D3DTOP_SELECTARG1 || s.alphaOp == D3DTOP_SELECTARG2) {
        DWORD arg = s.alphaArgs[s.alphaOp == D3DTOP_SELECTARG1 ? 1 : 2] & D3DTA_SELECTMASK;
        return arg == D3DTA_TEXTURE ? kAlphaTexture : kAlphaDiffuse;
    }
    return kAlphaDiffuse;
}

}  // namespace

SpanFunction ChooseSpanFunction(const PixelSetup& ps, bool perspective, SpanPath path)
{
    int tex = FastTexMode(ps, perspective);
    int blend = FastBlendMode(ps);
    bool simple = !ps.specularAdd && !ps.fog && ps.writeMask == 0xFFFFFFFFu;
    if (tex < 0 || blend < 0 || !simple) {
        return GeneralSpanFunction(perspective);
    }
    int alpha = FastAlphaSource(ps);
    if (path == SpanPath::kAvx2 && CpuHasAvx2()) {
        return ChooseAvx2Span(perspective, static_cast<TexMode>(tex), static_cast<BlendMode>(blend),
                              static_cast<AlphaSource>(alpha));
    }
    return perspective ? PickTex<true>(tex, alpha, blend) : PickTex<false>(tex, alpha, blend);
}

SpanPairFunction ChooseSpanPairFunction(const PixelSetup& ps, bool perspective, SpanPath path)
{
    if (path != SpanPath::kAvx2 || !CpuHasAvx2()) {
        return nullptr;
    }
    int tex = FastTexMode(ps, perspective);
    int blend = FastBlendMode(ps);
    bool simple = !ps.specularAdd && !ps.fog && ps.writeMask == 0xFFFFFFFFu;
    if (tex < 0 || blend < 0 || !simple) {
        return nullptr;
    }
    return ChooseAvx2SpanPair(perspective, static_cast<TexMode>(tex), static_cast<BlendMode>(blend),
                              static_cast<AlphaSource>(FastAlphaSource(ps)));
}

#else  // no SSE2: every setup takes the general routine

SpanFunction ChooseSpanFunction(const PixelSetup&, bool perspective, SpanPath)
{
    return GeneralSpanFunction(perspective);
}

SpanPairFunction ChooseSpanPairFunction(const PixelSetup&, bool, SpanPath)
{
    return nullptr;
}

#endif

SpanFunction ChooseSpanFunction(const PixelSetup& ps, bool perspective)
{
    return ChooseSpanFunction(ps, perspective, SpanPathFromEnvironment());
}

}  // namespace raster
