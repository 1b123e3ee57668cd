// Texture sampling: texel formats, addressing, point and bilinear filters, 1:1 mapping and
// mip selection, through the sampler and through whole draws.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d8/raster/pipeline.h"
#include "platform/d3d8/raster/texture_sampler.h"
#include "tests/support/raster_fixture.h"

using raster_test::Target;

namespace {

TEST(SamplerFormats, EveryTextureFormatReadsAsArgb)
{
    struct Case {
        D3DFORMAT format;
        uint32_t stored;
        uint32_t expected;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x80112233, 0x80112233}, {D3DFMT_X8R8G8B8, 0x00112233, 0xFF112233},
        {D3DFMT_R5G6B5, 0xF800, 0xFFFF0000},       {D3DFMT_R5G6B5, 0x07E0, 0xFF00FF00},
        {D3DFMT_R5G6B5, 0x8410, 0xFF848284},  // 10000 100000 10000: bits replicated down
        {D3DFMT_X1R5G5B5, 0x7C00, 0xFFFF0000},     {D3DFMT_A1R5G5B5, 0x801F, 0xFF0000FF},
        {D3DFMT_A1R5G5B5, 0x03E0, 0x0000FF00},     {D3DFMT_A4R4G4B4, 0x8F40, 0x88FF4400},
    };
    for (const Case& c : cases) {
        raster::TextureLevelView level;
        uint32_t storage = c.stored;
        level.bits = &storage;
        level.width = 1;
        level.height = 1;
        level.pitch = 4;
        level.format = c.format;
        EXPECT_EQ(raster::ReadTexel(level, 0, 0), c.expected) << c.format << " " << std::hex << c.stored;
    }
}

class SamplerFixture : public ::testing::Test {
protected:
    // A 4x1 texture: texels 0x10, 0x20, 0x30, 0x40 in every channel.
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            texels_[i] = 0xFF000000u | (0x10101u * static_cast<uint32_t>((i + 1) * 0x10));
        }
        view_ = raster::TextureView{};
        view_.levelCount = 1;
        view_.levels[0] = raster::TextureLevelView{texels_, 4, 1, 16, D3DFMT_A8R8G8B8};
        sampler_.texture = &view_;
        sampler_.addressV = D3DTADDRESS_CLAMP;
    }
    uint32_t Point(float u) { return raster::SampleTexture(sampler_, u, 0.5f, 0.0f) & 0xFF; }

    uint32_t texels_[4];
    raster::TextureView view_;
    raster::Sampler sampler_;
};

TEST_F(SamplerFixture, AddressingModes)
{
    struct Case {
        DWORD mode;
        float u;
        uint32_t expected;
    };
    const Case cases[] = {
        {D3DTADDRESS_WRAP, 1.125f, 0x10},        {D3DTADDRESS_WRAP, -0.125f, 0x40},
        {D3DTADDRESS_MIRROR, 1.125f, 0x40},      {D3DTADDRESS_MIRROR, 1.875f, 0x10},
        {D3DTADDRESS_MIRROR, -0.125f, 0x10},     {D3DTADDRESS_CLAMP, 3.0f, 0x40},
        {D3DTADDRESS_CLAMP, -2.0f, 0x10},        {D3DTADDRESS_BORDER, 1.125f, 0x77},
        {D3DTADDRESS_BORDER, 0.625f, 0x30},      {D3DTADDRESS_MIRRORONCE, -0.125f, 0x10},
        {D3DTADDRESS_MIRRORONCE, -0.375f, 0x20}, {D3DTADDRESS_MIRRORONCE, -3.0f, 0x40},
    };
    sampler_.border = 0xFF777777;
    for (const Case& c : cases) {
        sampler_.addressU = c.mode;
        EXPECT_EQ(Point(c.u), c.expected) << c.mode << " u=" << c.u;
    }
}

TEST_F(SamplerFixture, PointSamplingPicksTheTexelUnderTheCoordinate)
{
    // u * width: texel 1 covers 1.0 up to (not including) 2.0.
    EXPECT_EQ(Point(0.25f), 0x20u);
    EXPECT_EQ(Point(0.499f), 0x20u);
    EXPECT_EQ(Point(0.5f), 0x30u);
    // A coordinate a float rounding error short of a texel edge still reads that texel.
    EXPECT_EQ(Point(0.5f - 1e-7f), 0x30u);
}

TEST_F(SamplerFixture, BilinearWeightsByDistanceToTexelCentres)
{
    sampler_.magFilter = sampler_.minFilter = D3DTEXF_LINEAR;
    sampler_.addressU = D3DTADDRESS_CLAMP;
    auto linear = [&](float u) {
        return raster::SampleTexture(sampler_, u, 0.5f, 0.0f) & 0xFF;
    };
    EXPECT_EQ(linear(0.375f), 0x20u);   // a texel centre: that texel alone
    EXPECT_EQ(linear(0.5f), 0x28u);     // halfway between 0x20 and 0x30
    EXPECT_EQ(linear(0.4375f), 0x24u);  // a quarter of the way
    EXPECT_EQ(linear(0.0f), 0x10u);     // clamped at the edge
    sampler_.addressU = D3DTADDRESS_WRAP;
    EXPECT_EQ(linear(0.0f), 0x28u);  // wraps: half of 0x40 and half of 0x10
}

TEST(SamplerDraw, TextureDrawnOneToOneLandsEachTexelOnOnePixel)
{
    std::vector<uint32_t> texels(8 * 8);
    for (int i = 0; i < 64; ++i) {
        texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030507);
    }
    for (DWORD filter : {static_cast<DWORD>(D3DTEXF_POINT), static_cast<DWORD>(D3DTEXF_LINEAR)}) {
        Target t(16, 16);
        t.BindTexture(0, texels.data(), 8, 8, 32, D3DFMT_A8R8G8B8);
        DWORD* s0 = t.state.stageStates[0];
        s0[D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        s0[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s0[D3DTSS_MAGFILTER] = s0[D3DTSS_MINFILTER] = filter;
        // Point sampling on pixel edges; bilinear needs the quad moved half a pixel so texel
        // centres meet pixel centres.
        float o = filter == D3DTEXF_LINEAR ? -0.5f : 0.0f;
        t.Quad(4 + o, 4 + o, 12 + o, 12 + o, 0xFFFFFFFF);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(t.Pixel(4 + x, 4 + y), texels[y * 8 + x]) << "filter " << filter << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(t.Pixel(3, 4), 0u);
        EXPECT_EQ(t.Pixel(12, 4), 0u);
    }
}

TEST(SamplerDraw, MipFilterPicksTheLevelForTheFootprint)
{
    // Level 0 (8x8) red, level 1 (4x4) green, level 2 (2x2) blue, level 3 (1x1) white.
    std::vector<uint32_t> l0(64, 0xFFFF0000), l1(16, 0xFF00FF00), l2(4, 0xFF0000FF), l3(1, 0xFFFFFFFF);
    auto draw = [&](DWORD mip, float size) {
        Target t(16, 16);
        raster::TextureView& view = t.state.textures[0];
        view.levelCount = 4;
        view.levels[0] = raster::TextureLevelView{l0.data(), 8, 8, 32, D3DFMT_A8R8G8B8};
        view.levels[1] = raster::TextureLevelView{l1.data(), 4, 4, 16, D3DFMT_A8R8G8B8};
        view.levels[2] = raster::TextureLevelView{l2.data(), 2, 2, 8, D3DFMT_A8R8G8B8};
        view.levels[3] = raster::TextureLevelView{l3.data(), 1, 1, 4, D3DFMT_A8R8G8B8};
        DWORD* s0 = t.state.stageStates[0];
        s0[D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        s0[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s0[D3DTSS_MIPFILTER] = mip;
        t.Quad(0, 0, size, size, 0xFFFFFFFF);
        return t.Pixel(0, 0);
    };
    EXPECT_EQ(draw(D3DTEXF_NONE, 2), 0xFFFF0000u);   // no mip filter: level 0 only
    EXPECT_EQ(draw(D3DTEXF_POINT, 8), 0xFFFF0000u);  // one texel per pixel
    EXPECT_EQ(draw(D3DTEXF_POINT, 4), 0xFF00FF00u);  // two texels per pixel
    EXPECT_EQ(draw(D3DTEXF_POINT, 2), 0xFF0000FFu);  // four
    EXPECT_EQ(draw(D3DTEXF_POINT, 1), 0xFFFFFFFFu);  // eight: the last level
    // Linear between levels: at 1.5 (footprint 2^1.5) halfway between green and blue.
    uint32_t mid = draw(D3DTEXF_LINEAR, 8.0f / 2.8284271f);
    EXPECT_TRUE(raster_test::Near(mid, 0xFF008080, 2)) << std::hex << mid;
}

}  // namespace
