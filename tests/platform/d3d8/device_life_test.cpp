// Device creation, reset and reference counting.
#include <gtest/gtest.h>

#include "platform/d3d8/d3d8.h"
#include "tests/support/device_fixture.h"

namespace {

using d3d8_test::D3D8Device;
using d3d8_test::FakeWindow;
using d3d8_test::WindowedParameters;

D3DPRESENT_PARAMETERS FullScreenParameters(UINT width, UINT height, UINT refresh)
{
    // The full-screen set starts from the windowed one and adds a refresh rate, a presentation
    // interval of one and a device window; a full-screen set with no window is refused later in
    // this test.
    D3DPRESENT_PARAMETERS pp = WindowedParameters(width, height);
    pp.Windowed = FALSE;
    pp.FullScreen_RefreshRateInHz = refresh;
    pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    pp.hDeviceWindow = FakeWindow();
    return pp;
}

TEST(D3D8DeviceCreate, ParametersTheAdapterAcceptsOrRefuses)
{
    struct Case {
        const char* name;
        D3DPRESENT_PARAMETERS pp;
        DWORD flags;
        HRESULT expected;
    };
    D3DPRESENT_PARAMETERS anySize = WindowedParameters(1024, 768);
    D3DPRESENT_PARAMETERS oddSize = WindowedParameters(333, 77);
    D3DPRESENT_PARAMETERS unknownFormat = WindowedParameters();
    unknownFormat.BackBufferFormat = D3DFMT_UNKNOWN;
    D3DPRESENT_PARAMETERS sixteenBit = WindowedParameters();
    sixteenBit.BackBufferFormat = D3DFMT_R5G6B5;
    D3DPRESENT_PARAMETERS refreshInWindow = WindowedParameters();
    refreshInWindow.FullScreen_RefreshRateInHz = 60;
    D3DPRESENT_PARAMETERS zeroSize = WindowedParameters(0, 0);
    D3DPRESENT_PARAMETERS hugeSize = WindowedParameters(100000, 100000);
    D3DPRESENT_PARAMETERS badDepth = WindowedParameters();
    badDepth.AutoDepthStencilFormat = D3DFMT_D16_LOCKABLE;
    D3DPRESENT_PARAMETERS noDepth = WindowedParameters();
    noDepth.EnableAutoDepthStencil = FALSE;
    noDepth.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    D3DPRESENT_PARAMETERS multisample = WindowedParameters();
    multisample.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
    D3DPRESENT_PARAMETERS copyTwoBuffers = WindowedParameters();
    copyTwoBuffers.BackBufferCount = 2;
    D3DPRESENT_PARAMETERS badSwap = WindowedParameters();
    // A value that names none of the swap effects.
    badSwap.SwapEffect = static_cast<D3DSWAPEFFECT>(9);
    D3DPRESENT_PARAMETERS unlistedFullScreen = FullScreenParameters(1000, 700, 60);
    D3DPRESENT_PARAMETERS wrongRefresh = FullScreenParameters(800, 600, 75);

    // Vertex processing must be either software or hardware, exactly one of them. A pure device is
    // allowed only with hardware processing. A windowed device must use the desktop's format or
    // leave the format unknown. A window takes no refresh rate, and full screen needs a listed
    // size and refresh, where zero picks the default.
    const Case cases[] = {
        {"windowed 800x600", WindowedParameters(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK},
        {"windowed any size", anySize, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3D_OK},
        {"windowed odd size", oddSize, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK},
        {"pure hardware", WindowedParameters(), D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, D3D_OK},
        {"unknown format takes the desktop's", unknownFormat, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK},
        {"no depth", noDepth, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK},
        {"full screen listed mode", FullScreenParameters(800, 600, 60), D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK},
        {"full screen default refresh", FullScreenParameters(640, 480, 0), D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK},
        {"no vertex processing", WindowedParameters(), 0, D3DERR_INVALIDCALL},
        {"two vertex processings", WindowedParameters(),
         D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"pure software", WindowedParameters(), D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
         D3DERR_INVALIDCALL},
        {"windowed not the desktop format", sixteenBit, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"refresh rate in a window", refreshInWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"zero size", zeroSize, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"huge size", hugeSize, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"refused depth format", badDepth, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"multisampling", multisample, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"copy swap with two buffers", copyTwoBuffers, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"unknown swap effect", badSwap, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"full screen unlisted mode", unlistedFullScreen, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {"full screen unlisted refresh", wrongRefresh, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
    };
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS pp = c.pp;
        // The out pointer starts as a non-null value, so the failure branch shows that
        // CreateDevice writes null when it fails.
        IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(1);
        const HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), c.flags, &pp, &device);
        EXPECT_EQ(hr, c.expected) << c.name;
        if (SUCCEEDED(hr)) {
            ASSERT_NE(device, nullptr) << c.name;
            IDirect3DSurface8* backBuffer = nullptr;
            ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
            D3DSURFACE_DESC desc;
            ASSERT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
            EXPECT_EQ(desc.Width, c.pp.BackBufferWidth) << c.name;
            EXPECT_EQ(desc.Height, c.pp.BackBufferHeight) << c.name;
            EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8) << c.name;
            // Besides creating a back buffer in the desktop's format, creation writes that format
            // back into the caller's parameters, including the case that passed D3DFMT_UNKNOWN.
            EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8) << c.name;
            backBuffer->Release();
            // The back buffer is released first, so the device's own Release must bring its count
            // to zero.
            EXPECT_EQ(device->Release(), 0u) << c.name;
        } else {
            EXPECT_EQ(device, nullptr) << c.name;
        }
    }
    // A second adapter and other device types do not exist.
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    IDirect3DDevice8* device = nullptr;
    // Adapter 1 is refused as an invalid call, while the reference device type is reported as not
    // available.
    EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
              D3DERR_NOTAVAILABLE);
    // Null presentation parameters are refused.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr, &device),
              D3DERR_INVALIDCALL);
    D3DPRESENT_PARAMETERS windowless = FullScreenParameters(800, 600, 60);
    windowless.hDeviceWindow = nullptr;
    // Full screen with neither a focus window nor a device window is refused.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &windowless, &device),
              D3DERR_INVALIDCALL);
    // Every device created in the loop was released, so the Direct3D object goes down to zero.
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(D3D8Device, ResetResizesTheBuffersAndRestoresDefaults)
{
    // A state changed before the reset must come back at its default: cull mode NONE reads back as
    // CCW.
    ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(640, 480);
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 640u);
    EXPECT_EQ(desc.Height, 480u);
    backBuffer->Release();
    DWORD cull = 0;
    ASSERT_EQ(device_->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
    D3DVIEWPORT8 viewport;
    ASSERT_EQ(device_->GetViewport(&viewport), D3D_OK);
    // The viewport follows the new back buffer size.
    EXPECT_EQ(viewport.Width, 640u);
    EXPECT_EQ(viewport.Height, 480u);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

TEST_F(D3D8Device, FailedResetLeavesTheDeviceLostUntilOneSucceeds)
{
    D3DPRESENT_PARAMETERS bad = WindowedParameters();
    bad.BackBufferFormat = D3DFMT_R5G6B5;
    EXPECT_EQ(device_->Reset(&bad), D3DERR_INVALIDCALL);
    // A refused reset leaves the device waiting for a successful one.
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Drawing on a lost device is accepted and does nothing.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0), D3D_OK);
    // Present reports the loss instead of accepting the call the way Clear does.
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS good = WindowedParameters();
    EXPECT_EQ(device_->Reset(&good), D3D_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

TEST_F(D3D8Device, BackBufferHeldAcrossResetStaysSafe)
{
    IDirect3DSurface8* old = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &old), D3D_OK);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(640, 480);
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    // The replaced buffer still describes itself but no longer hands out pixels.
    D3DSURFACE_DESC desc;
    ASSERT_EQ(old->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 800u);
    D3DLOCKED_RECT locked;
    // A failed lock also sets the returned pointer to null.
    EXPECT_EQ(old->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(locked.pBits, nullptr);
    old->Release();
}

TEST_F(D3D8Device, BuffersAndDescriptions)
{
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(depth->GetDesc(&desc), D3D_OK);
    // The fixture's device has a 16-bit depth buffer as wide as its 800-pixel back buffer, and
    // that buffer can never be locked.
    EXPECT_EQ(desc.Format, D3DFMT_D16);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_DEPTHSTENCIL));
    EXPECT_EQ(desc.Width, 800u);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(depth->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    depth->Release();

    IDirect3DSurface8* surface = nullptr;
    // Only back buffer 0 exists; asking for another fails and writes null.
    EXPECT_EQ(device_->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface, nullptr);
    ASSERT_EQ(device_->GetRenderTarget(&surface), D3D_OK);
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
    surface->Release();

    D3DDISPLAYMODE mode;
    ASSERT_EQ(device_->GetDisplayMode(&mode), D3D_OK);
    // A windowed device reports the desktop's mode, not its own back buffer's size.
    EXPECT_EQ(mode.Width, 1024u);  // windowed: the desktop
    D3DCAPS8 caps;
    ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    IDirect3D8* d3d = nullptr;
    ASSERT_EQ(device_->GetDirect3D(&d3d), D3D_OK);
    EXPECT_EQ(d3d, d3d_);
    // GetDirect3D hands back the same object with a reference added, which this Release returns.
    d3d->Release();
}

TEST_F(D3D8Device, BackBufferLocksOnlyWhenAskedLockable)
{
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    // Clearing the flags leaves the back buffer without the lockable request, so locking it is
    // refused.
    pp.Flags = 0;
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    backBuffer->Release();
}

TEST_F(D3D8Device, ScenesPairAndDrawingNeedsOne)
{
    // Scenes must pair: ending with none open and beginning a second one are both refused.
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    const float vertices[3 * 7] = {};
    ASSERT_EQ(device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
    // The stride of 28 bytes matches the seven floats per vertex. The draw is refused only because
    // no scene is open after EndScene.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 28), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Device, ClearChecksWhatItIsAskedToClear)
{
    const D3DRECT rect = {0, 0, 10, 10};
    // A rectangle count of one with a null rectangle array is refused, and so are an empty flag
    // set and a bit that is not a clear flag.
    EXPECT_EQ(device_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->Clear(0, nullptr, 0x100, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // D16 has no stencil.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // A rectangle together with target and depth flags is accepted.
    EXPECT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);

    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    pp.EnableAutoDepthStencil = FALSE;
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    // Without an automatic depth buffer a depth clear is refused, the depth surface query reports
    // not found and writes null over the preset value, and ZENABLE starts false.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    IDirect3DSurface8* depth = reinterpret_cast<IDirect3DSurface8*>(1);
    EXPECT_EQ(device_->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
    EXPECT_EQ(depth, nullptr);
    DWORD zEnable = 1;
    ASSERT_EQ(device_->GetRenderState(D3DRS_ZENABLE, &zEnable), D3D_OK);
    EXPECT_EQ(zEnable, static_cast<DWORD>(D3DZB_FALSE));
}

TEST_F(D3D8Device, ClearFillsTheBackBuffer)
{
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff336699, 1.0f, 0), D3D_OK);
    // The top byte is masked off, so only the colour channels are compared.
    EXPECT_EQ(BackBufferPixel(0, 0) & 0x00ffffff, 0x336699u);
    EXPECT_EQ(BackBufferPixel(799, 599) & 0x00ffffff, 0x336699u);
    const D3DRECT rect = {10, 20, 30, 40};
    ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0), D3D_OK);
    // Rectangles exclude their right and bottom edges: {10, 20, 30, 40} covers x 10 to 29 and y 20
    // to 39, so (30, 39) and (29, 40) keep the first colour.
    EXPECT_EQ(BackBufferPixel(10, 20) & 0x00ffffff, 0u);
    EXPECT_EQ(BackBufferPixel(29, 39) & 0x00ffffff, 0u);
    EXPECT_EQ(BackBufferPixel(30, 39) & 0x00ffffff, 0x336699u);
    EXPECT_EQ(BackBufferPixel(29, 40) & 0x00ffffff, 0x336699u);
}

// Releasing the device before its resources, as the engine's shutdown does.
TEST_F(D3D8Device, ResourcesOutliveTheirDevice)
{
    // The test releases these itself, in the order under test.
    IDirect3D8* d3d = d3d_;
    // Nulling the fixture's pointers keeps it from releasing them again after the test.
    IDirect3DDevice8* device = device_;
    d3d_ = nullptr;
    device_ = nullptr;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(480, 0, 0x2d2, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(device->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &image), D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // Bindings point both ways; they must not keep the pair alive for ever.
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 48), D3D_OK);

    // The device's count reaches zero while textures, buffers and surfaces still hold it.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 1u);  // the device still holds the object

    // Everything still works on what is held.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<DWORD*>(locked.pBits)[0] = 0x12345678;
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    BYTE* data = nullptr;
    // A lock size of zero locks the whole 480-byte buffer, so byte 479 is the last one.
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    data[479] = 1;
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    D3DSURFACE_DESC desc;
    EXPECT_EQ(backBuffer->GetDesc(&desc), D3D_OK);

    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(image->Release(), 0u);
    EXPECT_EQ(backBuffer->Release(), 0u);  // the last one: the device goes now
}

TEST_F(D3D8Device, ExtraReleasesDoNotFreeTwice)
{
    // The test releases these itself, in the order under test.
    IDirect3D8* d3d = d3d_;
    IDirect3DDevice8* device = device_;
    d3d_ = nullptr;
    device_ = nullptr;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), D3D_OK);
    // The fixture created the device with one reference, so AddRef returns 2.
    EXPECT_EQ(device->AddRef(), 2u);
    EXPECT_EQ(device->Release(), 1u);
    EXPECT_EQ(device->Release(), 0u);
    // The texture keeps the device, so this extra release meets a live object.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
    // Releasing the texture let go of the device, which in turn let go of the Direct3D object, so
    // this release brings it to zero.
    EXPECT_EQ(d3d->Release(), 0u);
}

}  // namespace
