// The vertex pipeline through whole draws: projection and clipping, lighting and fog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/d3d8/raster/pipeline.h"
#include "tests/support/raster_fixture.h"

using raster_test::LitVertex;
using raster_test::Target;

namespace {

// Identity world and view, a 90 degree left-handed projection with near 1 and far 100.
void UsePerspective(Target& t)
{
    D3DMATRIX& p = t.state.projection;
    std::memset(&p, 0, sizeof p);
    const float n = 1.0f, f = 100.0f;
    p._11 = 1.0f;
    p._22 = 1.0f;
    p._33 = f / (f - n);
    p._34 = 1.0f;
    p._43 = -n * f / (f - n);
}

LitVertex At(float x, float y, float z, DWORD colour = 0xFFFFFFFF)
{
    return LitVertex{x, y, z, 0.0f, 0.0f, -1.0f, colour, 0, 0, 0, 0, 0};
}

// Light 0: a white directional light shining along the view, onto triangles facing the eye.
void UseDirectionalLight(Target& t, D3DCOLORVALUE diffuse, D3DCOLORVALUE specular)
{
    t.state.renderStates[D3DRS_LIGHTING] = TRUE;
    D3DLIGHT8& l = t.state.lights[0];
    l = D3DLIGHT8{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = diffuse;
    l.Specular = specular;
    l.Direction = D3DVECTOR{0, 0, 1};
    t.state.lightEnabled[0] = TRUE;
}

uint32_t Centre(Target& t)
{
    return t.Pixel(static_cast<int>(t.Width() / 2), static_cast<int>(t.Height() / 2));
}

HRESULT DrawLit(Target& t, const LitVertex* v, UINT triangles)
{
    return t.Draw(D3DPT_TRIANGLELIST, triangles, raster_test::kLitFvf, v, sizeof(LitVertex), triangles * 3);
}

TEST(VertexPipeline, ProjectsThroughWorldViewAndProjection)
{
    Target t(32, 32);
    UsePerspective(t);
    // A triangle at depth 10 spanning x, y in -5..5 covers the middle half of the screen.
    LitVertex v[6] = {At(-5, -5, 10), At(-5, 5, 10), At(5, 5, 10), At(-5, -5, 10), At(5, 5, 10), At(5, -5, 10)};
    ASSERT_EQ(DrawLit(t, v, 2), D3D_OK);
    EXPECT_EQ(t.Pixel(8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(t.Pixel(23, 23), 0xFFFFFFFFu);
    EXPECT_EQ(t.Pixel(7, 16), 0u);
    EXPECT_EQ(t.Pixel(24, 16), 0u);
    // Screen z: far * (d - near) / (d * (far - near)) at d = 10.
    EXPECT_NEAR(t.Depth(16, 16), 100.0f * 9.0f / (10.0f * 99.0f), 1e-5f);
    // The world matrix moves it: translated by +5 in x, the left quarter is now empty.
    t.Fill(0);
    t.state.world._41 = 5.0f;
    t.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
    DrawLit(t, v, 2);
    EXPECT_EQ(t.Pixel(12, 16), 0u);
    EXPECT_EQ(t.Pixel(28, 16), 0xFFFFFFFFu);
}

TEST(VertexPipeline, GeometryCrossingTheNearPlaneIsClipped)
{
    // A floor at y = -1 from behind the eye to far ahead: it covers the lower half of the
    // screen below the horizon and nothing above; half of it lies behind the eye.
    Target t(32, 32);
    UsePerspective(t);
    LitVertex v[6] = {At(-50, -1, -50), At(-50, -1, 50), At(50, -1, 50),
                      At(-50, -1, -50), At(50, -1, 50),  At(50, -1, -50)};
    ASSERT_EQ(DrawLit(t, v, 2), D3D_OK);
    for (int x = 0; x < 32; ++x) {
        EXPECT_EQ(t.Pixel(x, 31), 0xFFFFFFFFu) << x;  // just in front of the eye
        EXPECT_EQ(t.Pixel(x, 18), 0xFFFFFFFFu) << x;
        EXPECT_EQ(t.Pixel(x, 14), 0u) << x;  // above the horizon
        EXPECT_EQ(t.Pixel(x, 0), 0u) << x;
    }
    // A triangle wholly behind the eye draws nothing.
    Target u(32, 32);
    UsePerspective(u);
    LitVertex back[3] = {At(-5, -5, -10), At(0, 5, -10), At(5, -5, -10)};
    DrawLit(u, back, 1);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(u.Pixel(x, y), 0u);
        }
    }
}

TEST(VertexPipeline, FogAtKnownDistances)
{
    struct Case {
        DWORD mode;
        bool range;
        float start, end, density;
        float expectedFactor;
    };
    // Vertices of the "range" triangle all lie 30 from the eye, at depths 28.3 and 27.8.
    const Case cases[] = {
        {D3DFOG_LINEAR, true, 10.0f, 50.0f, 0.0f, 0.5f},
        {D3DFOG_LINEAR, false, 10.0f, 50.0f, 0.0f, -1.0f},  // by depth: per-vertex factors, checked below
        {D3DFOG_EXP, true, 0.0f, 0.0f, 0.05f, std::exp(-0.05f * 30.0f)},
        {D3DFOG_EXP2, true, 0.0f, 0.0f, 0.02f, std::exp(-(0.02f * 30.0f) * (0.02f * 30.0f))},
    };
    const float zTop = std::sqrt(800.0f), zSide = std::sqrt(900.0f - 125.0f);
    LitVertex v[3] = {At(0, 10, zTop), At(-10, -5, zSide), At(10, -5, zSide)};
    for (const Case& c : cases) {
        Target t(32, 32);
        UsePerspective(t);
        t.state.renderStates[D3DRS_FOGENABLE] = TRUE;
        t.state.renderStates[D3DRS_FOGCOLOR] = 0xFF000000;
        t.state.renderStates[D3DRS_FOGVERTEXMODE] = c.mode;
        t.state.renderStates[D3DRS_RANGEFOGENABLE] = c.range;
        t.state.renderStates[D3DRS_FOGSTART] = raster_test::FloatBits(c.start);
        t.state.renderStates[D3DRS_FOGEND] = raster_test::FloatBits(c.end);
        t.state.renderStates[D3DRS_FOGDENSITY] = raster_test::FloatBits(c.density);
        ASSERT_EQ(DrawLit(t, v, 1), D3D_OK);
        uint32_t p = Centre(t);
        if (c.expectedFactor >= 0.0f) {
            int e = static_cast<int>(std::lround(255.0f * c.expectedFactor));
            uint32_t expected = 0xFF000000u | (e << 16) | (e << 8) | e;
            EXPECT_TRUE(raster_test::Near(p, expected, 1)) << c.mode << ": " << std::hex << p << " vs " << expected;
        } else {
            // Depth fog is lighter than range fog here: every vertex is nearer by depth.
            int lo = static_cast<int>(255.0f * (50.0f - zTop) / 40.0f);
            int hi = static_cast<int>(255.0f * (50.0f - zSide) / 40.0f) + 1;
            int g = static_cast<int>(p & 0xFF);
            EXPECT_GE(g, lo);
            EXPECT_LE(g, hi);
        }
    }
    // Fog off leaves the colour.
    Target t(32, 32);
    UsePerspective(t);
    t.state.renderStates[D3DRS_FOGVERTEXMODE] = D3DFOG_LINEAR;
    DrawLit(t, v, 1);
    EXPECT_EQ(Centre(t), 0xFFFFFFFFu);
}

// A triangle at depth 10 whose vertices all lie 5 from a light at (0, 0, 6): N.L = 0.8.
void DrawLitDisc(Target& t)
{
    LitVertex v[3] = {At(0, 3, 10), At(2.598076f, -1.5f, 10), At(-2.598076f, -1.5f, 10)};
    // Seen from the eye this winding is clockwise, so default culling keeps it.
    DrawLit(t, v, 1);
}

TEST(VertexPipeline, PointLightAttenuationAndRange)
{
    struct Case {
        float range;
        float a0, a1, a2;
        float expected;  // diffuse N.L * atten + ambient 0.25 * atten
    };
    const Case cases[] = {
        {20.0f, 1.0f, 1.0f / 20.0f, 0.0f, (0.8f + 0.25f) / (1.0f + 5.0f / 20.0f)},
        {20.0f, 0.0f, 0.0f, 0.04f, 1.0f},  // 1/(0.04*25) = 1: clamped
        {20.0f, 2.0f, 0.0f, 0.0f, (0.8f + 0.25f) / 2.0f},
        {4.9f, 1.0f, 0.0f, 0.0f, 0.0f},  // out of range: nothing, ambient too
    };
    for (const Case& c : cases) {
        Target t(32, 32);
        UsePerspective(t);
        t.state.renderStates[D3DRS_LIGHTING] = TRUE;
        t.state.renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
        t.state.material.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
        D3DLIGHT8& l = t.state.lights[0];
        l = D3DLIGHT8{};
        l.Type = D3DLIGHT_POINT;
        l.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
        l.Ambient = D3DCOLORVALUE{0.25f, 0.25f, 0.25f, 0};
        l.Position = D3DVECTOR{0, 0, 6};
        l.Range = c.range;
        l.Attenuation0 = c.a0;
        l.Attenuation1 = c.a1;
        l.Attenuation2 = c.a2;
        t.state.lightEnabled[0] = TRUE;
        t.Fill(0x00123456);
        DrawLitDisc(t);
        int e = static_cast<int>(std::lround(255.0f * std::fmin(c.expected, 1.0f)));
        uint32_t expected = 0xFF000000u | (e << 16) | (e << 8) | e;
        EXPECT_TRUE(raster_test::Near(Centre(t), expected, 1))
            << "range " << c.range << ": " << std::hex << Centre(t) << " vs " << expected;
    }
}

TEST(VertexPipeline, DirectionalLightMaterialSourcesAndEmissive)
{
    struct Case {
        BOOL colourVertex;
        DWORD diffuseSource;
        uint32_t expected;
    };
    // Vertex diffuse 0xFF00FF00 (green), material diffuse (0.5, 0.5, 0.5), emissive blue 0.25.
    const Case cases[] = {
        {TRUE, D3DMCS_COLOR1, 0xFF00FF40},  // the vertex colour is the diffuse material
        {TRUE, D3DMCS_MATERIAL, 0xFF8080BF},
        {FALSE, D3DMCS_COLOR1, 0xFF8080BF},  // COLORVERTEX off: material only
    };
    for (const Case& c : cases) {
        Target t(32, 32);
        UsePerspective(t);
        UseDirectionalLight(t, D3DCOLORVALUE{1, 1, 1, 1}, D3DCOLORVALUE{0, 0, 0, 0});
        t.state.renderStates[D3DRS_COLORVERTEX] = c.colourVertex;
        t.state.renderStates[D3DRS_DIFFUSEMATERIALSOURCE] = c.diffuseSource;
        t.state.material.Diffuse = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1.0f};
        t.state.material.Emissive = D3DCOLORVALUE{0.0f, 0.0f, 0.25f, 0.0f};
        LitVertex v[3] = {At(-5, -5, 10, 0xFF00FF00), At(0, 5, 10, 0xFF00FF00), At(5, -5, 10, 0xFF00FF00)};
        DrawLit(t, v, 1);
        EXPECT_TRUE(raster_test::Near(Centre(t), c.expected, 1)) << std::hex << Centre(t) << " vs " << c.expected;
    }
}

TEST(VertexPipeline, LightingOffUsesVertexColoursAndZeroNormalsGetOnlyAmbient)
{
    Target t(32, 32);
    UsePerspective(t);
    LitVertex v[3] = {At(-5, -5, 10, 0xFF336699), At(0, 5, 10, 0xFF336699), At(5, -5, 10, 0xFF336699)};
    DrawLit(t, v, 1);
    EXPECT_EQ(Centre(t), 0xFF336699u);
    // Lighting on, a billboard-style zero normal: ambient times the material ambient.
    UseDirectionalLight(t, D3DCOLORVALUE{1, 1, 1, 1}, D3DCOLORVALUE{0, 0, 0, 0});
    t.state.renderStates[D3DRS_AMBIENT] = 0xFF404040;
    t.state.renderStates[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_COLOR1;
    for (LitVertex& x : v) {
        x.nx = x.ny = x.nz = 0.0f;
    }
    t.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
    DrawLit(t, v, 1);
    // 0x33 * 0x40 / 255 = 12.8, 0x66 * 0x40 / 255 = 25.6, 0x99 * 0x40 / 255 = 38.4
    EXPECT_TRUE(raster_test::Near(Centre(t), 0xFF0D1A26, 1)) << std::hex << Centre(t);
}

TEST(VertexPipeline, SpecularHighlightNeedsSpecularEnable)
{
    Target t(32, 32);
    UsePerspective(t);
    UseDirectionalLight(t, D3DCOLORVALUE{0, 0, 0, 0}, D3DCOLORVALUE{1, 1, 1, 1});
    t.state.material.Specular = D3DCOLORVALUE{1, 1, 1, 1};
    t.state.material.Power = 10.0f;
    t.state.renderStates[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_MATERIAL;
    LitVertex v[3] = {At(-1, -1, 10, 0xFF000000), At(0, 1, 10, 0xFF000000), At(1, -1, 10, 0xFF000000)};
    DrawLit(t, v, 1);
    EXPECT_EQ(Centre(t), 0xFF000000u);  // material diffuse black, specular off
    t.state.renderStates[D3DRS_SPECULARENABLE] = TRUE;
    t.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f);
    DrawLit(t, v, 1);
    // Near the axis the half vector is almost the normal: a highlight close to white.
    EXPECT_GT(Centre(t) & 0xFF, 0xE0u);
}

}  // namespace
