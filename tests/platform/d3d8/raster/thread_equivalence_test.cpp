// Drawing on several threads gives the pixels and depths of one thread, bit for bit: scenes
// of many random draws (every primitive type, fill and shade mode, blends, depth functions,
// textures, clipped perspective geometry) drawn with 1, 2 and 8 threads, with tiny bands
// and with the device's own band and size settings. The seeds are fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "platform/d3d8/raster/pipeline.h"
#include "platform/d3d8/raster/raster_threads.h"
#include "platform/d3d8/raster/worker_pool.h"
#include "tests/support/raster_fixture.h"

using raster_test::ScreenVertex;
using raster_test::Target;

namespace {

struct WorldVertex {  // FVF XYZ | DIFFUSE | TEX1
    float x, y, z;
    DWORD diffuse;
    float u, v;
};
constexpr DWORD kWorldFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Picture {
    std::vector<uint32_t> colour;
    std::vector<float> depth;
};

// What a width x height target holds, row by row.
Picture ReadPicture(Target& t, UINT width, UINT height)
{
    Picture picture;
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            picture.colour.push_back(t.Pixel(x, y));
            picture.depth.push_back(t.Depth(x, y));
        }
    }
    return picture;
}

// Draws `draws` random draws into a width x height target and returns what it holds.
Picture DrawScene(unsigned seed, int draws, UINT width, UINT height, const raster::ThreadingOptions& threading)
{
    std::mt19937 rng(seed);
    auto real = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    auto integer = [&](int a, int b) {
        return std::uniform_int_distribution<int>(a, b)(rng);
    };
    std::vector<uint32_t> texels[2];
    const UINT texSizes[2][2] = {{16, 8}, {64, 64}};
    for (int t = 0; t < 2; ++t) {
        texels[t].resize(texSizes[t][0] * texSizes[t][1]);
        for (uint32_t& texel : texels[t]) {
            texel = rng();
        }
    }
    const DWORD srcBlends[] = {D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_DESTCOLOR,
                               D3DBLEND_INVDESTALPHA};
    const DWORD destBlends[] = {D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DBLEND_SRCCOLOR, D3DBLEND_ONE};
    const D3DPRIMITIVETYPE types[] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN,
                                      D3DPT_LINELIST,     D3DPT_LINESTRIP,     D3DPT_POINTLIST};

    Target t(width, height, integer(0, 1) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
    t.pipeline.SetThreading(threading);
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            t.Pixel(x, y) = rng();
        }
    }
    D3DMATRIX& proj = t.state.projection;  // perspective, near 0.5, far 10
    std::memset(&proj, 0, sizeof proj);
    proj._11 = proj._22 = 1.0f;
    proj._33 = 10.0f / 9.5f;
    proj._34 = 1.0f;
    proj._43 = -0.5f * 10.0f / 9.5f;

    for (int draw = 0; draw < draws; ++draw) {
        DWORD* rs = t.state.renderStates;
        const int blend = integer(0, 4);
        rs[D3DRS_ALPHABLENDENABLE] = blend != 0;
        rs[D3DRS_SRCBLEND] = srcBlends[blend];
        rs[D3DRS_DESTBLEND] = destBlends[blend];
        rs[D3DRS_ALPHATESTENABLE] = integer(0, 3) == 0;
        rs[D3DRS_ALPHAFUNC] = integer(1, 8);
        rs[D3DRS_ALPHAREF] = integer(0, 255);
        rs[D3DRS_ZENABLE] = integer(0, 3) != 0;
        rs[D3DRS_ZFUNC] = integer(1, 8);
        rs[D3DRS_ZWRITEENABLE] = integer(0, 1);
        rs[D3DRS_CULLMODE] = integer(1, 3);
        rs[D3DRS_FILLMODE] =
            integer(0, 5) == 0 ? D3DFILL_WIREFRAME : (integer(0, 9) == 0 ? D3DFILL_POINT : D3DFILL_SOLID);
        rs[D3DRS_SHADEMODE] = integer(0, 3) == 0 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD;
        rs[D3DRS_LASTPIXEL] = integer(0, 1);
        rs[D3DRS_SPECULARENABLE] = integer(0, 4) == 0;  // the general span routine
        const int texture = integer(-1, 1);
        DWORD* s0 = t.state.stageStates[0];
        if (texture >= 0) {
            t.BindTexture(0, texels[texture].data(), texSizes[texture][0], texSizes[texture][1],
                          static_cast<INT>(texSizes[texture][0] * 4), D3DFMT_A8R8G8B8);
            s0[D3DTSS_COLOROP] = D3DTOP_MODULATE;
            s0[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
            s0[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
            s0[D3DTSS_ALPHAOP] = integer(0, 1) ? D3DTOP_MODULATE : D3DTOP_SELECTARG1;
            s0[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
            s0[D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
            s0[D3DTSS_MAGFILTER] = s0[D3DTSS_MINFILTER] = integer(0, 1) ? D3DTEXF_POINT : D3DTEXF_LINEAR;
            s0[D3DTSS_ADDRESSU] = integer(0, 3) == 0 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
        } else {
            t.state.textures[0] = raster::TextureView{};
            s0[D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
            s0[D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
            s0[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
            s0[D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
        }
        // Now and then a viewport smaller than the target.
        if (integer(0, 5) == 0) {
            t.state.viewport = D3DVIEWPORT8{static_cast<DWORD>(integer(0, width / 3)),
                                            static_cast<DWORD>(integer(0, height / 3)),
                                            width / 2,
                                            height / 2,
                                            0,
                                            1};
        } else {
            t.state.viewport = D3DVIEWPORT8{0, 0, width, height, 0.0f, 1.0f};
        }
        const D3DPRIMITIVETYPE type = types[integer(0, 5)];
        const UINT count = static_cast<UINT>(integer(1, 12));
        uint64_t needed = 0;
        raster::ElementsFor(type, count, &needed);
        // Mostly small primitives, some as large as the target.
        const float size = integer(0, 3) == 0 ? static_cast<float>(width) : real(2.0f, 20.0f);
        if (integer(0, 2) == 0) {
            std::vector<WorldVertex> v(needed);
            for (WorldVertex& p : v) {
                p = {real(-3, 3), real(-3, 3), real(-1, 6), static_cast<DWORD>(rng()), real(-2, 2), real(-2, 2)};
            }
            t.Draw(type, count, kWorldFvf, v.data(), sizeof(WorldVertex), static_cast<UINT>(v.size()));
        } else {
            std::vector<ScreenVertex> v(needed);
            const float cx = real(-10, static_cast<float>(width) + 10), cy = real(-10, static_cast<float>(height) + 10);
            const float rhw = integer(0, 1) ? 1.0f : real(0.1f, 2.0f);
            for (ScreenVertex& p : v) {
                p = {cx + real(-size, size),
                     cy + real(-size, size),
                     real(-0.2f, 1.2f),
                     rhw == 1.0f ? 1.0f : real(0.1f, 2.0f),
                     static_cast<DWORD>(rng()),
                     real(-3, 3),
                     real(-3, 3)};
            }
            t.DrawScreen(type, count, v.data(), static_cast<UINT>(v.size()));
        }
        if (integer(0, 15) == 0) {
            D3DRECT rect = {integer(0, 20), integer(0, 20), integer(10, 60), integer(10, 60)};
            t.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, rng(), real(0, 1), 1, &rect);
        }
    }
    return ReadPicture(t, width, height);
}

void ExpectSamePicture(const Picture& expected, const Picture& actual, UINT width, const char* what)
{
    ASSERT_EQ(expected.colour.size(), actual.colour.size());
    int reported = 0;
    for (size_t i = 0; i < expected.colour.size() && reported < 5; ++i) {
        if (expected.colour[i] != actual.colour[i] ||
            std::memcmp(&expected.depth[i], &actual.depth[i], sizeof(float)) != 0) {
            ++reported;
            ADD_FAILURE() << what << ": pixel " << i % width << "," << i / width << std::hex << " one thread "
                          << expected.colour[i] << " threaded " << actual.colour[i];
        }
    }
}

TEST(RasterThreads, ScenesMatchOneThreadWithTinyBands)
{
    constexpr UINT kWidth = 61, kHeight = 47;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const Picture one = DrawScene(seed, 60, kWidth, kHeight, raster_test::TestThreading(1));
        for (int threads : {2, 8}) {
            raster::ThreadingOptions options = raster_test::TestThreading(threads);
            options.bandRows = 1 + static_cast<int>(seed % 4);
            ExpectSamePicture(one, DrawScene(seed, 60, kWidth, kHeight, options), kWidth,
                              threads == 2 ? "2 threads" : "8 threads");
        }
    }
}

TEST(RasterThreads, ScenesMatchOneThreadWithTheDeviceSettings)
{
    // Large enough for several bands of 16 rows and for draws on both sides of the size
    // under which a draw is made at once.
    constexpr UINT kWidth = 320, kHeight = 200;
    for (unsigned seed = 100; seed < 104; ++seed) {
        raster::ThreadingOptions options;
        const Picture one = DrawScene(seed, 80, kWidth, kHeight, options);
        for (int threads : {2, 8}) {
            options.threads = threads;
            ExpectSamePicture(one, DrawScene(seed, 80, kWidth, kHeight, options), kWidth,
                              threads == 2 ? "2 threads" : "8 threads");
        }
    }
}

// Draws of thousands of vertices transform them on every drawing thread, and draws of
// thousands of primitives are set up and binned there, in parts; the vertices, and so the
// pixels, must be those of one thread, with every part's primitives between the draws queued
// before and after it, in their order.
Picture DrawManyVertices(const raster::ThreadingOptions& threading)
{
    constexpr UINT kWidth = 96, kHeight = 64;
    std::mt19937 rng(7);
    auto real = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    Target t(kWidth, kHeight);
    t.pipeline.SetThreading(threading);
    t.state.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    DWORD* rs = t.state.renderStates;
    // Blended, so the order of overlapping primitives shows.
    rs[D3DRS_ALPHABLENDENABLE] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    t.Quad(0, 0, kWidth, kHeight, 0x80406080, 0.9f);  // queued before the large draws
    t.state.projection._11 = 1.0f;
    t.state.projection._22 = 1.5f;
    t.state.projection._33 = 1.0f;
    t.state.projection._34 = 1.0f;
    t.state.projection._43 = -0.2f;
    t.state.projection._44 = 0.0f;
    std::vector<WorldVertex> v(3 * 3000);  // more than a task of vertices, several times over
    for (WorldVertex& p : v) {
        p = {real(-3, 3), real(-3, 3), real(0.5f, 6), static_cast<DWORD>(rng()), real(-2, 2), real(-2, 2)};
    }
    const UINT count = static_cast<UINT>(v.size());
    t.Draw(D3DPT_TRIANGLELIST, 3000, kWorldFvf, v.data(), sizeof(WorldVertex), count);
    std::vector<WORD> indices(3 * 2000);
    for (WORD& i : indices) {
        i = static_cast<WORD>(rng() % v.size() % 65536);
    }
    t.Draw(D3DPT_TRIANGLELIST, 2000, kWorldFvf, v.data(), sizeof(WorldVertex), count, indices.data(),
           static_cast<UINT>(indices.size()));
    // Strips and fans share vertices across the parts; outlines and dots make several
    // primitives of one.
    rs[D3DRS_FILLMODE] = D3DFILL_WIREFRAME;
    t.Draw(D3DPT_TRIANGLESTRIP, 2500, kWorldFvf, v.data(), sizeof(WorldVertex), count);
    rs[D3DRS_FILLMODE] = D3DFILL_POINT;
    t.Draw(D3DPT_TRIANGLEFAN, 2500, kWorldFvf, v.data() + 3000, sizeof(WorldVertex), count - 3000);
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    t.Draw(D3DPT_LINELIST, 2200, kWorldFvf, v.data(), sizeof(WorldVertex), count);
    rs[D3DRS_ZFUNC] = D3DCMP_ALWAYS;
    t.state.projection = t.state.world;        // identity: the quad below is in screen space anyway
    t.Quad(10, 10, 60, 50, 0x60FF2010, 0.1f);  // queued after them
    return ReadPicture(t, kWidth, kHeight);
}

TEST(RasterThreads, LargeDrawsTransformOnEveryThreadAndMatchOneThread)
{
    raster::ThreadingOptions options;
    const Picture one = DrawManyVertices(options);
    size_t drawn = 0;
    for (uint32_t c : one.colour) {
        drawn += c != 0 ? 1 : 0;
    }
    EXPECT_GT(drawn, one.colour.size() / 4);
    for (int threads : {2, 8}) {
        options.threads = threads;
        ExpectSamePicture(one, DrawManyVertices(options), 96, threads == 2 ? "2 threads" : "8 threads");
        // Tiny bands and every draw queued: each part spreads over many bands.
        raster::ThreadingOptions tiny = raster_test::TestThreading(threads);
        ExpectSamePicture(one, DrawManyVertices(tiny), 96,
                          threads == 2 ? "2 threads, tiny bands" : "8 threads, tiny bands");
    }
}

// Large draws of every primitive type, with and without indices, and some so small on screen
// that one thread would draw them at once: each must give the pixels of one thread, whichever
// way it is transformed and binned.
Picture DrawLargeOfEveryType(const raster::ThreadingOptions& threading)
{
    constexpr UINT kWidth = 96, kHeight = 64;
    constexpr UINT kPrimitives = 3000;  // several parts, and a part several chunks of vertices
    std::mt19937 rng(11);
    auto real = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    Target t(kWidth, kHeight);
    t.pipeline.SetThreading(threading);
    DWORD* rs = t.state.renderStates;
    rs[D3DRS_ALPHABLENDENABLE] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    rs[D3DRS_ZENABLE] = D3DZB_FALSE;
    rs[D3DRS_CULLMODE] = D3DCULL_NONE;
    const D3DPRIMITIVETYPE types[] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN,
                                      D3DPT_LINELIST,     D3DPT_LINESTRIP,     D3DPT_POINTLIST};
    int draw = 0;
    for (D3DPRIMITIVETYPE type : types) {
        for (bool indexed : {false, true}) {
            for (bool tiny : {false, true}) {
                rs[D3DRS_SHADEMODE] = draw % 3 == 0 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD;
                ++draw;
                uint64_t needed = 0;
                raster::ElementsFor(type, kPrimitives, &needed);
                // Neighbouring vertices lie close, so strips and fans make small primitives too.
                std::vector<ScreenVertex> v(needed);
                float x = real(0, kWidth), y = real(0, kHeight);
                const float reach = tiny ? 0.0f : 6.0f;
                for (ScreenVertex& p : v) {
                    if (!tiny && rng() % 8 == 0) {
                        x = real(0, kWidth);
                        y = real(0, kHeight);
                    }
                    p = {tiny ? 40.0f + real(0, 2) : x + real(-reach, reach),
                         tiny ? 30.0f + real(0, 2) : y + real(-reach, reach),
                         0.5f,
                         1.0f,
                         static_cast<DWORD>(rng()),
                         0.0f,
                         0.0f};
                }
                if (indexed) {
                    std::vector<WORD> indices(needed);
                    for (size_t i = 0; i < indices.size(); ++i) {
                        indices[i] = static_cast<WORD>(needed - 1 - i);
                    }
                    t.Draw(type, kPrimitives, raster_test::kScreenFvf, v.data(), sizeof(ScreenVertex),
                           static_cast<UINT>(v.size()), indices.data(), static_cast<UINT>(indices.size()));
                } else {
                    t.DrawScreen(type, kPrimitives, v.data(), static_cast<UINT>(v.size()));
                }
            }
        }
    }
    return ReadPicture(t, kWidth, kHeight);
}

TEST(RasterThreads, LargeDrawsOfEveryTypeMatchOneThread)
{
    raster::ThreadingOptions options;
    const Picture one = DrawLargeOfEveryType(options);
    for (int threads : {2, 8}) {
        options.threads = threads;
        ExpectSamePicture(one, DrawLargeOfEveryType(options), 96, threads == 2 ? "2 threads" : "8 threads");
        ExpectSamePicture(one, DrawLargeOfEveryType(raster_test::TestThreading(threads)), 96,
                          threads == 2 ? "2 threads, tiny bands" : "8 threads, tiny bands");
    }
}

// Triangles are binned only to the bands their rows fall in, found from their snapped
// vertices: one whose top or bottom lies a hair either side of a band's first row must keep
// every row it has, queued alone or in a large draw set up in parts.
Picture DrawTrianglesAtBandEdges(const raster::ThreadingOptions& threading, bool oneDraw)
{
    constexpr UINT kWidth = 120, kHeight = 40;
    constexpr int kBandRows = 8;
    // Offsets from a band edge: snapping rounds to 1/256 of a pixel, half-way up.
    const float offsets[] = {-1.0f / 256, -1.0f / 512 - 1.0f / 4096,
                             -1.0f / 512, -1.0f / 1024,
                             0.0f,        1.0f / 1024,
                             1.0f / 512,  1.0f / 256,
                             -0.5f,       0.5f};
    std::vector<ScreenVertex> v;
    DWORD colour = 0x80204080u;
    while (v.size() < 3 * 2400) {  // enough for a draw set up in parts
        for (float top : offsets) {
            for (float bottom : offsets) {
                for (int edge = kBandRows; edge < static_cast<int>(kHeight); edge += kBandRows) {
                    const float x = static_cast<float>((v.size() / 3) % 110) + 0.25f;
                    colour = colour * 1664525u + 1013904223u;
                    // One triangle from just around an edge down, one from above down to it.
                    const float e = static_cast<float>(edge);
                    v.push_back({x, e + top, 0.5f, 1.0f, colour | 0x80000000u, 0, 0});
                    v.push_back({x + 4.0f, e + top, 0.5f, 1.0f, colour ^ 0xFF00u, 0, 0});
                    v.push_back({x + 1.0f, e + 3.0f + bottom, 0.5f, 1.0f, colour ^ 0xFFu, 0, 0});
                    v.push_back({x + 2.0f, e - 3.0f + top, 0.5f, 1.0f, colour ^ 0xFF0000u, 0, 0});
                    v.push_back({x + 6.0f, e + bottom, 0.5f, 1.0f, colour, 0, 0});
                    v.push_back({x, e + bottom, 0.5f, 1.0f, colour ^ 0xF0F0u, 0, 0});
                }
            }
        }
    }
    Target t(kWidth, kHeight);
    t.pipeline.SetThreading(threading);
    DWORD* rs = t.state.renderStates;
    rs[D3DRS_ALPHABLENDENABLE] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    rs[D3DRS_ZENABLE] = D3DZB_FALSE;
    rs[D3DRS_CULLMODE] = D3DCULL_NONE;
    const UINT triangles = static_cast<UINT>(v.size() / 3);
    if (oneDraw) {
        t.DrawScreen(D3DPT_TRIANGLELIST, triangles, v.data(), static_cast<UINT>(v.size()));
    } else {
        for (UINT i = 0; i < triangles; i += 100) {
            const UINT count = triangles - i < 100 ? triangles - i : 100;
            t.DrawScreen(D3DPT_TRIANGLELIST, count, v.data() + 3 * i, 3 * count);
        }
    }
    return ReadPicture(t, kWidth, kHeight);
}

TEST(RasterThreads, TrianglesAtBandEdgesKeepEveryRow)
{
    for (bool oneDraw : {true, false}) {
        const Picture one = DrawTrianglesAtBandEdges(raster_test::TestThreading(1), oneDraw);
        for (int threads : {2, 8}) {
            for (int bandRows : {1, 8, 16}) {
                raster::ThreadingOptions options = raster_test::TestThreading(threads);
                options.bandRows = bandRows;
                ExpectSamePicture(one, DrawTrianglesAtBandEdges(options, oneDraw), 120,
                                  oneDraw ? "one large draw" : "many small draws");
            }
        }
    }
}

TEST(RasterThreads, QueuedDrawsKeepTheirStateAndTexture)
{
    // State and texture bindings change between draws that are still queued: each draw keeps
    // what it was given.
    std::vector<uint32_t> red(4, 0xFFFF0000u), blue(4, 0xFF0000FFu);
    Target t(32, 32);
    t.pipeline.SetThreading(raster_test::TestThreading(8));
    DWORD* s0 = t.state.stageStates[0];
    s0[D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    s0[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t.BindTexture(0, red.data(), 2, 2, 8, D3DFMT_A8R8G8B8);
    t.Quad(0, 0, 16, 32, 0xFFFFFFFF);
    t.BindTexture(0, blue.data(), 2, 2, 8, D3DFMT_A8R8G8B8);
    t.Quad(16, 0, 32, 32, 0xFFFFFFFF);
    t.state.viewport = D3DVIEWPORT8{0, 0, 32, 8, 0.0f, 1.0f};
    s0[D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
    t.Quad(0, 0, 32, 32, 0xFF00FF00);
    EXPECT_TRUE(t.pipeline.HasQueuedDraws());
    EXPECT_EQ(t.Pixel(3, 20), 0xFFFF0000u);
    EXPECT_EQ(t.Pixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(t.Pixel(20, 7), 0xFF00FF00u);
    EXPECT_FALSE(t.pipeline.HasQueuedDraws());
}

TEST(RasterThreads, SmallDrawsAreMadeAtOnceAndLargeOnesQueued)
{
    Target t(256, 256);
    raster::ThreadingOptions options;
    options.threads = 4;
    t.pipeline.SetThreading(options);
    t.Quad(0, 0, 16, 16, 0xFFFFFFFF);  // 256 pixels: drawn before Draw returns
    EXPECT_FALSE(t.pipeline.HasQueuedDraws());
    t.Quad(0, 0, 256, 256, 0xFF808080);
    EXPECT_TRUE(t.pipeline.HasQueuedDraws());
    t.Quad(0, 0, 16, 16, 0xFF102030);  // queued behind the large one, so it lands on top
    EXPECT_TRUE(t.pipeline.HasQueuedDraws());
    EXPECT_EQ(t.Pixel(5, 5), 0xFF102030u);
    EXPECT_EQ(t.Pixel(100, 100), 0xFF808080u);
}

TEST(RasterThreads, SettingIsCheckedAndBadValuesAreRefused)
{
    struct Case {
        const char* setting;
        unsigned cores;
        bool usable;
        int threads;  // when usable
        bool reported;
    };
    const Case cases[] = {
        {nullptr, 8, true, 8, false},    {"", 8, true, 8, false},   {"3", 8, true, 3, false},
        {" 12 ", 8, true, 12, false},    {"1", 8, true, 1, false},  {nullptr, 0, true, 1, false},
        {nullptr, 200, true, 64, false}, {"65", 8, true, 64, true}, {"99999999999999999999", 8, true, 64, true},
        {"0", 8, false, 0, true},        {"-1", 8, false, 0, true}, {"-2", 8, false, 0, true},
        {"abc", 8, false, 0, true},      {"2x", 8, false, 0, true}, {"4.5", 4, false, 0, true},
        {" ", 8, false, 0, true},
    };
    for (const Case& c : cases) {
        const char* shown = c.setting != nullptr ? c.setting : "unset";
        const char* message = nullptr;
        int threads = -1;
        EXPECT_EQ(raster::RasterThreadsFor(c.setting, c.cores, &threads, &message), c.usable) << shown;
        if (c.usable) {
            EXPECT_EQ(threads, c.threads) << shown;
        }
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(*message != '\0', c.reported) << shown << ": " << message;
    }
}

// A fresh process reads the setting, so the test runs in a re-executed child.
TEST(RasterThreadsDeathTest, RefusedSettingExitsWithCodeTwo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("QUORVEX_RASTER_THREADS", "abc", 1);
            raster::RasterThreadsFromEnvironment();
            std::exit(0);
        },
        testing::ExitedWithCode(2), "QUORVEX_RASTER_THREADS=\"abc\" is not a whole number");
}

TEST(RasterThreads, PoolRunsEveryTaskOnceWhateverTheCount)
{
    for (int threads : {1, 2, 8}) {
        raster::WorkerPool pool(threads);
        for (int count : {1, 3, 8, 100, 1000}) {
            std::vector<int> runs(static_cast<size_t>(count), 0);
            pool.Run(
                count, [](void* context, int task) { ++(*static_cast<std::vector<int>*>(context))[task]; }, &runs);
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(runs[static_cast<size_t>(i)], 1) << threads << " threads, task " << i << " of " << count;
            }
        }
    }
}

TEST(RasterThreads, PoolLetsOtherThreadsEmptyAHeldUpLane)
{
    // Whichever thread takes task 0 waits there until every other task is done, the rest of
    // its own lane's too: the other threads must take them.
    struct Job {
        std::atomic<int> done{0};
        int count = 0;
        bool waitedOut = false;
    };
    for (int threads : {2, 4, 8}) {
        raster::WorkerPool pool(threads);
        Job job;
        job.count = 8 * threads;
        pool.Run(
            job.count,
            [](void* context, int task) {
                Job& j = *static_cast<Job*>(context);
                if (task == 0) {
                    // Bounded, so that a pool that never hands the tasks over fails and ends.
                    for (int i = 0; i < 20000 && j.done.load() < j.count - 1; ++i) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    j.waitedOut = j.done.load() < j.count - 1;
                }
                j.done.fetch_add(1);
            },
            &job);
        EXPECT_FALSE(job.waitedOut) << threads << " threads";
        EXPECT_EQ(job.done.load(), job.count) << threads << " threads";
    }
}

}  // namespace
