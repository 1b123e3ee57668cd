// The adapter as the graphics enumerator sees it: identity, modes, checks and caps.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/d3d8/d3d8.h"

namespace {

// Each test gets its own object, and TearDown expects the final Release to return 0. So a test
// must release every reference it adds.
class D3D8Enumeration : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }
    void TearDown() override { EXPECT_EQ(d3d_->Release(), 0u); }
    IDirect3D8* d3d_ = nullptr;
};

TEST(D3D8Create, OnlyTheKnownVersionGivesAnObject)
{
    // Only 220 yields an object, while 120 and 0 give null. A new object holds one reference, so
    // AddRef returns 2 and the two Releases count back down to 0.
    EXPECT_EQ(Direct3DCreate8(120), nullptr);
    EXPECT_EQ(Direct3DCreate8(0), nullptr);
    IDirect3D8* d3d = Direct3DCreate8(220);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->AddRef(), 2u);
    EXPECT_EQ(d3d->Release(), 1u);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(D3D8Enumeration, OneAdapterWithAFixedNonZeroIdentifier)
{
    EXPECT_EQ(d3d_->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER8 first;
    D3DADAPTER_IDENTIFIER8 second;
    // second is prefilled with 0xcc bytes, so any field the getter leaves unwritten differs from
    // first. D3DENUM_NO_WHQL_LEVEL must not change the GUID or the description.
    std::memset(&second, 0xcc, sizeof(second));
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &first), D3D_OK);
    ASSERT_EQ(d3d_->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &second), D3D_OK);
    EXPECT_EQ(std::memcmp(&first.DeviceIdentifier, &second.DeviceIdentifier, sizeof(GUID)), 0);
    const GUID zero = {};
    EXPECT_NE(std::memcmp(&first.DeviceIdentifier, &zero, sizeof(GUID)), 0);
    // A non-empty length below the array size means the description is NUL-terminated inside its
    // buffer.
    EXPECT_GT(std::strlen(first.Description), 0u);
    EXPECT_LT(std::strlen(first.Description), sizeof(first.Description));
    EXPECT_STREQ(first.Description, second.Description);

    // The count is 1, so adapter 1 is invalid, and a null output is refused.
    EXPECT_EQ(d3d_->GetAdapterIdentifier(1, 0, &first), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d_->GetAdapterIdentifier(0, 0, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Enumeration, DesktopAndModeList)
{
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_EQ(desktop.Width, 1024u);
    EXPECT_EQ(desktop.Height, 768u);
    EXPECT_EQ(desktop.RefreshRate, 60u);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);

    // The list holds 3 to 255 modes, each X8R8G8B8 at 60 Hz. It must include both the 1024 by 768
    // desktop size and 800 by 600.
    const UINT count = d3d_->GetAdapterModeCount(0);
    ASSERT_GE(count, 3u);
    EXPECT_LT(count, 256u);
    bool hasDesktop = false;
    bool has800 = false;
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode;
        ASSERT_EQ(d3d_->EnumAdapterModes(0, i, &mode), D3D_OK);
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(mode.RefreshRate, 60u);
        // Every listed mode must pass the checks the enumerator makes of it.
        EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, mode.Format, mode.Format, FALSE), D3D_OK);
        hasDesktop |= mode.Width == 1024 && mode.Height == 768;
        has800 |= mode.Width == 800 && mode.Height == 600;
    }
    EXPECT_TRUE(hasDesktop);
    EXPECT_TRUE(has800);

    D3DDISPLAYMODE mode;
    // Index count is one past the end. Adapter 1 reports zero modes, while its mode and display
    // getters return D3DERR_INVALIDCALL.
    EXPECT_EQ(d3d_->EnumAdapterModes(0, count, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d_->EnumAdapterModes(1, 0, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d_->GetAdapterModeCount(1), 0u);
    EXPECT_EQ(d3d_->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Enumeration, DeviceTypeChecks)
{
    struct Case {
        D3DDEVTYPE type;
        D3DFORMAT display;
        D3DFORMAT backBuffer;
        BOOL windowed;
        HRESULT expected;
    };
    // Only HAL on an X8R8G8B8 display is available, windowed or full-screen, with an X8R8G8B8 or
    // A8R8G8B8 back buffer. 16-bit displays or back buffers, and the REF and SW types, give
    // D3DERR_NOTAVAILABLE.
    const Case cases[] = {
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3D_OK},
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE, D3D_OK},
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE, D3D_OK},
        {D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, FALSE, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d3d_->CheckDeviceType(0, c.type, c.display, c.backBuffer, c.windowed), c.expected)
            << "type " << c.type << " display " << c.display << " back " << c.backBuffer << " windowed " << c.windowed;
    }
    // A missing adapter gives D3DERR_INVALIDCALL, not the D3DERR_NOTAVAILABLE used for an
    // unsupported combination.
    EXPECT_EQ(d3d_->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3DERR_INVALIDCALL);
}

// The depth candidates in the enumerator's order, and what both depth checks answer: the
// answers decide which depth format each mode gets, so they are part of the contract.
TEST_F(D3D8Enumeration, DepthFormatChecksInCandidateOrder)
{
    struct Case {
        D3DFORMAT depth;
        HRESULT expected;
    };
    // D32, D24S8, D16 and D24X8 pass. The lockable 16-bit format, D15S1, D24X4S4 and the colour
    // format X8R8G8B8 are refused. Both checks must give the same answer for each candidate.
    const Case cases[] = {
        {D3DFMT_D16_LOCKABLE, D3DERR_NOTAVAILABLE},
        {D3DFMT_D32, D3D_OK},
        {D3DFMT_D15S1, D3DERR_NOTAVAILABLE},
        {D3DFMT_D24S8, D3D_OK},
        {D3DFMT_D16, D3D_OK},
        {D3DFMT_D24X8, D3D_OK},
        {D3DFMT_D24X4S4, D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                          c.depth),
                  c.expected)
            << "depth format " << c.depth;
        EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, c.depth),
                  c.expected)
            << "depth format " << c.depth;
    }
}

TEST_F(D3D8Enumeration, ResourceFormatChecks)
{
    struct Case {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    };
    // Plain textures accept the six 16- and 32-bit RGB formats, while DXT1 and P8 are refused. A
    // render target is allowed only as a surface, and a depth-stencil texture is refused.
    const Case cases[] = {
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_X1R5G5B5, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D16, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.expected)
            << "usage " << c.usage << " type " << c.type << " format " << c.format;
    }
    // Of the two multisample types checked, only D3DMULTISAMPLE_NONE is available.
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE), D3D_OK);
    EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_2_SAMPLES),
              D3DERR_NOTAVAILABLE);
}

// The caps the mode score reads. The limits must divide exactly by the score's divisors,
// so that integer and floating-point scoring agree.
TEST_F(D3D8Enumeration, CapsThatTheModeScoreReads)
{
    D3DCAPS8 caps;
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.AdapterOrdinal, 0u);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_ALPHA);
    EXPECT_TRUE(caps.ShadeCaps & D3DPSHADECAPS_SPECULARGOURAUDRGB);
    // Software vertex processing: never a pure device.
    EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    // The eight lights and eight blend stages match the eight texture stages the device-state
    // tests read.
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
    EXPECT_EQ(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(caps.MaxTextureHeight, 2048u);
    EXPECT_EQ(caps.MaxPrimitiveCount, 0x100000u);
    EXPECT_EQ(caps.MaxTextureRepeat, 8192u);
    // These divide exactly: 2048 / 1024 = 2, 0x100000 / 65536 = 16 and 8192 / 1024 = 8.
    EXPECT_EQ(caps.MaxTextureWidth % 1024, 0u);
    EXPECT_EQ(caps.MaxPrimitiveCount % 65536, 0u);
    EXPECT_EQ(caps.MaxTextureRepeat % 1024, 0u);

    // REF caps are unavailable, adapter 1 is invalid, and a null caps pointer is refused.
    EXPECT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d_->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr), D3DERR_INVALIDCALL);
}

TEST(D3D8ResultCodes, PublicValues)
{
    // The result codes, colour macros and D3DTS_WORLD must keep fixed numeric values. ARGB packs
    // alpha into the top byte, and XRGB fills it with 0xff. With D3DTS_WORLD at 256,
    // D3DTS_WORLDMATRIX(255) is 511, the last world slot accepted in the transform test.
    EXPECT_EQ(D3DERR_DEVICELOST, static_cast<HRESULT>(0x88760868));
    EXPECT_EQ(D3DERR_DEVICENOTRESET, static_cast<HRESULT>(0x88760869));
    EXPECT_EQ(D3DERR_NOTAVAILABLE, static_cast<HRESULT>(0x8876086A));
    EXPECT_EQ(D3DERR_INVALIDCALL, static_cast<HRESULT>(0x8876086C));
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY, static_cast<HRESULT>(0x8876017C));
    EXPECT_EQ(D3DCOLOR_ARGB(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    EXPECT_EQ(D3DCOLOR_XRGB(1, 2, 3), 0xff010203u);
    EXPECT_EQ(static_cast<DWORD>(D3DTS_WORLD), 256u);
}

}  // namespace
