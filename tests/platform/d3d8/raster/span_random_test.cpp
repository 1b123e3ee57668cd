// The fast span routines against the general one over random states: depth and alpha
// functions, z-write, mixed depth contents, flat and shaded triangles, texture sizes, padded pitches, every texel format
// the fast paths read, WRAP and CLAMP addressing (CLAMP at any size), perspective and every
// blend the fast paths take. The seed is fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d8/raster/pipeline.h"
#include "tests/support/raster_fixture.h"

using raster_test::ScreenVertex;
using raster_test::Target;

namespace {

// With `far` set, textures are up to 16384 texels wide and coordinates reach millions of
// texels, past what the fixed-point span stepping takes, so spans are handed to the general
// routine part way; the pixels must still match.
void CompareRandomDraws(int draws, bool far)
{
    std::mt19937 rng(far ? 4321 : 1234);
    auto real = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    auto integer = [&](int a, int b) {
        return std::uniform_int_distribution<int>(a, b)(rng);
    };
    constexpr UINT kWidth = 37, kHeight = 23;
    const DWORD alphaOps[] = {D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DTOP_DISABLE, D3DTOP_SELECTARG2};
    const DWORD srcBlends[] = {D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE};
    const DWORD destBlends[] = {D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ZERO};
    int mismatches = 0;

    const D3DFORMAT texFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4};
    for (int draw = 0; draw < draws && mismatches == 0; ++draw) {
        const DWORD address = integer(0, 2) == 0 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
        const D3DFORMAT texFormat = texFormats[integer(0, 2)];
        const bool wide = far && integer(0, 1);
        // CLAMP takes any size; WRAP only powers of two on the fast routines.
        const bool anySize = address == D3DTADDRESS_CLAMP && integer(0, 1);
        const UINT texWidth = wide ? 1u << integer(11, 14) : (anySize ? integer(1, 300) : 1u << integer(0, 8));
        const UINT texHeight = wide ? 2u : (anySize ? integer(1, 300) : 1u << integer(0, 8));
        const INT texelBytes = texFormat == D3DFMT_A4R4G4B4 ? 2 : 4;
        const INT pitch = static_cast<INT>(texWidth) * texelBytes + texelBytes * integer(0, 3);
        std::vector<uint32_t> texels((static_cast<size_t>(pitch) * texHeight + 3) / 4);
        for (uint32_t& texel : texels) {
            texel = rng();
        }
        const D3DFORMAT targetFormat = integer(0, 1) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        const int filter = integer(0, 2);  // none, point, linear
        const DWORD alphaOp = alphaOps[integer(0, 3)];
        const int blend = integer(0, 4);
        const int alphaTest = integer(0, 1), alphaFunc = integer(1, 8), alphaRef = integer(0, 255);
        const int zEnable = integer(0, 3) != 0, zFunc = integer(1, 8), zWrite = integer(0, 1);
        const bool perspective = integer(0, 1);

        std::vector<uint32_t> startColour(kWidth * kHeight);
        std::vector<float> startDepth(kWidth * kHeight);
        for (uint32_t& c : startColour) {
            c = rng();
        }
        for (float& z : startDepth) {
            z = integer(0, 9) == 0 ? 0.5f : real(-0.2f, 1.2f);
        }
        // A third of the triangles are flat, one colour and one depth at every vertex, as the
        // game's sprites; some of those at a depth of -0, whose steps turn it to +0.
        const bool flat = integer(0, 2) == 0;
        const float flatZ = integer(0, 3) == 0 ? -0.0f : real(-0.3f, 1.3f);
        const DWORD flatColour = static_cast<DWORD>(rng());
        ScreenVertex v[3];
        const float uvSpan = far && integer(0, 1) ? real(1000.0f, 3.0e6f) : real(0.01f, 300.0f);
        for (ScreenVertex& p : v) {
            p = {real(-5, kWidth + 5),      real(-5, kHeight + 5),
                 real(-0.3f, 1.3f),         perspective ? real(0.05f, 2.0f) : 1.0f,
                 static_cast<DWORD>(rng()), real(-uvSpan, uvSpan),
                 real(-uvSpan, uvSpan)};
            if (flat) {
                p.z = flatZ;
                p.diffuse = flatColour;
            }
        }

        std::vector<uint32_t> colour[2];
        std::vector<float> depth[2];
        for (int general = 0; general < 2; ++general) {
            Target t(kWidth, kHeight, targetFormat);
            for (UINT i = 0; i < kWidth * kHeight; ++i) {
                t.Pixel(i % kWidth, i / kWidth) = startColour[i];
                t.Depth(i % kWidth, i / kWidth) = startDepth[i];
            }
            if (filter) {
                t.BindTexture(0, texels.data(), texWidth, texHeight, pitch, texFormat);
                DWORD* s0 = t.state.stageStates[0];
                s0[D3DTSS_COLOROP] = D3DTOP_MODULATE;
                s0[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
                s0[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
                s0[D3DTSS_ALPHAOP] = alphaOp;
                s0[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
                s0[D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
                s0[D3DTSS_MAGFILTER] = s0[D3DTSS_MINFILTER] = filter == 1 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
                s0[D3DTSS_ADDRESSU] = s0[D3DTSS_ADDRESSV] = address;
            }
            DWORD* rs = t.state.renderStates;
            rs[D3DRS_ALPHABLENDENABLE] = blend != 0;
            rs[D3DRS_SRCBLEND] = srcBlends[blend];
            rs[D3DRS_DESTBLEND] = destBlends[blend];
            rs[D3DRS_ALPHATESTENABLE] = alphaTest;
            rs[D3DRS_ALPHAFUNC] = alphaFunc;
            rs[D3DRS_ALPHAREF] = alphaRef;
            rs[D3DRS_ZENABLE] = zEnable;
            rs[D3DRS_ZFUNC] = zFunc;
            rs[D3DRS_ZWRITEENABLE] = zWrite;
            // A specular enable with no specular colour adds nothing but forces the general routine.
            rs[D3DRS_SPECULARENABLE] = general;
            t.DrawScreen(D3DPT_TRIANGLELIST, 1, v, 3);
            for (UINT i = 0; i < kWidth * kHeight; ++i) {
                colour[general].push_back(t.Pixel(i % kWidth, i / kWidth));
                depth[general].push_back(t.Depth(i % kWidth, i / kWidth));
            }
        }
        for (UINT i = 0; i < kWidth * kHeight && mismatches < 5; ++i) {
            if (colour[0][i] != colour[1][i] || std::memcmp(&depth[0][i], &depth[1][i], sizeof(float)) != 0) {
                ++mismatches;
                ADD_FAILURE() << "draw " << draw << " pixel " << i % kWidth << "," << i / kWidth << std::hex << " fast "
                              << colour[0][i] << " general " << colour[1][i] << std::dec << " filter " << filter
                              << " format " << texFormat << " address " << address << " blend " << blend
                              << " alpha test " << alphaTest << "/" << alphaFunc << "/" << alphaRef << " z " << zEnable
                              << "/" << zFunc << "/" << zWrite << " texture " << texWidth << "x" << texHeight;
            }
        }
    }
}

TEST(SpanEquivalence, FastRoutinesMatchTheGeneralOneOverRandomStates)
{
    CompareRandomDraws(1500, false);
}

TEST(SpanEquivalence, FastRoutinesMatchTheGeneralOneOnWideTexturesAndFarCoordinates)
{
    CompareRandomDraws(1500, true);
}

}  // namespace
