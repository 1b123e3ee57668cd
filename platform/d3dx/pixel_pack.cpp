/*
 * Turns a filtered colour, with float channels on a 0..255 scale, into one pixel of a 32-bit or
 * 16-bit surface format. Quantise scales each channel to its bit width and rounds with an offset:
 * 0.5 for round-to-nearest, or a per-pixel Bayer threshold when dithering. PackPixel shifts the
 * channels into place and copies 4 or 2 bytes out in host byte order. CanPack lists exactly the
 * formats PackPixel's switch writes, so a caller checks it first.
 */
#include "platform/d3dx/pixel_pack.h"

#include <cmath>
#include <cstring>

namespace d3dx {

namespace {

// The 4 x 4 ordered-dither thresholds, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Quantises value (0..255) to `bits` bits; `threshold` in 0..1 decides the rounding.
DWORD Quantise(float value, int bits, float threshold)
{
    // E.g. bits 5: top is 31, and value 128 with threshold 0.5 gives floor(15.56 + 0.5) = 16.
    const float top = static_cast<float>((1 << bits) - 1);
    float scaled = std::floor(value * top / 255.0f + threshold);
    if (!(scaled > 0.0f)) {
        scaled = 0.0f;  // also catches NaN
    }
    // Float sums can land slightly above 255, which would otherwise round one code past the top.
    if (scaled > top) {
        scaled = top;
    }
    return static_cast<DWORD>(scaled);
}

}  // namespace

bool CanPack(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return true;
    default:
        return false;
    }
}

void PackPixel(D3DFORMAT format, const FilteredColour& c, bool dither, int x, int y, BYTE* out)
{
    // The threshold (k + 0.5) / 16, with k in 0..15, runs from 1/32 to 31/32 and averages 0.5 over
    // each 4 x 4 block. Dithered areas therefore keep the mean brightness of round-to-nearest.
    const float narrow = dither ? (kBayer[y & 3][x & 3] + 0.5f) / 16.0f : 0.5f;
    DWORD packed = 0;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: {
        // 8-bit channels lose nothing worth dithering, so they always round to nearest whatever
        // `dither` says.
        const DWORD a = format == D3DFMT_X8R8G8B8 ? 0xffu : Quantise(c.a, 8, 0.5f);
        packed = (a << 24) | (Quantise(c.r, 8, 0.5f) << 16) | (Quantise(c.g, 8, 0.5f) << 8) | Quantise(c.b, 8, 0.5f);
        std::memcpy(out, &packed, 4);
        return;
    }
    case D3DFMT_A4R4G4B4:
        packed = (Quantise(c.a, 4, narrow) << 12) | (Quantise(c.r, 4, narrow) << 8) | (Quantise(c.g, 4, narrow) << 4) |
                 Quantise(c.b, 4, narrow);
        break;
    case D3DFMT_R5G6B5:
        // Green gets 6 bits here, red and blue 5.
        packed = (Quantise(c.r, 5, narrow) << 11) | (Quantise(c.g, 6, narrow) << 5) | Quantise(c.b, 5, narrow);
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // A one-bit alpha is a cut-off, never dithered: that would punch holes.
        const DWORD a = format == D3DFMT_X1R5G5B5 ? 1u : Quantise(c.a, 1, 0.5f);
        packed =
            (a << 15) | (Quantise(c.r, 5, narrow) << 10) | (Quantise(c.g, 5, narrow) << 5) | Quantise(c.b, 5, narrow);
        break;
    }
    default:
        // An unlisted format writes nothing at `out`.
        return;
    }
    // Each 16-bit case arrives here; its packed value fits in the low 16 bits.
    const WORD word = static_cast<WORD>(packed);
    std::memcpy(out, &word, 2);
}

}  // namespace d3dx
