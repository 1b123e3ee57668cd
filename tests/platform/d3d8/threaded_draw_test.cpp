// A device drawing on several threads: queued draws are drawn before anything reads the
// back buffer or changes or frees a texture they sample.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/device.h"
#include "platform/host/host.h"
#include "tests/support/device_fixture.h"

namespace {

using d3d8_test::D3D8Device;
using d3d8_test::kScreenFvf;
using d3d8_test::Quad;
using d3d8_test::ScreenVertex;

// Every test begins inside a scene and must end it itself. Draws use screen-space vertices with
// culling and lighting off, so a quad's vertex colour, or the texture bound by SolidTexture,
// reaches the back buffer unchanged.
class D3D8ThreadedDraw : public D3D8Device {
protected:
    void SetUp() override
    {
        D3D8Device::SetUp();
        // Every draw queued, in bands of two rows.
        raster::ThreadingOptions options;
        options.threads = 8;
        options.bandRows = 2;
        options.inlinePixels = 0;
        // The threading setter is reached through the concrete device class. It runs before
        // BeginScene, so the options are in force for every draw a test makes.
        static_cast<d3d8::DeviceClass*>(device_)->SetRasterThreading(options);
        ASSERT_EQ(device_->SetVertexShader(kScreenFvf), D3D_OK);
        // With culling off, the two triangles Quad builds are drawn whichever way they wind.
        ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    }

    void DrawQuad(float left, float top, float right, float bottom, DWORD colour)
    {
        ScreenVertex quad[6];
        // Quad fills six vertices, two triangles covering the rectangle, which is why the draw
        // asks for a primitive count of 2.
        Quad(left, top, right, bottom, colour, quad);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    }

    // A 2 x 2 texture of one colour, bound to stage 0 as the only colour source.
    IDirect3DTexture8* SolidTexture(DWORD colour)
    {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        Paint(texture, colour);
        EXPECT_EQ(device_->SetTexture(0, texture), D3D_OK);
        EXPECT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
        EXPECT_EQ(device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), D3D_OK);
        return texture;
    }

    static void Paint(IDirect3DTexture8* texture, DWORD colour)
    {
        D3DLOCKED_RECT locked;
        // In the tests, Paint runs after a draw that samples this texture. The lock is therefore
        // the point at which that earlier draw has to be complete.
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                // Pitch counts bytes, so the row offset is added on a BYTE pointer before the cast
                // to DWORD.
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = colour;
            }
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    }

    // Only the low 24 bits (red, green, blue) are compared, so whatever the alpha byte holds does
    // not affect the checks.
    DWORD Rgb(UINT x, UINT y) { return BackBufferPixel(x, y) & 0x00ffffff; }
};

TEST_F(D3D8ThreadedDraw, BackBufferLockSeesEveryQueuedDrawInOrder)
{
    DrawQuad(0, 0, 800, 600, 0xff202020);
    // The red and green quads overlap from 30 to 50. (40, 40) lies in both and must show green,
    // the later draw, while (15, 15) is red only and (5, 5) is background only.
    DrawQuad(10, 10, 50, 50, 0xffff0000);
    DrawQuad(30, 30, 70, 70, 0xff00ff00);
    EXPECT_EQ(Rgb(5, 5), 0x202020u);
    EXPECT_EQ(Rgb(15, 15), 0xff0000u);
    EXPECT_EQ(Rgb(40, 40), 0x00ff00u);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(D3D8ThreadedDraw, TextureRewrittenAfterADrawDoesNotChangeIt)
{
    IDirect3DTexture8* texture = SolidTexture(0xff0000ff);
    // The first quad samples the blue texture. The repaint to yellow comes after it, so (50, 50)
    // stays blue and only the second quad, at (150, 50), shows yellow.
    DrawQuad(0, 0, 100, 100, 0xffffffff);
    Paint(texture, 0xffffff00);
    DrawQuad(100, 0, 200, 100, 0xffffffff);
    EXPECT_EQ(Rgb(50, 50), 0x0000ffu);
    EXPECT_EQ(Rgb(150, 50), 0xffff00u);
    EXPECT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    texture->Release();
    EXPECT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(D3D8ThreadedDraw, TextureFreedAfterADrawIsDrawnFirst)
{
    IDirect3DTexture8* texture = SolidTexture(0xff00ffff);
    DrawQuad(0, 0, 300, 300, 0xffffffff);
    EXPECT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);  // its last reference: the levels go now
    // (150, 150) lies inside the 300 x 300 quad and is read after the texture's last reference is
    // gone. The cyan there must come from the texture as it was when drawn.
    EXPECT_EQ(Rgb(150, 150), 0x00ffffu);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
}

TEST_F(D3D8ThreadedDraw, PresentShowsTheQueuedDraws)
{
    // A plain headless host, whatever other tests left in the environment.
    setenv("QUORVEX_HOST", "headless", 1);
    for (const char* name : {"QUORVEX_CAPTURE", "QUORVEX_CAPTURE_FRAMES", "QUORVEX_MAX_FRAMES", "QUORVEX_INPUT"}) {
        unsetenv(name);
    }
    // The host is reset on both sides of Present, so host state from earlier tests doesn't reach
    // this one and the host Present used doesn't outlive it.
    host::ResetForTesting();
    DrawQuad(0, 0, 400, 300, 0xff123456);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    const HRESULT presented = device_->Present(nullptr, nullptr, nullptr, nullptr);
    host::ResetForTesting();
    // The result is checked only after the second reset, so a failed assertion cannot skip that
    // reset.
    ASSERT_EQ(presented, D3D_OK);
    IDirect3DSurface8* front = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(800, 600, D3DFMT_A8R8G8B8, &front), D3D_OK);
    ASSERT_EQ(device_->GetFrontBuffer(front), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Row 100 of the 800 x 600 front-buffer copy: x = 100 lies inside the 400 x 300 quad, and x =
    // 500 lies outside it and is expected black.
    const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + 100 * locked.Pitch);
    EXPECT_EQ(row[100] & 0xffffff, 0x123456u);
    EXPECT_EQ(row[500] & 0xffffff, 0u);
    front->UnlockRect();
    front->Release();
}

TEST_F(D3D8ThreadedDraw, ClearAndResetComeAfterTheQueuedDraws)
{
    DrawQuad(0, 0, 800, 600, 0xffabcdef);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000011, 1.0f, 0), D3D_OK);
    // The clear colour must win at (400, 300), so the full-screen quad queued before it has to be
    // drawn first.
    EXPECT_EQ(Rgb(400, 300), 0x000011u);
    DrawQuad(0, 0, 800, 600, 0xffabcdef);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    // Reset replaces the buffers the draw writes: it is drawn into the old ones first.
    D3DPRESENT_PARAMETERS pp = d3d8_test::WindowedParameters(640, 480);
    ASSERT_EQ(device_->Reset(&pp), D3D_OK);
    // (100, 100) was covered by the quad queued before Reset, yet the new buffers read black
    // there.
    EXPECT_EQ(Rgb(100, 100), 0u);
}

TEST_F(D3D8ThreadedDraw, ReleasingTheDeviceWithDrawsQueuedIsSafe)
{
    IDirect3DTexture8* texture = SolidTexture(0xff808080);
    DrawQuad(0, 0, 800, 600, 0xffffffff);
    EXPECT_EQ(device_->Release(), 0u);
    // Cleared because the device's last reference has just been dropped.
    device_ = nullptr;
    texture->Release();  // after its device, as the platform allows
}

}  // namespace
