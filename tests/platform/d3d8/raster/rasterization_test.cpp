// Coverage rules: fill rule, pixel centres, culling, fill modes, primitive types, lines,
// clears and the bounds of what a draw reads.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3d8/raster/pipeline.h"
#include "tests/support/raster_fixture.h"

using raster_test::ScreenVertex;
using raster_test::Target;

namespace {

// Additive blending of 1 per draw: a pixel drawn twice reads 2, a gap reads 0.
void UseCountingBlend(Target& t)
{
    // Every draw adds its colour to what is already there. Depth is off, so the z test never
    // rejects an overlapping triangle and each coverage counts.
    t.state.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
    t.state.renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    t.state.renderStates[D3DRS_DESTBLEND] = D3DBLEND_ONE;
    t.state.renderStates[D3DRS_ZENABLE] = FALSE;
}

// Each quad is split into a-b-c and a-c-d, which share edge a-c. No pixel may read 2, which would
// mean it was covered by both triangles, and the middle of the quad must read 1.
TEST(RasterFillRule, TrianglesSharingAnEdgeCoverEachPixelOnce)
{
    struct Case {
        float ax, ay, bx, by, cx, cy, dx, dy;  // quad a-b-c-d split along a-c
    };
    const Case cases[] = {
        {1.0f, 1.0f, 20.0f, 1.0f, 20.0f, 20.0f, 1.0f, 20.0f},    // diagonal through pixel centres
        {0.3f, 2.7f, 17.6f, 0.2f, 23.9f, 18.45f, 2.2f, 22.1f},   // arbitrary sub-pixel corners
        {5.5f, 0.5f, 27.5f, 9.5f, 12.5f, 29.5f, 0.5f, 14.5f},    // corners on half pixels
        {-4.0f, -3.0f, 40.0f, 2.0f, 35.0f, 40.0f, 3.0f, 36.0f},  // clipped by the target
    };
    for (const Case& c : cases) {
        Target t(32, 32);
        UseCountingBlend(t);
        // Colour 0x010101 has a zero alpha byte; only the RGB bytes are counted.
        ScreenVertex v[6] = {{c.ax, c.ay, 0.5f, 1, 0x010101, 0, 0}, {c.bx, c.by, 0.5f, 1, 0x010101, 0, 0},
                             {c.cx, c.cy, 0.5f, 1, 0x010101, 0, 0}, {c.ax, c.ay, 0.5f, 1, 0x010101, 0, 0},
                             {c.cx, c.cy, 0.5f, 1, 0x010101, 0, 0}, {c.dx, c.dy, 0.5f, 1, 0x010101, 0, 0}};
        ASSERT_EQ(t.DrawScreen(D3DPT_TRIANGLELIST, 2, v, 6), D3D_OK);
        int interior = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Alpha is masked off so the count does not depend on what the target format does
                // with alpha.
                uint32_t p = t.Pixel(x, y) & 0xFFFFFF;
                ASSERT_TRUE(p == 0 || p == 0x010101) << "pixel " << x << "," << y << " drawn twice";
                interior += p != 0;
            }
        }
        // A pixel well inside the quad is covered: the shared edge leaves no gap there.
        float mx = (c.ax + c.bx + c.cx + c.dx) / 4, my = (c.ay + c.by + c.cy + c.dy) / 4;
        EXPECT_EQ(t.Pixel(static_cast<int>(mx), static_cast<int>(my)) & 0xFFFFFF, 0x010101u);
        EXPECT_GT(interior, 0);
    }
}

TEST(RasterFillRule, SharedEdgeHasNoGapAlongItsLength)
{
    // A fan of thin triangles around a centre: every pixel inside the disc is drawn once.
    Target t(64, 64);
    UseCountingBlend(t);
    // 37 triangles of radius 28 around (31.3, 30.7), each sharing its side edges with its two
    // neighbours.
    const int kSlices = 37;
    std::vector<ScreenVertex> v;
    for (int i = 0; i < kSlices; ++i) {
        // 6.2831853 is 2π, so the slices go once round the circle.
        float a0 = 6.2831853f * i / kSlices, a1 = 6.2831853f * (i + 1) / kSlices;
        v.push_back({31.3f, 30.7f, 0.5f, 1, 0x010101, 0, 0});
        v.push_back({31.3f + 28 * std::cos(a0), 30.7f + 28 * std::sin(a0), 0.5f, 1, 0x010101, 0, 0});
        v.push_back({31.3f + 28 * std::cos(a1), 30.7f + 28 * std::sin(a1), 0.5f, 1, 0x010101, 0, 0});
    }
    ASSERT_EQ(t.DrawScreen(D3DPT_TRIANGLELIST, kSlices, v.data(), static_cast<UINT>(v.size())), D3D_OK);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint32_t p = t.Pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(p == 0 || p == 0x010101) << x << "," << y;
            float dx = x - 31.3f, dy = y - 30.7f;
            // Checks radius 26 rather than 28. Each outer chord dips 28 * (1 - cos(π/37)) ≈ 0.1
            // inside the circle, and the 2-pixel margin keeps the checked pixels clear of those
            // outer edges.
            if (dx * dx + dy * dy < 26.0f * 26.0f) {
                ASSERT_EQ(p, 0x010101u) << "gap at " << x << "," << y;
            }
        }
    }
}

TEST(RasterFillRule, QuadOnPixelEdgesCoversExactlyItsPixels)
{
    Target t(16, 16);
    // Pixel centres lie on integer coordinates. The left and top edges at 3 and 2 pass through
    // centres and include them, while the right and bottom edges at 9 and 7 exclude theirs, so
    // pixels 3..8 by 2..6 are filled.
    ASSERT_EQ(t.Quad(3.0f, 2.0f, 9.0f, 7.0f, 0xFFFF0000), D3D_OK);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            bool inside = x >= 3 && x < 9 && y >= 2 && y < 7;
            EXPECT_EQ(t.Pixel(x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
        }
    }
}

TEST(RasterFillRule, QuadOnHalfPixelsRoundsToCentres)
{
    // Edges at .5 lie between centres: x 2.5..5.5 covers centres 3, 4 and 5.
    Target t(8, 8);
    ASSERT_EQ(t.Quad(2.5f, 1.5f, 5.5f, 3.5f, 0xFF00FF00), D3D_OK);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 3 && x <= 5 && y >= 2 && y <= 3;
            EXPECT_EQ(t.Pixel(x, y), inside ? 0xFF00FF00u : 0u) << x << "," << y;
        }
    }
}

// Checks which winding each cull mode drops: CULL_CW drops the clockwise triangle and CULL_CCW
// drops the counter-clockwise one.
TEST(RasterCull, ModesDropTheRightWinding)
{
    // Clockwise on screen (y down): (0,0) -> (8,0) -> (0,8).
    ScreenVertex cw[3] = {
        {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {8, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    // Swapping the last two vertices reverses the winding while covering the same pixels.
    ScreenVertex ccw[3] = {cw[0], cw[2], cw[1]};
    struct Case {
        DWORD mode;
        bool drawsCw, drawsCcw;
    };
    const Case cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const Case& c : cases) {
        Target a(8, 8), b(8, 8);
        a.state.renderStates[D3DRS_CULLMODE] = c.mode;
        b.state.renderStates[D3DRS_CULLMODE] = c.mode;
        a.DrawScreen(D3DPT_TRIANGLELIST, 1, cw, 3);
        b.DrawScreen(D3DPT_TRIANGLELIST, 1, ccw, 3);
        EXPECT_EQ(a.Pixel(1, 1) != 0, c.drawsCw) << "mode " << c.mode;
        EXPECT_EQ(b.Pixel(1, 1) != 0, c.drawsCcw) << "mode " << c.mode;
    }
}

TEST(RasterPrimitives, StripsAndFansKeepOneWindingAndCoverTheQuad)
{
    // A strip and a fan of the same 6x4 rectangle, with CCW culling on: all drawn (the odd
    // strip triangle is not culled) and each pixel once.
    ScreenVertex strip[4] = {{1, 1, 0.5f, 1, 0x010101, 0, 0},
                             {7, 1, 0.5f, 1, 0x010101, 0, 0},
                             {1, 5, 0.5f, 1, 0x010101, 0, 0},
                             {7, 5, 0.5f, 1, 0x010101, 0, 0}};
    // Fan order 0,1,3,2 gives triangles (1,1)(7,1)(7,5) and (1,1)(7,5)(1,5). Both are clockwise,
    // like the strip's first triangle.
    ScreenVertex fan[4] = {strip[0], strip[1], strip[3], strip[2]};
    for (int which = 0; which < 2; ++which) {
        Target t(8, 8);
        UseCountingBlend(t);
        t.state.renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
        // As listed, the strip's second triangle (7,1)(1,5)(7,5) is counter-clockwise. It survives
        // CCW culling only if the odd triangle's vertex order is swapped.
        t.DrawScreen(which == 0 ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLEFAN, 2, which == 0 ? strip : fan, 4);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // By the edge rule, the 1..7 by 1..5 rectangle covers pixels x 1..6 and y 1..4.
                bool inside = x >= 1 && x < 7 && y >= 1 && y < 5;
                EXPECT_EQ(t.Pixel(x, y) & 0xFFFFFF, inside ? 0x010101u : 0u) << which << ":" << x << "," << y;
            }
        }
    }
}

TEST(RasterPrimitives, IndexedDrawSkipsIndicesPastTheVertices)
{
    Target t(8, 8);
    ScreenVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                         {4, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                         {0, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                         {8, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    const WORD indices[6] = {0, 1, 2, 1, 3, 900};  // the second triangle points past the end
    ASSERT_EQ(t.Draw(D3DPT_TRIANGLELIST, 2, raster_test::kScreenFvf, v, sizeof(ScreenVertex), 4, indices, 6), D3D_OK);
    EXPECT_NE(t.Pixel(1, 1), 0u);
    // (6,5) lies outside the first triangle (x + y ≥ 4), so it stays empty only if the triangle
    // with index 900 is dropped whole.
    EXPECT_EQ(t.Pixel(6, 5), 0u);
    // A primitive count larger than the vertices given draws what is there.
    Target u(8, 8);
    // 1000 triangles are asked for but only 3 vertices given: one triangle is drawn, and the call
    // still returns D3D_OK.
    ASSERT_EQ(u.DrawScreen(D3DPT_TRIANGLELIST, 1000, v, 3), D3D_OK);
    EXPECT_NE(u.Pixel(1, 1), 0u);
}

TEST(RasterPrimitives, RejectsWhatItCannotRead)
{
    Target t(8, 8);
    ScreenVertex v[3] = {};
    // A 12-byte stride is less than the 28 bytes the valid calls use for a ScreenVertex with this
    // FVF.
    EXPECT_EQ(t.Draw(D3DPT_TRIANGLELIST, 1, raster_test::kScreenFvf, v, 12, 3), D3DERR_INVALIDCALL);  // stride
    EXPECT_EQ(t.Draw(D3DPT_TRIANGLELIST, 1, 0, v, 28, 3), D3DERR_INVALIDCALL);                        // no position
    // 9 is outside the primitive types 1..6 that D3DPRIMITIVETYPE defines.
    EXPECT_EQ(t.Draw(static_cast<D3DPRIMITIVETYPE>(9), 1, raster_test::kScreenFvf, v, 28, 3), D3DERR_INVALIDCALL);
    EXPECT_EQ(t.Draw(D3DPT_TRIANGLELIST, 1, raster_test::kScreenFvf, nullptr, 28, 3), D3DERR_INVALIDCALL);
    // Non-finite and huge positions are dropped, not drawn or crashed on.
    ScreenVertex bad[3] = {
        {NAN, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {1e30f, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    // The call still succeeds, and the loops below confirm the target stays clear.
    EXPECT_EQ(t.DrawScreen(D3DPT_TRIANGLELIST, 1, bad, 3), D3D_OK);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(t.Pixel(x, y), 0u);
        }
    }
}

TEST(RasterLines, DiamondRuleAndLastPixel)
{
    struct Case {
        float x0, y0, x1, y1;
        BOOL lastPixel;
        int firstX, lastX, row;  // expected pixels firstX..lastX on row (x-major lines)
    };
    // In the reversed case, pixel 6 is still the one left out even though it is the first vertex.
    // The rule follows the pixel's position on screen, not the drawing direction.
    const Case cases[] = {
        {1.0f, 2.0f, 6.0f, 2.0f, FALSE, 1, 5, 2},  // ends on a centre: the end pixel is left out
        {1.0f, 2.0f, 6.0f, 2.0f, TRUE, 1, 6, 2},   // LASTPIXEL draws it
        {6.0f, 3.0f, 1.0f, 3.0f, FALSE, 1, 5, 3},  // drawn right to left, same pixels
        {0.6f, 4.4f, 5.4f, 4.4f, FALSE, 1, 4, 4},  // off-centre endpoints
    };
    for (const Case& c : cases) {
        Target t(8, 8);
        t.state.renderStates[D3DRS_LASTPIXEL] = c.lastPixel;
        ScreenVertex v[2] = {{c.x0, c.y0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {c.x1, c.y1, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
        ASSERT_EQ(t.DrawScreen(D3DPT_LINELIST, 1, v, 2), D3D_OK);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                bool on = y == c.row && x >= c.firstX && x <= c.lastX;
                EXPECT_EQ(t.Pixel(x, y) != 0, on) << c.x0 << "->" << c.x1 << " at " << x << "," << y;
            }
        }
    }
}

TEST(RasterLines, VerticalAndDiagonalLinesStepTheMajorAxis)
{
    Target t(8, 8);
    t.state.renderStates[D3DRS_LASTPIXEL] = FALSE;
    ScreenVertex v[4] = {{2, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                         {2, 6, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                         {0, 0, 0.5f, 1, 0xFF00FF00, 0, 0},
                         {7, 7, 0.5f, 1, 0xFF00FF00, 0, 0}};
    // Two lines in one call: the white vertical line is drawn first and then the green diagonal,
    // so (2,2), where they cross, ends up green.
    ASSERT_EQ(t.DrawScreen(D3DPT_LINELIST, 2, v, 4), D3D_OK);
    for (int y = 1; y < 6; ++y) {
        EXPECT_EQ(t.Pixel(2, y), y == 2 ? 0xFF00FF00u : 0xFFFFFFFFu) << y;
    }
    // (2,6) is the vertical line's end and falls on a centre, so it is left out with LASTPIXEL
    // FALSE; the same holds for (7,7) on the diagonal.
    EXPECT_EQ(t.Pixel(2, 6), 0u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(t.Pixel(i, i), 0xFF00FF00u) << i;
    }
    EXPECT_EQ(t.Pixel(7, 7), 0u);
    // An empty (1,0) shows the diagonal sets one pixel per step, with no extra pixel beside it.
    EXPECT_EQ(t.Pixel(1, 0), 0u);
}

TEST(RasterLines, StripInterpolatesColourAlongTheLine)
{
    Target t(16, 4);
    t.state.renderStates[D3DRS_LASTPIXEL] = FALSE;
    ScreenVertex v[3] = {
        {0, 1, 0.5f, 1, 0xFF000000, 0, 0}, {10, 1, 0.5f, 1, 0xFFC8C8C8, 0, 0}, {15, 1, 0.5f, 1, 0xFFC8C8C8, 0, 0}};
    // Three vertices give two segments: 0→10 ramps from black to 0xC8, and 10→15 stays at 0xC8.
    ASSERT_EQ(t.DrawScreen(D3DPT_LINESTRIP, 2, v, 3), D3D_OK);
    EXPECT_EQ(t.Pixel(0, 1), 0xFF000000u);
    EXPECT_EQ(t.Pixel(5, 1), 0xFF646464u);  // halfway: 200 / 2
    EXPECT_EQ(t.Pixel(12, 1), 0xFFC8C8C8u);
}

TEST(RasterFillMode, WireframeDrawsEdgesAndPointDrawsVertices)
{
    ScreenVertex v[3] = {
        {1, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {12, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {1, 12, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    Target wire(16, 16);
    wire.state.renderStates[D3DRS_FILLMODE] = D3DFILL_WIREFRAME;
    wire.DrawScreen(D3DPT_TRIANGLELIST, 1, v, 3);
    EXPECT_NE(wire.Pixel(5, 1), 0u);  // top edge
    EXPECT_NE(wire.Pixel(1, 5), 0u);  // left edge
    EXPECT_NE(wire.Pixel(6, 7), 0u);  // hypotenuse (x + y = 13)
    EXPECT_EQ(wire.Pixel(3, 3), 0u);  // interior stays empty
    Target dots(16, 16);
    dots.state.renderStates[D3DRS_FILLMODE] = D3DFILL_POINT;
    dots.DrawScreen(D3DPT_TRIANGLELIST, 1, v, 3);
    int count = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            count += dots.Pixel(x, y) != 0;
        }
    }
    // Point mode lights exactly one pixel per vertex, 3 in all.
    EXPECT_EQ(count, 3);
    EXPECT_NE(dots.Pixel(12, 1), 0u);
}

TEST(RasterShading, FlatTakesTheFirstVertexColour)
{
    Target t(16, 16);
    t.state.renderStates[D3DRS_SHADEMODE] = D3DSHADE_FLAT;
    ScreenVertex v[3] = {
        {0, 0, 0.5f, 1, 0xFF102030, 0, 0}, {16, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {0, 16, 0.5f, 1, 0xFF000000, 0, 0}};
    t.DrawScreen(D3DPT_TRIANGLELIST, 1, v, 3);
    EXPECT_EQ(t.Pixel(1, 1), 0xFF102030u);
    // (10,2) sits near the white vertex, yet flat shading still gives it the first vertex's
    // colour.
    EXPECT_EQ(t.Pixel(10, 2), 0xFF102030u);
    t.state.renderStates[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    t.DrawScreen(D3DPT_TRIANGLELIST, 1, v, 3);
    // Gouraud shading on the same triangle blends towards white there, so the pixel must differ.
    EXPECT_NE(t.Pixel(10, 2), 0xFF102030u);
}

TEST(RasterShading, PerspectiveCorrectInterpolation)
{
    // A quad whose right side is three times as far (rhw 1/3): at the screen midpoint the
    // perspective-correct colour is (0*1 + 240*(1/3)) / (1 + 1/3) / ... = 60, not the affine 120.
    Target t(64, 8);
    ScreenVertex v[6] = {{0, 0, 0.5f, 1.0f, 0xFF000000, 0, 0},      {64, 0, 0.5f, 1 / 3.0f, 0xFFF0F0F0, 0, 0},
                         {64, 8, 0.5f, 1 / 3.0f, 0xFFF0F0F0, 0, 0}, {0, 0, 0.5f, 1.0f, 0xFF000000, 0, 0},
                         {64, 8, 0.5f, 1 / 3.0f, 0xFFF0F0F0, 0, 0}, {0, 8, 0.5f, 1.0f, 0xFF000000, 0, 0}};
    t.DrawScreen(D3DPT_TRIANGLELIST, 2, v, 6);
    // At x = 32: t = 0.5 in screen space; q = 1 - 0.5 * 2/3 = 2/3; c*q = 240/3 * 0.5 = 40; c = 60.
    EXPECT_TRUE(raster_test::Near(t.Pixel(32, 4), 0xFF3C3C3C, 1)) << std::hex << t.Pixel(32, 4);
}

TEST(RasterClear, ClearsViewportAndRectanglesOnly)
{
    Target t(8, 8);
    t.Fill(0x11111111);
    D3DRECT rects[2] = {{1, 1, 3, 3}, {6, 6, 20, 20}};  // the second is cut at the target
    // The rectangle {1,1,3,3} fills pixels 1..2 in each direction, so (3,3) keeps the fill. The
    // second rectangle is cut to 6..7.
    ASSERT_EQ(t.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00ABCDEF, 0.25f, 2, rects), D3D_OK);
    EXPECT_EQ(t.Pixel(1, 1), 0xFFABCDEFu);  // X8 target: alpha written opaque
    EXPECT_EQ(t.Pixel(2, 2), 0xFFABCDEFu);
    EXPECT_EQ(t.Pixel(3, 3), 0x11111111u);
    EXPECT_EQ(t.Pixel(7, 7), 0xFFABCDEFu);
    // Depth is cleared only inside the rectangles as well: (2,2) holds 0.25 while (4,4) is still
    // 1.0.
    EXPECT_FLOAT_EQ(t.Depth(2, 2), 0.25f);
    EXPECT_FLOAT_EQ(t.Depth(4, 4), 1.0f);
    // Without rectangles, Clear covers the viewport. X = 4 with width 4 means columns 4..7, so
    // column 3 keeps the fill.
    t.state.viewport.X = 4;
    t.state.viewport.Width = 4;
    ASSERT_EQ(t.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f), D3D_OK);
    EXPECT_EQ(t.Pixel(3, 5), 0x11111111u);
    EXPECT_EQ(t.Pixel(4, 5), 0xFF000000u);
    // A rectangle count of 2 with no array is rejected.
    EXPECT_EQ(t.Clear(D3DCLEAR_TARGET, 0, 1.0f, 2, nullptr), D3DERR_INVALIDCALL);
}

TEST(RasterViewport, DrawingStaysInsideTheViewport)
{
    Target t(16, 16);
    // The viewport starts at (4,4) and is 8 pixels wide and high, so only pixels 4..11 are drawn,
    // even though the quad spans the whole 16x16 target.
    t.state.viewport = D3DVIEWPORT8{4, 4, 8, 8, 0.0f, 1.0f};
    t.Quad(0, 0, 16, 16, 0xFFFFFFFF);
    EXPECT_EQ(t.Pixel(3, 8), 0u);
    EXPECT_EQ(t.Pixel(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(t.Pixel(11, 11), 0xFFFFFFFFu);
    EXPECT_EQ(t.Pixel(12, 11), 0u);
}

}  // namespace
