// After the stages: specular add, alpha test, depth test and write, blending, write mask.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3d8/raster/pipeline.h"
#include "tests/support/raster_fixture.h"

using raster_test::ScreenVertex;
using raster_test::Target;

namespace {

// Clamps to 0..1 and rounds to the nearest byte, matching how the expected colours are built. For
// example, 0.5 gives lround(127.5) = 128, and any sum above 1 gives 255.
int Byte(float v)
{
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<int>(std::lround(v * 255.0f));
}

// For every source/destination factor pair, the rendered pixel is compared with src * srcFactor +
// dest * destFactor, worked out per channel on the CPU.
TEST(OutputBlend, EveryFactorMatchesItsFormula)
{
    const uint32_t src = 0x9950A0F0;   // a 0x99
    const uint32_t dest = 0x6030C010;  // a 0x60 (A8R8G8B8 target keeps it)
    // Returns channel i as a value from 0 to 1, with i = 0 as the low byte; for src, channel 2 is
    // 0x50/255.
    auto ch = [](uint32_t c, int i) {
        return ((c >> (8 * i)) & 0xFF) / 255.0f;
    };  // 0 b, 1 g, 2 r, 3 a
    struct Factor {
        DWORD value;
        const char* name;
    };
    const Factor factors[] = {{D3DBLEND_ZERO, "ZERO"},
                              {D3DBLEND_ONE, "ONE"},
                              {D3DBLEND_SRCCOLOR, "SRCCOLOR"},
                              {D3DBLEND_INVSRCCOLOR, "INVSRCCOLOR"},
                              {D3DBLEND_SRCALPHA, "SRCALPHA"},
                              {D3DBLEND_INVSRCALPHA, "INVSRCALPHA"},
                              {D3DBLEND_DESTALPHA, "DESTALPHA"},
                              {D3DBLEND_INVDESTALPHA, "INVDESTALPHA"},
                              {D3DBLEND_DESTCOLOR, "DESTCOLOR"},
                              {D3DBLEND_INVDESTCOLOR, "INVDESTCOLOR"},
                              {D3DBLEND_SRCALPHASAT, "SRCALPHASAT"}};
    // The weight of a factor for channel i.
    auto weight = [&](DWORD f, int i) -> float {
        float sa = ch(src, 3), da = ch(dest, 3);
        switch (f) {
        case D3DBLEND_ZERO:
            return 0;
        case D3DBLEND_ONE:
            return 1;
        case D3DBLEND_SRCCOLOR:
            return ch(src, i);
        case D3DBLEND_INVSRCCOLOR:
            return 1 - ch(src, i);
        case D3DBLEND_SRCALPHA:
            return sa;
        case D3DBLEND_INVSRCALPHA:
            return 1 - sa;
        case D3DBLEND_DESTALPHA:
            return da;
        case D3DBLEND_INVDESTALPHA:
            return 1 - da;
        case D3DBLEND_DESTCOLOR:
            return ch(dest, i);
        case D3DBLEND_INVDESTCOLOR:
            return 1 - ch(dest, i);
        default:
            // SRCALPHASAT weights colour by min(srcAlpha, 1 - destAlpha) and alpha by 1. Here that
            // is min(0x99/255 = 0.6, 1 - 0x60/255 = 0.62) = 0.6.
            return i == 3 ? 1 : std::fmin(sa, 1 - da);  // SRCALPHASAT
        }
    };
    for (const Factor& s : factors) {
        for (const Factor& d : factors) {
            if (d.value == D3DBLEND_SRCALPHASAT) {
                continue;  // a source-only factor
            }
            // A new 4x4 target per pair means no result feeds into the next pair's destination.
            Target t(4, 4, D3DFMT_A8R8G8B8);
            t.Fill(dest);
            t.state.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
            t.state.renderStates[D3DRS_SRCBLEND] = s.value;
            t.state.renderStates[D3DRS_DESTBLEND] = d.value;
            t.Quad(0, 0, 4, 4, src);
            uint32_t expected = 0;
            // The sum is built per channel; for ONE/ONE, blue is 0xF0 + 0x10 = 0x100, which Byte
            // clamps to 0xFF.
            for (int i = 0; i < 4; ++i) {
                expected |=
                    static_cast<uint32_t>(Byte(ch(src, i) * weight(s.value, i) + ch(dest, i) * weight(d.value, i)))
                    << (8 * i);
            }
            // Uses Near with a tolerance of 1 rather than exact equality, so the pipeline may
            // round a channel one step differently from Byte.
            EXPECT_TRUE(raster_test::Near(t.Pixel(1, 1), expected, 1))
                << s.name << "/" << d.name << ": got " << std::hex << t.Pixel(1, 1) << " expected " << expected;
        }
    }
}

// BOTHSRCALPHA and BOTHINVSRCALPHA set both factors from the source alpha. The blend ops other
// than ADD change how the source and destination terms combine.
TEST(OutputBlend, BothSrcAlphaAndBlendOps)
{
    struct Case {
        DWORD src, dst, op;
        uint32_t expected;  // src 0x80FF0000 over dest 0xFF0000FF
    };
    // Worked through for the first case, with sa = 0x80/255 ≈ 0.502: red is 0xFF*0.502 = 0x80,
    // blue is 0xFF*0.498 = 0x7F, and alpha is 0x80*0.502 + 0xFF*0.498 = 191 = 0xBF. SUBTRACT
    // computes src - dest, clamped at 0, and REVSUBTRACT computes dest - src. MIN and MAX give
    // 0x80000000 and 0xFFFF00FF even with ZERO factors, so they take the plain per-channel minimum
    // and maximum.
    const Case cases[] = {
        {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0xBF80007F},  // dest factor overridden
        {D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0xC07F0080},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, 0x00FF0000},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0x7F0000FF},
        {D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MIN, 0x80000000},
        {D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MAX, 0xFFFF00FF},
    };
    for (const Case& c : cases) {
        Target t(4, 4, D3DFMT_A8R8G8B8);
        t.Fill(0xFF0000FF);
        t.state.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
        t.state.renderStates[D3DRS_SRCBLEND] = c.src;
        t.state.renderStates[D3DRS_DESTBLEND] = c.dst;
        t.state.renderStates[D3DRS_BLENDOP] = c.op;
        t.Quad(0, 0, 4, 4, 0x80FF0000);
        EXPECT_TRUE(raster_test::Near(t.Pixel(1, 1), c.expected, 1))
            << c.src << "/" << c.op << ": " << std::hex << t.Pixel(1, 1);
    }
}

// An X8R8G8B8 destination's alpha counts as 1, so the source factor INVDESTALPHA becomes 0 and
// DESTALPHA becomes 1, leaving the grey destination. Reading the stored 0 byte would give white
// instead; the alpha written is FF.
TEST(OutputBlend, XrgbTargetReadsDestinationAlphaAsOpaque)
{
    Target t(4, 4, D3DFMT_X8R8G8B8);
    t.Fill(0x00808080);  // alpha byte 0 in memory, but the format has no alpha
    t.state.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
    t.state.renderStates[D3DRS_SRCBLEND] = D3DBLEND_INVDESTALPHA;
    t.state.renderStates[D3DRS_DESTBLEND] = D3DBLEND_DESTALPHA;
    t.Quad(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(t.Pixel(1, 1), 0xFF808080u);
}

// Only red and alpha come from the quad (AA and BB); green and blue keep the filled 33 and 44.
TEST(OutputBlend, ColourWriteMask)
{
    Target t(4, 4, D3DFMT_A8R8G8B8);
    t.Fill(0x11223344);
    t.state.renderStates[D3DRS_COLORWRITEENABLE] = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA;
    t.Quad(0, 0, 4, 4, 0xAABBCCDD);
    EXPECT_EQ(t.Pixel(1, 1), 0xAABB3344u);
}

// Each comparison function with its result for a value below, equal to and above the
// reference; shared by the alpha test and the depth test.
struct CompareCase {
    DWORD func;
    bool below, equal, above;
};
// The below, equal and above flags answer "value FUNC reference"; for example, LESS passes only
// the value below.
const CompareCase kCompareCases[] = {
    {D3DCMP_NEVER, false, false, false},      {D3DCMP_LESS, true, false, false},
    {D3DCMP_EQUAL, false, true, false},       {D3DCMP_LESSEQUAL, true, true, false},
    {D3DCMP_GREATER, false, false, true},     {D3DCMP_NOTEQUAL, true, false, true},
    {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
};

TEST(OutputAlphaTest, EveryFunction)
{
    // Alpha 0x3F, 0x40, 0x41 against the reference 0x40.
    for (const CompareCase& c : kCompareCases) {
        // Three 4-pixel-wide quads sit side by side, one per alpha value, and are sampled at x =
        // 1, 5 and 9.
        Target t(12, 4);
        t.state.renderStates[D3DRS_ALPHATESTENABLE] = TRUE;
        t.state.renderStates[D3DRS_ALPHAFUNC] = c.func;
        t.state.renderStates[D3DRS_ALPHAREF] = 0x40;
        t.Quad(0, 0, 4, 4, 0x3FFFFFFF, 0.2f);
        t.Quad(4, 0, 8, 4, 0x40FFFFFF, 0.2f);
        t.Quad(8, 0, 12, 4, 0x41FFFFFF, 0.2f);
        EXPECT_EQ(t.Pixel(1, 1) != 0, c.below) << c.func;
        EXPECT_EQ(t.Pixel(5, 1) != 0, c.equal) << c.func;
        EXPECT_EQ(t.Pixel(9, 1) != 0, c.above) << c.func;
        // A pixel the alpha test rejects leaves the depth buffer alone.
        EXPECT_FLOAT_EQ(t.Depth(1, 1), c.below ? 0.2f : 1.0f) << c.func;
    }
}

TEST(OutputDepth, EveryFunctionAgainstAStoredDepth)
{
    // z 0.4, 0.5, 0.6 against a stored 0.5.
    for (const CompareCase& c : kCompareCases) {
        Target t(12, 4);
        t.Clear(D3DCLEAR_ZBUFFER, 0, 0.5f);
        t.state.renderStates[D3DRS_ZFUNC] = c.func;
        // Z writes are off, so each quad is tested against the 0.5 from the clear rather than an
        // earlier quad's depth, and the stored value stays 0.5.
        t.state.renderStates[D3DRS_ZWRITEENABLE] = FALSE;
        t.Quad(0, 0, 4, 4, 0xFFFFFFFF, 0.4f);
        t.Quad(4, 0, 8, 4, 0xFFFFFFFF, 0.5f);
        t.Quad(8, 0, 12, 4, 0xFFFFFFFF, 0.6f);
        EXPECT_EQ(t.Pixel(1, 1) != 0, c.below) << c.func;
        EXPECT_EQ(t.Pixel(5, 1) != 0, c.equal) << c.func;
        EXPECT_EQ(t.Pixel(9, 1) != 0, c.above) << c.func;
        EXPECT_FLOAT_EQ(t.Depth(1, 1), 0.5f);  // z-write off
    }
}

TEST(OutputDepth, ZWriteAndZEnable)
{
    Target t(4, 4);
    t.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
    // The first quad passes against the cleared 1.0 and writes 0.3.
    t.Quad(0, 0, 4, 4, 0xFF0000FF, 0.3f);
    EXPECT_FLOAT_EQ(t.Depth(2, 2), 0.3f);
    t.Quad(0, 0, 4, 4, 0xFFFF0000, 0.6f);  // behind: hidden under LESSEQUAL
    EXPECT_EQ(t.Pixel(2, 2), 0xFF0000FFu);
    t.state.renderStates[D3DRS_ZENABLE] = D3DZB_FALSE;  // no test and no write
    t.Quad(0, 0, 4, 4, 0xFFFF0000, 0.6f);
    EXPECT_EQ(t.Pixel(2, 2), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(t.Depth(2, 2), 0.3f);
    // Without a depth buffer the draw still works.
    t.state.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    ScreenVertex v[3] = {
        {0, 0, 0.9f, 1, 0xFF00FF00, 0, 0}, {4, 0, 0.9f, 1, 0xFF00FF00, 0, 0}, {0, 4, 0.9f, 1, 0xFF00FF00, 0, 0}};
    // This triangle covers (0,0) at z = 0.9. Against the stored 0.3 under LESSEQUAL it would be
    // hidden, so green there shows that the draw ran with no depth test.
    t.Draw(D3DPT_TRIANGLELIST, 1, raster_test::kScreenFvf, v, sizeof(ScreenVertex), 3, nullptr, 0, false);
    EXPECT_EQ(t.Pixel(0, 0), 0xFF00FF00u);
}

// With specular off, the diffuse colour is left alone. With it on, specular is added per colour
// channel: 0x40 plus 0x10, 0x20 and 0x30 gives 0x50, 0x60 and 0x70, while alpha stays the diffuse
// FF.
TEST(OutputSpecular, AddedWhenEnabled)
{
    struct V {
        float x, y, z, rhw;
        DWORD diffuse, specular;
    };
    V q[3] = {{0, 0, 0.5f, 1, 0xFF404040, 0xFF102030},
              {8, 0, 0.5f, 1, 0xFF404040, 0xFF102030},
              {0, 8, 0.5f, 1, 0xFF404040, 0xFF102030}};
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
    Target t(8, 8);
    t.Draw(D3DPT_TRIANGLELIST, 1, fvf, q, sizeof(V), 3);
    EXPECT_EQ(t.Pixel(1, 1), 0xFF404040u);
    t.state.renderStates[D3DRS_SPECULARENABLE] = TRUE;
    t.Draw(D3DPT_TRIANGLELIST, 1, fvf, q, sizeof(V), 3);
    EXPECT_EQ(t.Pixel(1, 1), 0xFF506070u);
}

TEST(OutputFog, PretransformedVerticesTakeFogFromSpecularAlpha)
{
    struct V {
        float x, y, z, rhw;
        DWORD diffuse, specular;
    };
    // Specular alpha 0x40: a fog factor of 64/255, so 25% colour and 75% fog.
    V q[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0x40000000},
              {8, 0, 0.5f, 1, 0xFFFFFFFF, 0x40000000},
              {0, 8, 0.5f, 1, 0xFFFFFFFF, 0x40000000}};
    Target t(8, 8);
    t.state.renderStates[D3DRS_FOGENABLE] = TRUE;
    t.state.renderStates[D3DRS_FOGCOLOR] = 0xFF000000;
    t.Draw(D3DPT_TRIANGLELIST, 1, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, q, sizeof(V), 3);
    // Each colour channel is 0xFF * 64/255 plus black * 191/255, which is 0x40; alpha keeps the
    // diffuse FF.
    EXPECT_EQ(t.Pixel(1, 1), 0xFF404040u);
}

}  // namespace
