// The specialised span routines must give exactly the pixels of the general one. Turning
// on SPECULARENABLE with vertices that carry no specular colour adds nothing but sends the
// draw down the general routine, so the two draws are compared pixel for pixel.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d8/raster/pipeline.h"
#include "tests/support/raster_fixture.h"

using raster_test::ScreenVertex;
using raster_test::Target;

namespace {

TEST(SpanEquivalence, FastRoutinesMatchTheGeneralOne)
{
    // Multiplying the index by an odd constant (wrapping modulo 2^32) gives a 16x8 texture whose
    // alpha and colour bytes vary widely, so the alpha test and blends see many different inputs.
    std::vector<uint32_t> texels(16 * 8);
    for (size_t i = 0; i < texels.size(); ++i) {
        texels[i] = static_cast<uint32_t>(i * 0x9E3779B9u);
    }
    // The first entry leaves blending off, the second is source-alpha blending and the third is
    // additive.
    struct Blend {
        BOOL enable;
        DWORD src, dest;
    };
    const Blend blends[] = {{FALSE, D3DBLEND_ONE, D3DBLEND_ZERO},
                            {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                            {TRUE, D3DBLEND_ONE, D3DBLEND_ONE}};
    // A filter of 0 skips the whole stage setup below, so that combination draws untextured.
    const DWORD textures[] = {0, D3DTEXF_POINT, D3DTEXF_LINEAR};
    const DWORD alphaOps[] = {D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DTOP_DISABLE};
    for (const Blend& blend : blends) {
        // Every combination of three blends, three texture modes, three alpha ops, two vertex
        // depth layouts and two target formats is drawn twice, 108 combinations in all, and the
        // two results must match pixel for pixel.
        for (DWORD filter : textures) {
            for (DWORD alphaOp : alphaOps) {
                for (int perspective = 0; perspective < 2; ++perspective) {
                    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
                        // Index 0 holds the draw with SPECULARENABLE off, which may take a
                        // specialised routine; index 1 holds the draw forced down the general
                        // routine.
                        uint32_t result[2][24 * 20];
                        for (int general = 0; general < 2; ++general) {
                            Target t(24, 20, format);
                            for (UINT y = 0; y < 20; ++y) {
                                for (UINT x = 0; x < 24; ++x) {
                                    // Alpha 0x80 with colour varying by position gives blends a
                                    // non-uniform destination; at x = 23, 23 * 0x0A0B0C =
                                    // 0xE6FE14, which still leaves the alpha byte at 0x80.
                                    t.Pixel(x, y) = 0x80000000u | (x * 0x0A0B0C) | (y << 3);
                                }
                            }
                            if (filter) {
                                t.BindTexture(0, texels.data(), 16, 8, 64, D3DFMT_A8R8G8B8);
                                DWORD* s0 = t.state.stageStates[0];
                                s0[D3DTSS_COLOROP] = D3DTOP_MODULATE;
                                s0[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
                                s0[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
                                s0[D3DTSS_ALPHAOP] = alphaOp;
                                s0[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
                                s0[D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
                                s0[D3DTSS_MAGFILTER] = s0[D3DTSS_MINFILTER] = filter;
                            }
                            t.state.renderStates[D3DRS_ALPHABLENDENABLE] = blend.enable;
                            t.state.renderStates[D3DRS_SRCBLEND] = blend.src;
                            t.state.renderStates[D3DRS_DESTBLEND] = blend.dest;
                            // With GREATER and reference 0x20, fragments whose alpha is 0x20 or
                            // less are discarded, so both outcomes of the alpha test are
                            // exercised.
                            t.state.renderStates[D3DRS_ALPHATESTENABLE] = TRUE;
                            t.state.renderStates[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
                            t.state.renderStates[D3DRS_ALPHAREF] = 0x20;
                            t.state.renderStates[D3DRS_SPECULARENABLE] = general;
                            // At 1.0 all three rhw values are equal; 0.3 on two vertices makes rhw
                            // vary across the triangle, so perspective interpolation is exercised.
                            float far = perspective ? 0.3f : 1.0f;
                            // The triangle covers most of the 24x20 target, the diffuse alphas
                            // 0xFF, 0x40 and 0xC0 straddle the alpha reference, and the texture
                            // coordinates run outside 0 to 1.
                            ScreenVertex v[3] = {{0.4f, 0.7f, 0.2f, 1.0f, 0xFF10E040, -0.3f, 0.1f},
                                                 {23.6f, 3.2f, 0.6f, far, 0x40FF2080, 2.7f, -0.4f},
                                                 {5.1f, 19.8f, 0.9f, far, 0xC08080FF, 0.2f, 3.3f}};
                            t.DrawScreen(D3DPT_TRIANGLELIST, 1, v, 3);
                            for (UINT y = 0; y < 20; ++y) {
                                for (UINT x = 0; x < 24; ++x) {
                                    result[general][y * 24 + x] = t.Pixel(x, y);
                                }
                            }
                        }
                        // ASSERT stops at the first differing pixel; the message gives the
                        // combination and the pixel, as x = i % 24 and y = i / 24.
                        for (int i = 0; i < 24 * 20; ++i) {
                            ASSERT_EQ(result[0][i], result[1][i])
                                << "blend " << blend.src << "/" << blend.dest << " filter " << filter << " alpha op "
                                << alphaOp << " perspective " << perspective << " format " << format << " pixel "
                                << i % 24 << "," << i / 24;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
