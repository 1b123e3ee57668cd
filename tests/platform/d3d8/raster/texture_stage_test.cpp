// Texture stage operations, arguments and modifiers, each against its documented formula.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/d3d8/raster/pipeline.h"
#include "tests/support/raster_fixture.h"

using raster_test::Target;

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba FromArgb(uint32_t c)
{
    // Unpacks an A8R8G8B8 word into 0..1 floats, so kTexel gives r = 200/255 ≈ 0.784 and a =
    // 128/255 ≈ 0.502.
    return Rgba{((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

int ToByte(float v)
{
    // Clamps the expected value to the byte range, so a SUBTRACT blue of 40 − 200 expects 0, and
    // an ADD red of 200 + 100 expects 255.
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    // lround rounds halves away from zero, so 0.5 × 255 = 127.5 becomes 128.
    return static_cast<int>(std::lround(v * 255.0f));
}

const uint32_t kDiffuse = 0xC86432C8;  // a 200, r 100, g 50, b 200
const uint32_t kTexel = 0x80C86428;    // a 128, r 200, g 100, b 40
const uint32_t kFactor = 0x400A141E;   // a 64, r 10, g 20, b 30

// Draws one 4x4 quad with stage 0 set to (op, ARG1 = TEXTURE, ARG2 = DIFFUSE, ARG0 = TFACTOR)
// for both colour and alpha, and returns a pixel.
uint32_t RunStage(DWORD op, DWORD arg1 = D3DTA_TEXTURE, DWORD arg2 = D3DTA_DIFFUSE, DWORD arg0 = D3DTA_TFACTOR,
                  DWORD alphaOp = 0)
{
    Target t(4, 4, D3DFMT_A8R8G8B8);
    // The texture is 1x1, so every pixel of the quad samples this one texel, whatever its texture
    // coordinates are.
    static const uint32_t texel = kTexel;
    t.BindTexture(0, &texel, 1, 1, 4, D3DFMT_A8R8G8B8);
    DWORD* ts = t.state.stageStates[0];
    ts[D3DTSS_COLOROP] = op;
    ts[D3DTSS_COLORARG1] = arg1;
    ts[D3DTSS_COLORARG2] = arg2;
    ts[D3DTSS_COLORARG0] = arg0;
    // A zero alphaOp means that alpha uses the colour op. No D3DTOP value is zero, so the caller
    // can still pick any real op.
    ts[D3DTSS_ALPHAOP] = alphaOp ? alphaOp : op;
    ts[D3DTSS_ALPHAARG1] = arg1;
    ts[D3DTSS_ALPHAARG2] = arg2;
    ts[D3DTSS_ALPHAARG0] = arg0;
    // D3DTA_TFACTOR arguments read this render state.
    t.state.renderStates[D3DRS_TEXTUREFACTOR] = kFactor;
    t.Quad(0, 0, 4, 4, kDiffuse);
    // Pixel (1,1) lies inside the 4x4 quad, away from its edges.
    return t.Pixel(1, 1);
}

using ChannelFormula = std::function<float(float a0, float a1, float a2, float channelOrAlpha)>;

TEST(TextureStage, EveryPerChannelOperationMatchesItsFormula)
{
    // Each formula gets arg0 = factor, arg1 = texel and arg2 = diffuse, channel by channel. Alpha
    // uses the same formula because RunStage sets the alpha op to the colour op.
    Rgba d = FromArgb(kDiffuse), tx = FromArgb(kTexel), f = FromArgb(kFactor);
    struct Case {
        DWORD op;
        const char* name;
        std::function<float(float a0, float a1, float a2)> formula;
    };
    const Case cases[] = {
        {D3DTOP_SELECTARG1, "SELECTARG1",
         [](float, float a1, float) {
             return a1;
         }},
        {D3DTOP_SELECTARG2, "SELECTARG2",
         [](float, float, float a2) {
             return a2;
         }},
        {D3DTOP_MODULATE, "MODULATE",
         [](float, float a1, float a2) {
             return a1 * a2;
         }},
        {D3DTOP_MODULATE2X, "MODULATE2X",
         [](float, float a1, float a2) {
             return 2 * a1 * a2;
         }},
        {D3DTOP_MODULATE4X, "MODULATE4X",
         [](float, float a1, float a2) {
             return 4 * a1 * a2;
         }},
        {D3DTOP_ADD, "ADD",
         [](float, float a1, float a2) {
             return a1 + a2;
         }},
        {D3DTOP_ADDSIGNED, "ADDSIGNED",
         [](float, float a1, float a2) {
             // For red, 200/255 + 100/255 − 0.5 gives 172.5 bytes, which lround makes 173. A
             // pipeline that takes 0.5 as 128 gives 172, so this case needs the tolerance.
             return a1 + a2 - 0.5f;
         }},
        {D3DTOP_ADDSIGNED2X, "ADDSIGNED2X",
         [](float, float a1, float a2) {
             // The doubled red of 345 saturates to 255. Blue (40 + 200 − 127.5) × 2 = 225 stays in
             // range.
             return 2 * (a1 + a2 - 0.5f);
         }},
        {D3DTOP_SUBTRACT, "SUBTRACT",
         [](float, float a1, float a2) {
             return a1 - a2;
         }},
        {D3DTOP_ADDSMOOTH, "ADDSMOOTH",
         [](float, float a1, float a2) {
             return a1 + a2 - a1 * a2;
         }},
        {D3DTOP_MULTIPLYADD, "MULTIPLYADD",
         [](float a0, float a1, float a2) {
             return a0 + a1 * a2;
         }},
        {D3DTOP_LERP, "LERP",
         [](float a0, float a1, float a2) {
             // Factor alpha and channels weight the texel; their complement weights the diffuse.
             return a0 * a1 + (1 - a0) * a2;
         }},
    };
    for (const Case& c : cases) {
        uint32_t p = RunStage(c.op);
        // For MODULATE, red is 0.784 × 0.392 ≈ 0.307, which makes the expected byte 78.
        int r = ToByte(c.formula(f.r, tx.r, d.r));
        int g = ToByte(c.formula(f.g, tx.g, d.g));
        int b = ToByte(c.formula(f.b, tx.b, d.b));
        int a = ToByte(c.formula(f.a, tx.a, d.a));
        // The cast keeps an alpha of 128 or more from shifting into the sign bit of an int.
        uint32_t expected = (static_cast<uint32_t>(a) << 24) | (r << 16) | (g << 8) | b;
        // 0.5 is 128 in the signed adds, one step from 127.5: a tolerance of 1 (2 when doubled).
        int tolerance = c.op == D3DTOP_ADDSIGNED2X ? 2 : 1;
        EXPECT_TRUE(raster_test::Near(p, expected, tolerance))
            << c.name << ": got " << std::hex << p << " expected " << expected;
    }
}

TEST(TextureStage, BlendOperationsWeightByTheirAlpha)
{
    Rgba d = FromArgb(kDiffuse), tx = FromArgb(kTexel), f = FromArgb(kFactor);
    struct Case {
        DWORD op;
        const char* name;
        float alpha;
        bool premultiplied;
    };
    // The alpha op is fixed to SELECTARG2 below, so the pixel alpha is always the diffuse 200.
    // Only the colour depends on the blend weight.
    const Case cases[] = {
        {D3DTOP_BLENDDIFFUSEALPHA, "BLENDDIFFUSEALPHA", d.a, false},
        {D3DTOP_BLENDTEXTUREALPHA, "BLENDTEXTUREALPHA", tx.a, false},
        {D3DTOP_BLENDFACTORALPHA, "BLENDFACTORALPHA", f.a, false},
        {D3DTOP_BLENDCURRENTALPHA, "BLENDCURRENTALPHA", d.a, false},  // stage 0: current = diffuse
        {D3DTOP_BLENDTEXTUREALPHAPM, "BLENDTEXTUREALPHAPM", tx.a, true},
    };
    for (const Case& c : cases) {
        uint32_t p = RunStage(c.op, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR, D3DTOP_SELECTARG2);
        auto mix = [&](float a1, float a2) {
            // With BLENDTEXTUREALPHA, red is 0.784 × 0.502 + 0.392 × 0.498 ≈ 0.589, which expects
            // 150. The premultiplied form adds the texel unweighted.
            return c.premultiplied ? a1 + a2 * (1 - c.alpha) : a1 * c.alpha + a2 * (1 - c.alpha);
        };
        uint32_t expected =
            (200u << 24) | (ToByte(mix(tx.r, d.r)) << 16) | (ToByte(mix(tx.g, d.g)) << 8) | ToByte(mix(tx.b, d.b));
        EXPECT_TRUE(raster_test::Near(p, expected, 1))
            << c.name << ": got " << std::hex << p << " expected " << expected;
    }
}

TEST(TextureStage, ColourAndAlphaMixingOperations)
{
    Rgba d = FromArgb(kDiffuse), tx = FromArgb(kTexel);
    struct Case {
        DWORD op;
        const char* name;
        // c1 is the texel colour, a1 the texel alpha and c2 the diffuse colour. The pixel alpha is
        // again fixed to the diffuse 200.
        std::function<float(float c1, float a1, float c2)> formula;
    };
    const Case cases[] = {
        {D3DTOP_MODULATEALPHA_ADDCOLOR, "MODULATEALPHA_ADDCOLOR",
         [](float c1, float a1, float c2) {
             // For red, 0.784 + 0.502 × 0.392 ≈ 0.981, which expects 250.
             return c1 + a1 * c2;
         }},
        {D3DTOP_MODULATECOLOR_ADDALPHA, "MODULATECOLOR_ADDALPHA",
         [](float c1, float a1, float c2) {
             return c1 * c2 + a1;
         }},
        {D3DTOP_MODULATEINVALPHA_ADDCOLOR, "MODULATEINVALPHA_ADDCOLOR",
         [](float c1, float a1, float c2) {
             return (1 - a1) * c2 + c1;
         }},
        {D3DTOP_MODULATEINVCOLOR_ADDALPHA, "MODULATEINVCOLOR_ADDALPHA",
         [](float c1, float a1, float c2) {
             return (1 - c1) * c2 + a1;
         }},
    };
    for (const Case& c : cases) {
        uint32_t p = RunStage(c.op, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR, D3DTOP_SELECTARG2);
        uint32_t expected = (200u << 24) | (ToByte(c.formula(tx.r, tx.a, d.r)) << 16) |
                            (ToByte(c.formula(tx.g, tx.a, d.g)) << 8) | ToByte(c.formula(tx.b, tx.a, d.b));
        EXPECT_TRUE(raster_test::Near(p, expected, 1))
            << c.name << ": got " << std::hex << p << " expected " << expected;
    }
}

TEST(TextureStage, DotProduct3ReplicatesIntoEveryChannel)
{
    Rgba d = FromArgb(kDiffuse), tx = FromArgb(kTexel);
    // Each argument is first biased from 0..1 into −1..1. With these colours the terms are about
    // −0.123, +0.131 and −0.390, so the sum ≈ −0.382 and ToByte clamps it to 0.
    float dot = (2 * tx.r - 1) * (2 * d.r - 1) + (2 * tx.g - 1) * (2 * d.g - 1) + (2 * tx.b - 1) * (2 * d.b - 1);
    int v = ToByte(dot);
    uint32_t p = RunStage(D3DTOP_DOTPRODUCT3);
    // The dot product goes into alpha as well as the three colour channels.
    uint32_t expected = (static_cast<uint32_t>(v) << 24) | (v << 16) | (v << 8) | v;
    EXPECT_TRUE(raster_test::Near(p, expected, 1)) << std::hex << p << " " << expected;
}

TEST(TextureStage, ArgumentModifiers)
{
    // COMPLEMENT inverts, ALPHAREPLICATE copies alpha to the colour channels, both together
    // give the inverted alpha.
    EXPECT_EQ(RunStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT) & 0xFFFFFF, 0x379BD7u);
    // Replicating the texel alpha of 128 gives 0x80 in each colour channel.
    EXPECT_EQ(RunStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE) & 0xFFFFFF, 0x808080u);
    // Complementing the replicated 0x80 gives 255 − 128 = 0x7F.
    EXPECT_EQ(RunStage(D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT) & 0xFFFFFF,
              0x7F7F7Fu);
    // Colour and alpha both select the factor, so all 32 bits match kFactor exactly.
    EXPECT_EQ(RunStage(D3DTOP_SELECTARG1, D3DTA_TFACTOR), kFactor);
    EXPECT_EQ(RunStage(D3DTOP_SELECTARG1, D3DTA_DIFFUSE), kDiffuse);
    EXPECT_EQ(RunStage(D3DTOP_SELECTARG1, D3DTA_CURRENT), kDiffuse);  // stage 0: current is diffuse
    // Pre-transformed vertices without a specular colour read it as white.
    EXPECT_EQ(RunStage(D3DTOP_SELECTARG1, D3DTA_SPECULAR), 0xFFFFFFFFu);
}

TEST(TextureStage, DisabledAlphaOpPassesTheCurrentAlpha)
{
    // The colour-only material: COLOROP MODULATE, ALPHAOP DISABLE keeps the diffuse alpha.
    uint32_t p = RunStage(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR, D3DTOP_DISABLE);
    // The top byte is the diffuse alpha of 200. The texel alpha of 128 never enters the result.
    EXPECT_EQ(p >> 24, 200u);
    // Stage 0 disabled: the diffuse colour and alpha, untextured.
    EXPECT_EQ(RunStage(D3DTOP_DISABLE), kDiffuse);
}

TEST(TextureStage, StagesChainThroughCurrentAndTemp)
{
    Target t(4, 4, D3DFMT_A8R8G8B8);
    // A texel of 0x80 is about 0.5, so modulating the white diffuse halves it to 0x80 in every
    // channel.
    static const uint32_t texel0 = 0xFF808080, texel1 = 0xFF4080C0;
    t.BindTexture(0, &texel0, 1, 1, 4, D3DFMT_A8R8G8B8);
    t.BindTexture(1, &texel1, 1, 1, 4, D3DFMT_A8R8G8B8);
    DWORD* s0 = t.state.stageStates[0];
    DWORD* s1 = t.state.stageStates[1];
    DWORD* s2 = t.state.stageStates[2];
    s0[D3DTSS_COLOROP] = D3DTOP_MODULATE;  // diffuse * texture0 = half of diffuse
    s0[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    s0[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    s1[D3DTSS_COLOROP] = D3DTOP_SELECTARG1;  // texture1 into TEMP, current unchanged
    s1[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    s1[D3DTSS_RESULTARG] = D3DTA_TEMP;
    s2[D3DTSS_COLOROP] = D3DTOP_ADD;  // current + temp
    s2[D3DTSS_COLORARG1] = D3DTA_CURRENT;
    s2[D3DTSS_COLORARG2] = D3DTA_TEMP;
    t.Quad(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(t.Pixel(1, 1) & 0xFFFFFF, 0xC0FFFFu);  // 0x80 + 0x40, 0x80 + 0x80, 0x80 + 0xC0 (saturated)
    // A disabled stage ends the chain even when later ones are set.
    s1[D3DTSS_COLOROP] = D3DTOP_DISABLE;
    t.Quad(0, 0, 4, 4, 0xFFFFFFFF);
    // With stage 1 disabled, stage 2's addition of TEMP never runs, so only stage 0's 0x808080
    // remains.
    EXPECT_EQ(t.Pixel(1, 1) & 0xFFFFFF, 0x808080u);
}

TEST(TextureStage, UnboundTextureReadsWhite)
{
    // No texture is bound to stage 0 here.
    Target t(4, 4);
    t.state.stageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    t.state.stageStates[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t.state.stageStates[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
    t.Quad(0, 0, 4, 4, 0xFF336699);
    // A white texture leaves MODULATE with the diffuse value unchanged.
    EXPECT_EQ(t.Pixel(2, 2), 0xFF336699u);
}

TEST(TextureStage, TexCoordIndexPicksTheCoordinateSet)
{
    // Two sets: set 0 points at the left texel, set 1 at the right one.
    Target t(4, 4);
    static const uint32_t texels[2] = {0xFFFF0000, 0xFF0000FF};
    // The texture is 2x1 with an 8-byte pitch: red on the left, blue on the right.
    t.BindTexture(0, texels, 2, 1, 8, D3DFMT_A8R8G8B8);
    struct V {
        float x, y, z, rhw;
        DWORD diffuse;
        float u0, v0, u1, v1;
    };
    // Both triangles cover the 4x4 target. Every vertex carries the same coordinates, so the whole
    // surface samples one texel. Set 0 at u = 0.25 hits the centre of the left texel, and set 1 at
    // u = 0.75 the centre of the right one.
    V q[6] = {
        {0, 0, 0.5f, 1, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f}, {4, 0, 0.5f, 1, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f},
        {4, 4, 0.5f, 1, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f}, {0, 0, 0.5f, 1, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f},
        {4, 4, 0.5f, 1, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f}, {0, 4, 0.5f, 1, 0xFFFFFFFF, 0.25f, 0.5f, 0.75f, 0.5f}};
    DWORD* s0 = t.state.stageStates[0];
    s0[D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    s0[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    // TEX2 declares two coordinate sets, which matches u0/v0 and u1/v1 in V.
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;
    // Index 0 reads u0 = 0.25, which is the red texel.
    s0[D3DTSS_TEXCOORDINDEX] = 0;
    t.Draw(D3DPT_TRIANGLELIST, 2, fvf, q, sizeof(V), 6);
    EXPECT_EQ(t.Pixel(1, 1), 0xFFFF0000u);
    // Index 1 reads u1 = 0.75, which is the blue texel.
    s0[D3DTSS_TEXCOORDINDEX] = 1;
    t.Draw(D3DPT_TRIANGLELIST, 2, fvf, q, sizeof(V), 6);
    EXPECT_EQ(t.Pixel(1, 1), 0xFF0000FFu);
}

}  // namespace
