// The device's state: documented defaults, stored values, lights and transforms.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/device.h"
#include "tests/support/device_fixture.h"

namespace {

using d3d8_test::D3D8Device;

// Render states hold float values as their raw 32-bit pattern, so the fog and point-size
// expectations are built by copying a float's bytes into a DWORD. Using memcpy does this without
// the aliasing that a pointer cast would need.
DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TEST_F(D3D8Device, RenderStateDefaults)
{
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD expected;
    };
    // These are the values expected straight after the fixture creates the device. Each entry is
    // read on its own, so a failure message names the state number that differs.
    const Case cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},  // the device was made with a depth buffer
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_LASTPIXEL, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_DITHERENABLE, FALSE},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_FOGCOLOR, 0},
        {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRS_FOGSTART, FloatBits(0.0f)},
        {D3DRS_FOGEND, FloatBits(1.0f)},
        {D3DRS_FOGDENSITY, FloatBits(1.0f)},
        {D3DRS_RANGEFOGENABLE, FALSE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xffffffff},
        {D3DRS_STENCILWRITEMASK, 0xffffffff},
        {D3DRS_TEXTUREFACTOR, 0xffffffff},
        {D3DRS_WRAP0, 0},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_AMBIENT, 0},
        {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_LOCALVIEWER, TRUE},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
        {D3DRS_SOFTWAREVERTEXPROCESSING, TRUE},  // made with software vertex processing
        {D3DRS_POINTSIZE, FloatBits(1.0f)},
        {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
        {D3DRS_MULTISAMPLEMASK, 0xffffffff},
        {D3DRS_COLORWRITEENABLE, 0x0f},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    };
    for (const Case& c : cases) {
        // The getter must overwrite this marker, so a call that returns D3D_OK without writing
        // anything fails the comparison that follows.
        DWORD value = 0xdeadbeef;
        // ASSERT stops at the first state the device refuses, because checking the untouched
        // marker would only repeat that failure.
        ASSERT_EQ(device_->GetRenderState(c.state, &value), D3D_OK) << "state " << c.state;
        EXPECT_EQ(value, c.expected) << "state " << c.state;
    }
}

TEST_F(D3D8Device, TextureStageDefaults)
{
    // All eight stages are checked, and only COLOROP, ALPHAOP and TEXCOORDINDEX depend on the
    // stage. Stage 0 modulates colour and selects texture alpha, while later stages start
    // disabled. Each stage's coordinate index equals its own number, e.g. stage 5 reads set 5.
    for (DWORD stage = 0; stage < 8; ++stage) {
        struct Case {
            D3DTEXTURESTAGESTATETYPE type;
            DWORD expected;
        };
        const Case cases[] = {
            {D3DTSS_COLOROP, stage == 0 ? static_cast<DWORD>(D3DTOP_MODULATE) : static_cast<DWORD>(D3DTOP_DISABLE)},
            {D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {D3DTSS_COLORARG2, D3DTA_CURRENT},
            {D3DTSS_ALPHAOP, stage == 0 ? static_cast<DWORD>(D3DTOP_SELECTARG1) : static_cast<DWORD>(D3DTOP_DISABLE)},
            {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
            {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
            {D3DTSS_TEXCOORDINDEX, stage},
            {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
            {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
            {D3DTSS_BORDERCOLOR, 0},
            {D3DTSS_MAGFILTER, D3DTEXF_POINT},
            {D3DTSS_MINFILTER, D3DTEXF_POINT},
            {D3DTSS_MIPFILTER, D3DTEXF_NONE},
            {D3DTSS_MAXANISOTROPY, 1},
            {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
        };
        for (const Case& c : cases) {
            DWORD value = 0xdeadbeef;
            ASSERT_EQ(device_->GetTextureStageState(stage, c.type, &value), D3D_OK);
            EXPECT_EQ(value, c.expected) << "stage " << stage << " type " << c.type;
        }
    }
}

TEST_F(D3D8Device, StatesStoreWhatTheyAreGivenAndRefuseUnknownSlots)
{
    // Values come back exactly as stored, floats included bit for bit: 12.5 returns
    // FloatBits(12.5f). Stage 7, the last of the eight, is also writable.
    ASSERT_EQ(device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME), D3D_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_FOGSTART, FloatBits(12.5f)), D3D_OK);
    DWORD value = 0;
    ASSERT_EQ(device_->GetRenderState(D3DRS_FILLMODE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DFILL_WIREFRAME));
    ASSERT_EQ(device_->GetRenderState(D3DRS_FOGSTART, &value), D3D_OK);
    EXPECT_EQ(value, FloatBits(12.5f));
    ASSERT_EQ(device_->SetTextureStageState(7, D3DTSS_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(device_->GetTextureStageState(7, D3DTSS_MINFILTER, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));

    // Slots outside the tables must not write past them.
    EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(0), 1), D3DERR_INVALIDCALL);
    // All three type values are refused, including one far outside any table. A null output
    // pointer is refused rather than written through.
    EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(174), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(100000), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->GetRenderState(D3DRS_FILLMODE, nullptr), D3DERR_INVALIDCALL);
    // Stage 8 is one past the eight stages checked above. Types 29 and 12 are refused at a valid
    // stage, so the type check stands apart from the stage check.
    EXPECT_EQ(device_->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(29), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(12), 1), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Device, TransformsStartAsIdentityAndMultiplyOnTheLeft)
{
    D3DMATRIX matrix;
    // A fresh world transform reads back as the 4x4 identity.
    ASSERT_EQ(device_->GetTransform(D3DTS_WORLD, &matrix), D3D_OK);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(matrix.m[r][c], r == c ? 1.0f : 0.0f);
        }
    }

    D3DMATRIX scale = {};
    scale._11 = 2.0f;
    scale._22 = 2.0f;
    scale._33 = 2.0f;
    scale._44 = 1.0f;
    D3DMATRIX translate = {};
    translate._11 = translate._22 = translate._33 = translate._44 = 1.0f;
    translate._41 = 5.0f;
    ASSERT_EQ(device_->SetTransform(D3DTS_VIEW, &translate), D3D_OK);
    // The given matrix applies first: scale, then translate, so the offset stays 5.
    ASSERT_EQ(device_->MultiplyTransform(D3DTS_VIEW, &scale), D3D_OK);
    // MultiplyTransform stores the given matrix times the current one, in row-vector order. So
    // scale × translate keeps translate's row 4 and gives _41 = 5, while translate × scale would
    // give 5 × 2 = 10; _11 is 2 either way.
    ASSERT_EQ(device_->GetTransform(D3DTS_VIEW, &matrix), D3D_OK);
    EXPECT_EQ(matrix._11, 2.0f);
    EXPECT_EQ(matrix._41, 5.0f);

    // D3DTS_WORLDMATRIX(255) is stored apart from D3DTS_WORLD, whose _11 stays 1 afterwards.
    // WORLDMATRIX(256) is refused, as are type 1 and a null matrix.
    ASSERT_EQ(device_->SetTransform(D3DTS_WORLDMATRIX(255), &scale), D3D_OK);
    ASSERT_EQ(device_->GetTransform(D3DTS_WORLDMATRIX(255), &matrix), D3D_OK);
    EXPECT_EQ(matrix._11, 2.0f);
    ASSERT_EQ(device_->GetTransform(D3DTS_WORLD, &matrix), D3D_OK);
    EXPECT_EQ(matrix._11, 1.0f);
    // The last texture transform, D3DTS_TEXTURE7, is a valid slot.
    ASSERT_EQ(device_->SetTransform(D3DTS_TEXTURE7, &scale), D3D_OK);
    EXPECT_EQ(device_->SetTransform(D3DTS_WORLDMATRIX(256), &scale), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(1), &scale), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetTransform(D3DTS_VIEW, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Device, ViewportDefaultsAndLimits)
{
    D3DVIEWPORT8 viewport;
    // The viewport defaults to 0, 0, 800 by 600 with depth 0 to 1. The refusals below show that
    // 800 by 600 is also the limit for X plus Width and Y plus Height.
    ASSERT_EQ(device_->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Y, 0u);
    EXPECT_EQ(viewport.Width, 800u);
    EXPECT_EQ(viewport.Height, 600u);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);

    const D3DVIEWPORT8 inside = {100, 50, 700, 550, 0.25f, 0.75f};
    ASSERT_EQ(device_->SetViewport(&inside), D3D_OK);
    ASSERT_EQ(device_->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, 100u);
    EXPECT_EQ(viewport.MaxZ, 0.75f);

    // The refused viewports are: width 801; X 100 plus width 701, again 801; zero width; MinZ
    // below 0; MaxZ above 1; and X 0xffffffff with width 2. That last 32-bit sum wraps to 1, so
    // the bound check cannot rest on the wrapped sum.
    const D3DVIEWPORT8 refused[] = {
        {0, 0, 801, 600, 0.0f, 1.0f},  {100, 0, 701, 600, 0.0f, 1.0f}, {0, 0, 0, 600, 0.0f, 1.0f},
        {0, 0, 800, 600, -0.5f, 1.0f}, {0, 0, 800, 600, 0.0f, 2.0f},   {0xffffffffu, 0, 2, 600, 0.0f, 1.0f},
    };
    for (const D3DVIEWPORT8& v : refused) {
        EXPECT_EQ(device_->SetViewport(&v), D3DERR_INVALIDCALL)
            << v.X << "," << v.Y << " " << v.Width << "x" << v.Height;
    }
    ASSERT_EQ(device_->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, 100u);  // refusals change nothing
}

TEST_F(D3D8Device, MaterialRoundTripAndNullRefused)
{
    D3DMATERIAL8 material = {};
    // The material starts all zero. After a set, a get must return identical bytes, and memcmp
    // compares every float at once.
    ASSERT_EQ(device_->GetMaterial(&material), D3D_OK);
    EXPECT_EQ(material.Diffuse.r, 0.0f);
    EXPECT_EQ(material.Power, 0.0f);
    material.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    material.Power = 10.0f;
    ASSERT_EQ(device_->SetMaterial(&material), D3D_OK);
    D3DMATERIAL8 back = {};
    ASSERT_EQ(device_->GetMaterial(&back), D3D_OK);
    EXPECT_EQ(std::memcmp(&back, &material, sizeof(material)), 0);
    EXPECT_EQ(device_->SetMaterial(nullptr), D3DERR_INVALIDCALL);
}

// Builds a valid point light whose range is the argument, with Attenuation1 equal to 1/range (e.g.
// 0.1 for range 10). A negative range yields a light that SetLight refuses. The rasterizer test
// below uses the range as a tag to tell lights apart.
D3DLIGHT8 PointLight(float range)
{
    D3DLIGHT8 light = {};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1.0f, 0.5f, 0.25f, 0.0f};
    light.Range = range;
    light.Attenuation0 = 1.0f;
    light.Attenuation1 = 1.0f / range;
    return light;
}

TEST_F(D3D8Device, LightsAndTheirEnables)
{
    D3DLIGHT8 light;
    BOOL enabled = TRUE;
    // Index 0 has never been set, so both getters fail instead of reporting a light; the result is
    // judged by the return value alone.
    EXPECT_EQ(device_->GetLight(0, &light), D3DERR_INVALIDCALL);  // never set
    EXPECT_EQ(device_->GetLightEnable(0, &enabled), D3DERR_INVALIDCALL);

    const D3DLIGHT8 point = PointLight(10.0f);
    ASSERT_EQ(device_->SetLight(3, &point), D3D_OK);
    ASSERT_EQ(device_->GetLight(3, &light), D3D_OK);
    EXPECT_EQ(std::memcmp(&light, &point, sizeof(light)), 0);
    // A light that has been set but not yet enabled reads back as disabled.
    ASSERT_EQ(device_->GetLightEnable(3, &enabled), D3D_OK);
    EXPECT_EQ(enabled, FALSE);
    ASSERT_EQ(device_->LightEnable(3, TRUE), D3D_OK);
    ASSERT_EQ(device_->GetLightEnable(3, &enabled), D3D_OK);
    EXPECT_EQ(enabled, TRUE);

    // Enabling a light never set makes the default: white, directional, along +z.
    ASSERT_EQ(device_->LightEnable(5, TRUE), D3D_OK);
    ASSERT_EQ(device_->GetLight(5, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Diffuse.a, 0.0f);
    EXPECT_EQ(light.Specular.r, 0.0f);
    EXPECT_EQ(light.Direction.z, 1.0f);

    // The refused cases are: light type value 7, a negative range, a directional light with an
    // all-zero direction, a null pointer, and index 1000000 for both SetLight and LightEnable.
    D3DLIGHT8 bad = PointLight(10.0f);
    bad.Type = static_cast<D3DLIGHTTYPE>(7);
    EXPECT_EQ(device_->SetLight(0, &bad), D3DERR_INVALIDCALL);
    bad = PointLight(-1.0f);
    EXPECT_EQ(device_->SetLight(0, &bad), D3DERR_INVALIDCALL);
    bad = {};
    bad.Type = D3DLIGHT_DIRECTIONAL;  // no direction
    EXPECT_EQ(device_->SetLight(0, &bad), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetLight(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetLight(1000000, &point), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->LightEnable(1000000, TRUE), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Device, VertexFormatsOnly)
{
    DWORD handle = 1;
    // 0x2d2 is accepted as a vertex format and reads back unchanged. The final read shows that the
    // three refused values leave it in place.
    ASSERT_EQ(device_->SetVertexShader(0x2d2), D3D_OK);
    ASSERT_EQ(device_->GetVertexShader(&handle), D3D_OK);
    EXPECT_EQ(handle, 0x2d2u);
    EXPECT_EQ(device_->SetVertexShader(0x2d3), D3DERR_INVALIDCALL);  // a shader handle
    EXPECT_EQ(device_->SetVertexShader(0x2d2 | 0x8000), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetVertexShader(0x902), D3DERR_INVALIDCALL);  // nine coordinate sets
    ASSERT_EQ(device_->GetVertexShader(&handle), D3D_OK);
    EXPECT_EQ(handle, 0x2d2u);
}

}  // namespace

namespace {

// The rasterizer lights the first eight enabled lights, in index order.
TEST_F(D3D8Device, EnabledLightsFillTheRasterizerSlotsInIndexOrder)
{
    // The test reads the rasterizer's state directly from the device class. The state reference is
    // read again after later calls, so it is expected to reflect each LightEnable.
    const auto* device = static_cast<const d3d8::DeviceClass*>(device_);
    // Twelve point lights go to indices 0, 3, …, 33, each with range 1 plus the loop count. So
    // index 3 has range 2 and index 9 has range 4, and the range shows which light fills a slot.
    for (DWORD index = 0; index < 12; ++index) {
        const D3DLIGHT8 light = PointLight(1.0f + index);
        ASSERT_EQ(device_->SetLight(index * 3, &light), D3D_OK);
    }
    // Index 9 is enabled before index 3, but slots follow light index, not enabling order. So slot
    // 0 gets range 2, slot 1 gets range 4, and slot 2 stays empty.
    ASSERT_EQ(device_->LightEnable(9, TRUE), D3D_OK);
    ASSERT_EQ(device_->LightEnable(3, TRUE), D3D_OK);
    const raster::PipelineState& state = device->State();
    EXPECT_EQ(state.lightEnabled[0], TRUE);
    EXPECT_EQ(state.lights[0].Range, 2.0f);  // index 3
    EXPECT_EQ(state.lightEnabled[1], TRUE);
    EXPECT_EQ(state.lights[1].Range, 4.0f);  // index 9
    EXPECT_EQ(state.lightEnabled[2], FALSE);

    // With all twelve enabled, only the first kMaxLights in index order get slots: slot n holds
    // index 3n, range 1 + n. Any later lights stay enabled but have no slot.
    for (DWORD index = 0; index < 12; ++index) {
        ASSERT_EQ(device_->LightEnable(index * 3, TRUE), D3D_OK);
    }
    for (int slot = 0; slot < raster::kMaxLights; ++slot) {
        EXPECT_EQ(state.lightEnabled[slot], TRUE);
        EXPECT_EQ(state.lights[slot].Range, 1.0f + slot);
    }
    // Disabling index 0 moves every slot up by one light. Slot 0 becomes index 3 (range 2) and
    // slot 7 becomes index 24 (range 9), the first light left out before.
    ASSERT_EQ(device_->LightEnable(0, FALSE), D3D_OK);
    EXPECT_EQ(state.lights[0].Range, 2.0f);
    EXPECT_EQ(state.lights[7].Range, 9.0f);
}

}  // namespace
