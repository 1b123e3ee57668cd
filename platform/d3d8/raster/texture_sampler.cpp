/*
 * Builds a Sampler from a stage's states and reads texels through it. BuildSampler normalises the
 * filter, address, bias and mip states once. ReadTexel widens each listed format to A8R8G8B8.
 * Address and Fetch map out-of-range indices by the address mode, or give the border colour.
 * SampleTexture chooses levels from lod and blends point or bilinear samples, while SampleFixed
 * skips level choice for positions already in 8-bit fixed point.
 */
#include "platform/d3d8/raster/texture_sampler.h"

#include <cmath>
#include <cstring>

namespace raster {

namespace {

uint32_t Expand5(uint32_t v)
{
    // Copies the top bits into the low bits so the range stretches evenly: 31 gives 248 | 7 = 255,
    // and 16 gives 128 | 4 = 132.
    return (v << 3) | (v >> 2);
}
uint32_t Expand6(uint32_t v)
{
    // For six bits, 63 gives 252 | 3 = 255.
    return (v << 2) | (v >> 4);
}

uint16_t Read16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Reduces a texel index into 0..size-1 by the addressing mode; false means the border.
bool Address(int32_t* index, int32_t size, DWORD mode)
{
    int32_t i = *index;
    if (i >= 0 && i < size) {
        return true;
    }
    switch (mode) {
    case D3DTADDRESS_MIRROR: {
        // Mirroring repeats every two sizes; with size 4, i = -1 leaves -1 % 8 = -1, fixed to 7,
        // which reflects to 8 - 1 - 7 = 0, and i = 5 reflects to 2.
        int32_t period = size * 2;
        int32_t m = i % period;
        if (m < 0) {
            m += period;
        }
        *index = m < size ? m : period - 1 - m;
        return true;
    }
    case D3DTADDRESS_CLAMP:
        *index = i < 0 ? 0 : size - 1;
        return true;
    case D3DTADDRESS_BORDER:
        return false;
    case D3DTADDRESS_MIRRORONCE: {
        // Reflects only about zero (-1 reads 0, -2 reads 1), then clamps at the far edge.
        int32_t m = i < 0 ? -i - 1 : i;
        *index = m >= size ? size - 1 : m;
        return true;
    }
    default: {  // WRAP
        // The C++ % keeps the dividend's sign, so -1 with size 4 gives -1, corrected to 3.
        int32_t m = i % size;
        if (m < 0) {
            m += size;
        }
        *index = m;
        return true;
    }
    }
}

uint32_t Fetch(const Sampler& s, const TextureLevelView& level, int32_t x, int32_t y)
{
    // U is resolved first; a border result on either axis returns the border colour without
    // touching texel memory.
    if (!Address(&x, static_cast<int32_t>(level.width), s.addressU)) {
        return s.border;
    }
    if (!Address(&y, static_cast<int32_t>(level.height), s.addressV)) {
        return s.border;
    }
    return ReadTexel(level, x, y);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

void BuildSampler(const PipelineState& state, int stage, Sampler* sampler)
{
    // Every field is reset to its default first, so a stage without a usable texture keeps
    // firstLevel 0 and needsLod false.
    const DWORD* ts = state.stageStates[stage];
    *sampler = Sampler{};
    const TextureView& view = state.textures[stage];
    // Only a top level with memory and non-zero size counts; otherwise texture stays null and
    // sampling returns opaque white.
    bool usable = view.levelCount > 0 && view.levels[0].bits && view.levels[0].width > 0 && view.levels[0].height > 0;
    sampler->texture = usable ? &view : nullptr;
    sampler->addressU = ts[D3DTSS_ADDRESSU];
    sampler->addressV = ts[D3DTSS_ADDRESSV];
    sampler->border = ts[D3DTSS_BORDERCOLOR];
    sampler->magFilter = ts[D3DTSS_MAGFILTER] == D3DTEXF_POINT ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    sampler->minFilter = ts[D3DTSS_MINFILTER] == D3DTEXF_POINT ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    DWORD mip = ts[D3DTSS_MIPFILTER];
    sampler->mipFilter = mip == D3DTEXF_NONE ? D3DTEXF_NONE : (mip == D3DTEXF_POINT ? D3DTEXF_POINT : D3DTEXF_LINEAR);
    // Filters other than POINT (anisotropic, cubic) fall back to LINEAR above; NONE as a
    // min or mag filter is not valid and reads as POINT.
    if (ts[D3DTSS_MAGFILTER] == D3DTEXF_NONE) {
        sampler->magFilter = D3DTEXF_POINT;
    }
    if (ts[D3DTSS_MINFILTER] == D3DTEXF_NONE) {
        sampler->minFilter = D3DTEXF_POINT;
    }
    float bias;
    // The bias is held as raw float bits in a DWORD state; memcpy reinterprets them, and a NaN or
    // infinite value becomes zero.
    std::memcpy(&bias, &ts[D3DTSS_MIPMAPLODBIAS], sizeof bias);
    sampler->lodBias = std::isfinite(bias) ? bias : 0.0f;
    if (usable) {
        UINT levels = view.levelCount > kMaxMipLevels ? kMaxMipLevels : view.levelCount;
        // MAXMIPLEVEL is capped to the last available level: with 3 levels, a state of 5 gives
        // level 2.
        sampler->firstLevel = ts[D3DTSS_MAXMIPLEVEL] < levels ? ts[D3DTSS_MAXMIPLEVEL] : levels - 1;
        bool mipmapped = sampler->mipFilter != D3DTEXF_NONE && levels > 1;
        // The footprint matters when more than one level can be picked, or when min and mag
        // filters differ, since only lod tells magnification from minification.
        sampler->needsLod = mipmapped || sampler->magFilter != sampler->minFilter;
    }
}

uint32_t ReadTexel(const TextureLevelView& level, int x, int y)
{
    // Rows are pitch bytes apart, so padding between rows is stepped over; the offset is formed in
    // ptrdiff_t.
    const uint8_t* row = static_cast<const uint8_t*>(level.bits) + static_cast<ptrdiff_t>(y) * level.pitch;
    switch (level.format) {
    case D3DFMT_A8R8G8B8: {
        uint32_t v;
        std::memcpy(&v, row + x * 4, sizeof v);
        return v;
    }
    case D3DFMT_X8R8G8B8: {
        uint32_t v;
        std::memcpy(&v, row + x * 4, sizeof v);
        return v | 0xFF000000u;
    }
    case D3DFMT_R5G6B5: {
        uint32_t p = Read16(row + x * 2);
        return 0xFF000000u | (Expand5(p >> 11) << 16) | (Expand6((p >> 5) & 63) << 8) | Expand5(p & 31);
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        uint32_t p = Read16(row + x * 2);
        // X1R5G5B5 always reads opaque; A1R5G5B5 reads alpha 255 or 0 from its top bit.
        uint32_t a = (level.format == D3DFMT_X1R5G5B5 || (p & 0x8000)) ? 0xFF000000u : 0;
        return a | (Expand5((p >> 10) & 31) << 16) | (Expand5((p >> 5) & 31) << 8) | Expand5(p & 31);
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        uint32_t p = Read16(row + x * 2);
        // Multiplying by 17 spreads 0..15 evenly over 0..255: 15 * 17 = 255, and 8 * 17 = 136.
        uint32_t a = level.format == D3DFMT_X4R4G4B4 ? 255 : ((p >> 12) & 15) * 17;
        return (a << 24) | (((p >> 8) & 15) * 17 << 16) | (((p >> 4) & 15) * 17 << 8) | ((p & 15) * 17);
    }
    case D3DFMT_A8: {
        // A8 carries only alpha, so colour reads as black.
        return static_cast<uint32_t>(row[x]) << 24;
    }
    case D3DFMT_L8: {
        uint32_t l = row[x];
        return 0xFF000000u | (l << 16) | (l << 8) | l;
    }
    default:
        // Formats not listed read as opaque white.
        return 0xFFFFFFFFu;
    }
}

namespace {

uint32_t PointFixed(const Sampler& s, const TextureLevelView& level, int32_t fx, int32_t fy)
{
    // The shift floors, so fx = -128 (half a texel left of zero) gives texel -1, which the
    // addressing mode then maps.
    return Fetch(s, level, fx >> 8, fy >> 8);
}

// Texel centres lie half a texel in, so the lower-left neighbour is at position - 0.5.
uint32_t LinearFixed(const Sampler& s, const TextureLevelView& level, int32_t fx, int32_t fy)
{
    // Moving back half a texel puts the first of the four texels at x0: fx = 384 (1.5 texels)
    // becomes 256, giving x0 = 1 and weight 0, so texel 1 alone.
    fx -= 128;
    fy -= 128;
    int32_t x0 = fx >> 8;
    int32_t y0 = fy >> 8;
    uint32_t wx = static_cast<uint32_t>(fx & 255);
    uint32_t wy = static_cast<uint32_t>(fy & 255);
    uint32_t c00 = Fetch(s, level, x0, y0);
    uint32_t c10 = Fetch(s, level, x0 + 1, y0);
    uint32_t c01 = Fetch(s, level, x0, y0 + 1);
    uint32_t c11 = Fetch(s, level, x0 + 1, y0 + 1);
    return BilerpPacked(c00, c10, c01, c11, wx, wy);
}

}  // namespace

uint32_t SampleLevelPoint(const Sampler& s, const TextureLevelView& level, float u, float v)
{
    // u and v are scaled by the level's size first: u = 0.5 on a 64-texel level is texel 32.0, or
    // 8192 in fixed point.
    return PointFixed(s, level, ToFixed8(u * static_cast<float>(level.width)),
                      ToFixed8(v * static_cast<float>(level.height)));
}

uint32_t SampleLevelLinear(const Sampler& s, const TextureLevelView& level, float u, float v)
{
    return LinearFixed(s, level, ToFixed8(u * static_cast<float>(level.width)),
                       ToFixed8(v * static_cast<float>(level.height)));
}

uint32_t SampleFixed(const Sampler& s, int32_t fx, int32_t fy)
{
    if (!s.texture) {
        return 0xFFFFFFFFu;
    }
    const TextureLevelView& level = s.texture->levels[s.firstLevel];
    // Uses only the first level and the magnification filter, so the result is right only for
    // samplers whose needsLod is false.
    return s.magFilter == D3DTEXF_POINT ? PointFixed(s, level, fx, fy) : LinearFixed(s, level, fx, fy);
}

uint32_t SampleTexture(const Sampler& s, float u, float v, float lod)
{
    if (!s.texture) {
        return 0xFFFFFFFFu;
    }
    const TextureView& t = *s.texture;
    int32_t last = static_cast<int32_t>((t.levelCount > kMaxMipLevels ? kMaxMipLevels : t.levelCount) - 1);
    int32_t first = static_cast<int32_t>(s.firstLevel);
    if (!s.needsLod) {
        const TextureLevelView& level = t.levels[first];
        return s.magFilter == D3DTEXF_POINT ? SampleLevelPoint(s, level, u, v) : SampleLevelLinear(s, level, u, v);
    }
    lod += s.lodBias;
    // Written as !(lod > 0) so that a NaN lod also takes the magnified branch.
    if (!(lod > 0.0f)) {  // magnified (or no footprint)
        const TextureLevelView& level = t.levels[first];
        return s.magFilter == D3DTEXF_POINT ? SampleLevelPoint(s, level, u, v) : SampleLevelLinear(s, level, u, v);
    }
    auto sampleMin = [&](int32_t index) {
        const TextureLevelView& level = t.levels[index];
        // Smaller levels may lack memory; those read opaque white instead of being read.
        if (!level.bits || level.width == 0 || level.height == 0) {
            return 0xFFFFFFFFu;
        }
        return s.minFilter == D3DTEXF_POINT ? SampleLevelPoint(s, level, u, v) : SampleLevelLinear(s, level, u, v);
    };
    if (s.mipFilter == D3DTEXF_NONE || last == 0) {
        return sampleMin(first);
    }
    // Capping at 64 keeps the float-to-int conversions below in range for a huge lod.
    if (lod > 64.0f) {
        lod = 64.0f;
    }
    if (s.mipFilter == D3DTEXF_POINT) {
        // Point mip filtering rounds to the nearest level: lod 1.4 gives first + 1 and lod 1.6
        // gives first + 2, each clamped to the last level.
        int32_t index = Clamp(first + static_cast<int32_t>(std::floor(lod + 0.5f)), first, last);
        return sampleMin(index);
    }
    int32_t base = static_cast<int32_t>(std::floor(lod));
    // The fraction becomes an 8-bit weight toward the next smaller level: lod 2.25 gives base 2
    // and frac 64, so levels first + 2 and first + 3 blend 192:64.
    uint32_t frac = static_cast<uint32_t>((lod - static_cast<float>(base)) * 256.0f);
    int32_t i0 = Clamp(first + base, first, last);
    int32_t i1 = Clamp(first + base + 1, first, last);
    // When both indices clamp to the same level, or the weight is zero, one sample gives the
    // answer.
    if (i0 == i1 || frac == 0) {
        return sampleMin(i0);
    }
    // A fraction that rounds up to 256 is held at 255, keeping the weight within LerpPacked's 8
    // bits.
    return LerpPacked(sampleMin(i0), sampleMin(i1), frac > 255 ? 255 : frac);
}

}  // namespace raster
