// Every span path must give the SSE2 path's pixels, bit for bit: the benchmark's cases and
// the states of the game's layers (rotated, scaled and scrolled quads of each texture format,
// filter and addressing, MODULATE or texture alpha, blended, additive or opaque, depth-tested)
// are drawn on each path the CPU has and compared. Also the setting that picks a path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d8/raster/pipeline.h"
#include "platform/d3d8/raster/pixel_pipeline.h"
#include "platform/d3d8/raster/span_path.h"
#include "tests/support/raster_fixture.h"

using raster::SpanPath;
using raster_test::ScreenVertex;
using raster_test::Target;

namespace {

constexpr UINT kWidth = 67;  // odd sizes: every span ends in a short group
constexpr UINT kHeight = 45;

// SSE2 is always first and AVX2 is added only when the CPU reports it; the test below relies on
// this order, taking the first path's pixels as the reference before comparing later paths, so on
// a CPU without AVX2 nothing is compared.
std::vector<SpanPath> PathsOfThisCpu()
{
    std::vector<SpanPath> paths{SpanPath::kSse2};
    if (raster::CpuHasAvx2()) {
        paths.push_back(SpanPath::kAvx2);
    }
    return paths;
}

// The same texture content in two widths: 32-bit texels for the A8R8G8B8 and X8R8G8B8 cases,
// 16-bit texels for A4R4G4B4.
struct Texels {
    std::vector<uint32_t> argb;
    std::vector<uint16_t> argb4;
};

// Texels are filled row by row from a hash of x and y, folded by an xor shift; the 16-bit texel
// takes bits 7 to 22 of the hash, and because the result is deterministic, every path samples
// identical data.
Texels MakeTexels(UINT width, UINT height)
{
    Texels t;
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            const uint32_t h = (x * 0x9E3779B9u) ^ (y * 0x85EBCA6Bu);
            t.argb.push_back(h ^ (h >> 13));
            t.argb4.push_back(static_cast<uint16_t>((h >> 7) & 0xFFFF));
        }
    }
    return t;
}

// One draw's state; `tex` 0 draws untextured.
struct Case {
    const char* name;
    DWORD filter;  // 0: no texture
    // Used only when filter is nonzero, to choose between the 16-bit and 32-bit buffers.
    D3DFORMAT format;
    // Applied to both U and V.
    DWORD address;
    DWORD alphaOp;  // MODULATE, SELECTARG1 (texture) or DISABLE (diffuse)
    BOOL blend;
    DWORD src, dest;
    // When set, fragments whose alpha is not greater than 0x30 are discarded.
    bool alphaTest;
    bool depth;   // depth test on, with the write
    float angle;  // quad rotation in radians
    float scale;  // texture repeats across the quad
    float far;    // rhw of the right-hand vertices: 1 draws affine
    // When set, DrawCase draws a grid of small right triangles in place of the rotated quads, and
    // angle, scale, far and flat are unused.
    bool smallTriangles;
    bool flat = false;  // one colour and one depth at every vertex, as the game's sprites
};

// Entries list fields in Case order; entries without the last value leave flat false.
const Case kCases[] = {
    // The benchmark's own.
    {"opaque-gouraud", 0, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_DISABLE, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, false,
     false, 0.0f, 1.0f, 1.0f, false},
    {"textured-blend", D3DTEXF_LINEAR, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_MODULATE, TRUE, D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA, false, false, 0.0f, 3.1f, 1.0f, false},
    {"additive-sprite", D3DTEXF_POINT, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_MODULATE, TRUE, D3DBLEND_ONE,
     D3DBLEND_ONE, false, false, 0.0f, 3.1f, 1.0f, false},
    {"small-triangles", 0, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_DISABLE, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, false,
     false, 0.0f, 1.0f, 1.0f, true},
    // The game's layers and sprites.
    {"layer A8 bilinear clamp", D3DTEXF_LINEAR, D3DFMT_A8R8G8B8, D3DTADDRESS_CLAMP, D3DTOP_MODULATE, TRUE,
     D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, true, 0.4f, 1.0f, 1.0f, false},
    {"layer X8 bilinear wrap", D3DTEXF_LINEAR, D3DFMT_X8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_MODULATE, TRUE,
     D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, true, -0.7f, 2.5f, 1.0f, false},
    {"layer A4 bilinear wrap", D3DTEXF_LINEAR, D3DFMT_A4R4G4B4, D3DTADDRESS_WRAP, D3DTOP_MODULATE, TRUE,
     D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, true, 1.1f, 1.7f, 1.0f, false},
    {"layer A4 point clamp", D3DTEXF_POINT, D3DFMT_A4R4G4B4, D3DTADDRESS_CLAMP, D3DTOP_SELECTARG1, TRUE,
     D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, false, 0.2f, 1.3f, 1.0f, false},
    {"additive X8 bilinear", D3DTEXF_LINEAR, D3DFMT_X8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_DISABLE, TRUE, D3DBLEND_ONE,
     D3DBLEND_ONE, false, true, 2.0f, 0.6f, 1.0f, false},
    {"opaque A8 point wrap", D3DTEXF_POINT, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_SELECTARG1, FALSE, D3DBLEND_ONE,
     D3DBLEND_ZERO, true, true, -0.3f, 4.2f, 1.0f, false},
    {"perspective A8 bilinear", D3DTEXF_LINEAR, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_MODULATE, TRUE,
     D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, true, 0.5f, 2.0f, 0.3f, false},
    {"perspective A4 point clamp", D3DTEXF_POINT, D3DFMT_A4R4G4B4, D3DTADDRESS_CLAMP, D3DTOP_MODULATE, TRUE,
     D3DBLEND_ONE, D3DBLEND_ONE, false, true, -1.2f, 1.5f, 0.4f, false},
    {"perspective gouraud", 0, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_DISABLE, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO,
     false, true, 0.9f, 1.0f, 0.2f, false},
    // Flat rows: the colour and depth do not step, as in the game's frame.
    {"flat layer A8 bilinear wrap", D3DTEXF_LINEAR, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_MODULATE, TRUE,
     D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, true, 0.3f, 2.2f, 1.0f, false, true},
    {"flat layer A4 bilinear clamp", D3DTEXF_LINEAR, D3DFMT_A4R4G4B4, D3DTADDRESS_CLAMP, D3DTOP_MODULATE, TRUE,
     D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, true, 0.0f, 1.0f, 1.0f, false, true},
    {"flat sprite X8 point additive", D3DTEXF_POINT, D3DFMT_X8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_SELECTARG1, TRUE,
     D3DBLEND_ONE, D3DBLEND_ONE, false, false, -0.8f, 3.0f, 1.0f, false, true},
    {"flat untextured opaque", 0, D3DFMT_A8R8G8B8, D3DTADDRESS_WRAP, D3DTOP_DISABLE, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO,
     false, true, 0.6f, 1.0f, 1.0f, false, true},
};

// Untextured cases leave stage 0 as the Target sets it; only the render states below are set in
// every case.
void SetUpCase(Target& t, const Case& c, const Texels& texels)
{
    DWORD* s0 = t.state.stageStates[0];
    if (c.filter != 0) {
        // The 32x16 texture has a pitch of 32 * 2 = 64 bytes for 16-bit texels and 32 * 4 = 128
        // bytes for 32-bit texels, with no padding.
        if (c.format == D3DFMT_A4R4G4B4) {
            t.BindTexture(0, texels.argb4.data(), 32, 16, 64, c.format);
        } else {
            t.BindTexture(0, texels.argb.data(), 32, 16, 128, c.format);
        }
        // Colour is always texture times diffuse; only the alpha op varies between cases.
        s0[D3DTSS_COLOROP] = D3DTOP_MODULATE;
        s0[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s0[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
        s0[D3DTSS_ALPHAOP] = c.alphaOp;
        s0[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s0[D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
        s0[D3DTSS_MAGFILTER] = s0[D3DTSS_MINFILTER] = c.filter;
        s0[D3DTSS_ADDRESSU] = s0[D3DTSS_ADDRESSV] = c.address;
    }
    DWORD* rs = t.state.renderStates;
    rs[D3DRS_ALPHABLENDENABLE] = c.blend;
    rs[D3DRS_SRCBLEND] = c.src;
    rs[D3DRS_DESTBLEND] = c.dest;
    rs[D3DRS_ALPHATESTENABLE] = c.alphaTest ? TRUE : FALSE;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
    rs[D3DRS_ALPHAREF] = 0x30;
    // Depth testing and depth writing are switched on together, with LESSEQUAL letting the second
    // pass of DrawCase overwrite where it is nearer.
    rs[D3DRS_ZENABLE] = c.depth ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_ZWRITEENABLE] = c.depth ? TRUE : FALSE;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
}

void DrawCase(Target& t, const Case& c)
{
    if (c.smallTriangles) {
        std::vector<ScreenVertex> v;
        // With width 67 and height 45, the loops place 11 columns (11 * 5.656854 = 62.2, and one
        // more would reach 67.9) and 7 rows, 77 triangles in all.
        const float leg = 5.656854f;
        for (float y = 0; y + leg <= kHeight; y += leg) {
            for (float x = 0; x + leg <= kWidth; x += leg) {
                // Red grows with x and blue with y, each staying under 256 inside the grid, so
                // neither spills into another channel.
                DWORD colour = 0xFF000000u | (static_cast<DWORD>(x * 3) << 16) | static_cast<DWORD>(y * 5);
                // The xor on the second and third vertices flips green and then blue, so colour
                // steps across every triangle.
                v.push_back({x + 0.3f, y + 0.2f, 0.5f, 1, colour, 0, 0});
                v.push_back({x + leg + 0.3f, y + 0.2f, 0.5f, 1, colour ^ 0xFF00, 0, 0});
                v.push_back({x + 0.3f, y + leg + 0.2f, 0.5f, 1, colour ^ 0xFF, 0, 0});
            }
        }
        t.DrawScreen(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(), static_cast<UINT>(v.size()));
        return;
    }
    // A quad larger than the target, rotated about its centre; two passes with different
    // depths so the depth test both passes and fails.
    for (int pass = 0; pass < 2; ++pass) {
        // half is 40.2, so before rotation the quad is 80.4 by 64.32 pixels, more than the 67x45
        // target, and its edges are clipped by the target.
        const float cx = kWidth * 0.5f, cy = kHeight * 0.5f, half = kWidth * 0.6f;
        // The second pass is turned a further 0.37 radians so its edges cross those of the first.
        const float angle = c.angle + static_cast<float>(pass) * 0.37f;
        const float ca = std::cos(angle), sa = std::sin(angle);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const DWORD colours[4] = {0xFFFF8040, 0xC040FF80, 0x808040FF, 0x20FFFFFF};
        ScreenVertex q[4];
        for (int i = 0; i < 4; ++i) {
            const float px = corners[i][0] * half, py = corners[i][1] * half * 0.8f;
            // Only the right-hand corners take far, so a value below 1 makes rhw vary across the
            // quad.
            const float rhw = corners[i][0] > 0 ? c.far : 1.0f;
            // u runs from 0.13 to scale + 0.13 and v from 0 to scale, so a scale above 1 repeats
            // the texture under WRAP and pushes coordinates past the edge under CLAMP.
            const float u = (corners[i][0] + 1) * 0.5f * c.scale + 0.13f, v = (corners[i][1] + 1) * 0.5f * c.scale;
            // Pass 1 runs from z 0.1 at the top corners to 0.7 at the bottom, so against pass 0's
            // 0.6 the LESSEQUAL test passes on part of the overlap and fails on the rest.
            float z = pass == 0 ? 0.6f : 0.4f + 0.3f * corners[i][1];
            if (c.flat) {
                z = pass == 0 ? 0.6f : 0.45f;
            }
            // Flat cases give all four corners colours[pass], so colour does not step; otherwise
            // the colours rotate by one corner per pass. u and v are passed multiplied by rhw,
            // which leaves them unchanged when far is 1.
            q[i] = {cx + px * ca - py * sa,
                    cy + px * sa + py * ca,
                    z,
                    rhw,
                    colours[c.flat ? pass : (i + pass) % 4],
                    u * rhw,
                    v * rhw};
        }
        // Two triangles sharing the diagonal from q[0] to q[2] make up the quad.
        const ScreenVertex list[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
        t.DrawScreen(D3DPT_TRIANGLELIST, 2, list, 6);
    }
}

// Colour and depth from each path are compared exactly against the SSE2 path, for each case and
// both target formats.
TEST(SpanPaths, EveryPathDrawsTheSse2PathsPixels)
{
    const Texels texels = MakeTexels(32, 16);
    for (const Case& c : kCases) {
        for (D3DFORMAT target : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
            std::vector<uint32_t> reference;
            std::vector<float> referenceDepth;
            for (SpanPath path : PathsOfThisCpu()) {
                Target t(kWidth, kHeight, target);
                t.pipeline.SetSpanPath(path);
                for (UINT y = 0; y < kHeight; ++y) {
                    for (UINT x = 0; x < kWidth; ++x) {
                        // The background has alpha 0x80 and position-varying colour, so blends
                        // read a non-uniform destination.
                        t.Pixel(x, y) = 0x80000000u | (x * 0x0A0B0C) | (y << 3);
                    }
                }
                SetUpCase(t, c, texels);
                DrawCase(t, c);
                std::vector<uint32_t> pixels;
                std::vector<float> depth;
                for (UINT y = 0; y < kHeight; ++y) {
                    for (UINT x = 0; x < kWidth; ++x) {
                        pixels.push_back(t.Pixel(x, y));
                        depth.push_back(t.Depth(x, y));
                    }
                }
                if (path == SpanPath::kSse2) {
                    reference = pixels;
                    referenceDepth = depth;
                    continue;
                }
                for (size_t i = 0; i < pixels.size(); ++i) {
                    ASSERT_EQ(pixels[i], reference[i]) << c.name << " on " << raster::SpanPathName(path) << ", target "
                                                       << target << ", pixel " << i % kWidth << "," << i / kWidth;
                    // This compares floats, so +0 and -0 compare equal here; the next test
                    // compares the bits.
                    ASSERT_EQ(depth[i], referenceDepth[i]) << c.name << " on " << raster::SpanPathName(path)
                                                           << ", depth " << i % kWidth << "," << i / kWidth;
                }
            }
        }
    }
}

// A row whose depth step is zero is shaded from its first depth, with its colour flat or
// stepped; but a -0 depth stepped by +0 is stored as +0 from the second pixel on, so those
// bits must follow the steps as well.
TEST(SpanPaths, ZeroStepsStoreTheDepthBitsTheStepsGive)
{
    struct Row {
        float z, zDx, colourDx;
    };
    // Rows mix signed-zero starts and steps, a nonzero depth with a zero or small step, and each
    // with colour flat (step 0) or stepped (0.5).
    const Row rows[] = {{-0.0f, 0.0f, 0.0f},  {0.0f, -0.0f, 0.0f},    {-0.0f, -0.0f, 0.0f},
                        {0.25f, 0.0f, 0.0f},  {0.25f, 1.0e-3f, 0.0f}, {-0.0f, 0.0f, 0.5f},
                        {-0.0f, -0.0f, 0.5f}, {0.25f, 0.0f, 0.5f},    {0.25f, 1.0e-3f, 0.5f}};
    // Depth ALWAYS with writes on means every pixel writes its depth, so each stored depth shows
    // what the stepping produced.
    raster::PixelSetup setup;
    setup.depthTest = setup.depthWrite = true;
    setup.depthFunc = D3DCMP_ALWAYS;
    constexpr int kRowPixels = 13;  // a whole group and a short one
    for (SpanPath path : PathsOfThisCpu()) {
        // The pair routine may be null on a path; the spans are then drawn one row at a time
        // below.
        const raster::SpanFunction span = raster::ChooseSpanFunction(setup, false, path);
        const raster::SpanPairFunction pair = raster::ChooseSpanPairFunction(setup, false, path);
        for (const Row& row : rows) {
            // Two rows: [0] by the general routine, [1] by the path's own (alone, then paired).
            uint32_t colour[2][2][kRowPixels] = {};
            float depth[2][2][kRowPixels] = {};
            for (int fast = 0; fast < 2; ++fast) {
                raster::SpanJob jobs[2];
                for (int r = 0; r < 2; ++r) {
                    raster::SpanJob& job = jobs[r];
                    // Resetting the job value-initialises every field not set below.
                    job = raster::SpanJob{};
                    job.setup = &setup;
                    job.colourRow = colour[fast][r];
                    job.depthRow = depth[fast][r];
                    job.x0 = 0;
                    job.x1 = kRowPixels;
                    job.attrCount = raster::kAttrTex;
                    job.q = 1.0f;
                    job.z = row.z;
                    job.zDx = row.zDx;
                    for (int i = 0; i < 4; ++i) {
                        // The four diffuse channels start at 40, 80, 120 and 160 and step by
                        // colourDx.
                        job.attr[raster::kAttrDiffuse + i] = 40.0f * static_cast<float>(i + 1);
                        job.attrDx[raster::kAttrDiffuse + i] = row.colourDx;
                    }
                }
                if (fast == 0) {
                    // The reference always comes from the general routine, one row at a time.
                    raster::GeneralSpanFunction(false)(jobs[0]);
                    raster::GeneralSpanFunction(false)(jobs[1]);
                } else if (pair != nullptr) {
                    pair(jobs[0], jobs[1]);
                } else {
                    span(jobs[0]);
                    span(jobs[1]);
                }
            }
            for (int r = 0; r < 2; ++r) {
                for (int x = 0; x < kRowPixels; ++x) {
                    EXPECT_EQ(colour[1][r][x], colour[0][r][x]) << raster::SpanPathName(path) << " z " << row.z;
                    uint32_t bits[2];
                    // Copying the bits is needed because -0.0f == +0.0f as floats; only the bit
                    // patterns show the sign.
                    std::memcpy(&bits[0], &depth[0][r][x], sizeof bits[0]);
                    std::memcpy(&bits[1], &depth[1][r][x], sizeof bits[1]);
                    EXPECT_EQ(bits[1], bits[0]) << raster::SpanPathName(path) << " z " << row.z << " step " << row.zDx
                                                << " colour step " << row.colourDx << " pixel " << x;
                }
            }
        }
    }
}

TEST(SpanPaths, SettingPicksAPathTheCpuHas)
{
    struct Row {
        const char* setting;
        bool cpuHasAvx2;
        bool ok;
        SpanPath path;
    };
    // Unset means AVX2 when the CPU has it and SSE2 otherwise, and an empty string behaves like
    // unset; only the exact lowercase names are accepted, "avx2" fails without CPU support, and
    // any other case, name or a leading space fails.
    const Row rows[] = {
        {nullptr, false, true, SpanPath::kSse2}, {nullptr, true, true, SpanPath::kAvx2},
        {"", true, true, SpanPath::kAvx2},       {"sse2", true, true, SpanPath::kSse2},
        {"avx2", true, true, SpanPath::kAvx2},   {"avx2", false, false, SpanPath::kSse2},
        {"AVX2", true, false, SpanPath::kSse2},  {"avx512", true, false, SpanPath::kSse2},
        {" sse2", true, false, SpanPath::kSse2},
    };
    for (const Row& row : rows) {
        SpanPath path = SpanPath::kSse2;
        const char* message = nullptr;
        const bool ok = raster::SpanPathFor(row.setting, row.cpuHasAvx2, &path, &message);
        const char* shown = row.setting != nullptr ? row.setting : "(unset)";
        EXPECT_EQ(ok, row.ok) << shown;
        // message is dereferenced in every row, so the test relies on SpanPathFor always setting
        // it, empty exactly when the setting is accepted.
        EXPECT_EQ(*message == '\0', row.ok) << shown;
        if (row.ok) {
            EXPECT_EQ(path, row.path) << shown;
        }
    }
}

// A fresh process reads the setting, so the test runs in a re-executed child.
TEST(SpanPathsDeathTest, BadSettingExitsWithCodeTwo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If SpanPathFromEnvironment returns, the child exits with 0 and the expectation fails; the
    // match text is a regular expression checked against the child's standard error.
    EXPECT_EXIT(
        {
            setenv("QUORVEX_RASTER_SIMD", "wide", 1);
            raster::SpanPathFromEnvironment();
            std::exit(0);
        },
        testing::ExitedWithCode(2), "QUORVEX_RASTER_SIMD=\"wide\" is not sse2 or avx2");
}

}  // namespace
