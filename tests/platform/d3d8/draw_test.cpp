// Drawing through the device: what it hands the rasterizer lands on the back buffer.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/d3d8/d3d8.h"
#include "tests/support/device_fixture.h"

namespace {

using d3d8_test::D3D8Device;
using d3d8_test::kScreenFvf;
using d3d8_test::Quad;
using d3d8_test::ScreenVertex;

// Each draw test starts inside a scene, with a black target, depth cleared to 1 and screen-space
// vertices. Culling is off so triangle winding does not matter, and lighting is off so vertex
// colours reach the pixels. TearDown ends the scene, so a test must not end it itself.
class D3D8Draw : public D3D8Device {
protected:
    void SetUp() override
    {
        D3D8Device::SetUp();
        ASSERT_EQ(device_->SetVertexShader(kScreenFvf), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    }
    void TearDown() override
    {
        EXPECT_EQ(device_->EndScene(), D3D_OK);
        D3D8Device::TearDown();
    }
    // Drops the alpha byte so checks compare colour only; the cleared 0xff000000 reads as 0.
    DWORD Rgb(UINT x, UINT y) { return BackBufferPixel(x, y) & 0x00ffffff; }
};

TEST_F(D3D8Draw, UserMemoryQuadCoversExactlyItsPixels)
{
    ScreenVertex quad[6];
    Quad(10.0f, 5.0f, 20.0f, 15.0f, 0xffff0000, quad);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    // Covered pixels run from 10 to 19 across and 5 to 14 down. The right edge at 20, the bottom
    // edge at 15, column 9 and row 4 all stay black.
    EXPECT_EQ(Rgb(10, 5), 0xff0000u);
    EXPECT_EQ(Rgb(19, 14), 0xff0000u);
    EXPECT_EQ(Rgb(20, 14), 0u);
    EXPECT_EQ(Rgb(19, 15), 0u);
    EXPECT_EQ(Rgb(9, 5), 0u);
    EXPECT_EQ(Rgb(10, 4), 0u);
}

TEST_F(D3D8Draw, IndexedQuadFromUserMemory)
{
    ScreenVertex corners[6];
    Quad(30.0f, 30.0f, 34.0f, 34.0f, 0xff00ff00, corners);
    // Four vertices and six 16-bit indices build two triangles that reuse shared corners by index.
    // MinIndex 0 with NumVertices 4 spans the whole array.
    const ScreenVertex four[4] = {corners[0], corners[1], corners[2], corners[5]};
    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, four,
                                              sizeof(ScreenVertex)),
              D3D_OK);
    EXPECT_EQ(Rgb(30, 30), 0x00ff00u);
    EXPECT_EQ(Rgb(33, 33), 0x00ff00u);
    EXPECT_EQ(Rgb(34, 33), 0u);
}

// The start vertex picks the vertices: the first triangle in the buffer is not drawn.
TEST_F(D3D8Draw, VertexBufferDrawStartsAtItsStartVertex)
{
    IDirect3DVertexBuffer8* buffer = nullptr;
    // The buffer holds nine vertices: three from the first triangle of a blue quad at 0 to 8, then
    // the six of a green quad at 40 to 48. Starting at vertex 3 with two triangles reads vertices
    // 3 to 8 only.
    ASSERT_EQ(device_->CreateVertexBuffer(9 * sizeof(ScreenVertex), 0, kScreenFvf, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    ScreenVertex* vertices = reinterpret_cast<ScreenVertex*>(data);
    ScreenVertex skipped[6];
    Quad(0.0f, 0.0f, 8.0f, 8.0f, 0xff0000ff, skipped);
    std::memcpy(vertices, skipped, 3 * sizeof(ScreenVertex));
    Quad(40.0f, 40.0f, 48.0f, 48.0f, 0xff00ff00, vertices + 3);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ASSERT_EQ(device_->SetStreamSource(0, buffer, sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 2), D3D_OK);
    EXPECT_EQ(Rgb(1, 1), 0u);
    EXPECT_EQ(Rgb(40, 40), 0x00ff00u);
    EXPECT_EQ(Rgb(47, 47), 0x00ff00u);
    buffer->Release();
}

// A bound texture reaches the rasterizer: drawn 1:1, each texel lands on one pixel.
TEST_F(D3D8Draw, BoundTextureIsSampledOneToOne)
{
    IDirect3DTexture8* texture = nullptr;
    // Texel (x, y) has red x·0x40, green y·0x40 and blue 0x11, e.g. (3, 2) gives 0xc08011. Rows
    // are stepped by Pitch, not by width times 4.
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                0xff000000u | (x * 0x40u) << 16 | (y * 0x40u) << 8 | 0x11u;
        }
    }
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(device_->SetTexture(0, texture), D3D_OK);
    // The test's own reference is released before drawing, so the draw relies on the binding
    // keeping the texture usable.
    texture->Release();
    ScreenVertex quad[6];
    // Pixel centres are on whole coordinates: half a pixel back puts them on texel centres.
    Quad(99.5f, 49.5f, 103.5f, 53.5f, 0xffffffff, quad);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    for (UINT y = 0; y < 4; ++y) {
        for (UINT x = 0; x < 4; ++x) {
            EXPECT_EQ(Rgb(100 + x, 50 + y), (x * 0x40u) << 16 | (y * 0x40u) << 8 | 0x11u) << x << "," << y;
        }
    }
}

// Draws respect the depth buffer the device made.
TEST_F(D3D8Draw, DepthBufferIsTheDevicesOwn)
{
    ScreenVertex nearQuad[6];
    ScreenVertex farQuad[6];
    Quad(60.0f, 60.0f, 64.0f, 64.0f, 0xffff0000, nearQuad);
    Quad(60.0f, 60.0f, 64.0f, 64.0f, 0xff0000ff, farQuad);
    // Only z differs between the quads: the far one sits at 0.9. Under the default LESSEQUAL test
    // it fails against the near quad's depth. After depth is cleared to 1.0 it passes, since 0.9 ≤
    // 1.
    for (ScreenVertex& v : farQuad) {
        v.z = 0.9f;
    }
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, nearQuad, sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, farQuad, sizeof(ScreenVertex)), D3D_OK);
    EXPECT_EQ(Rgb(61, 61), 0xff0000u);
    // Cleared depth lets the far quad through again.
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, farQuad, sizeof(ScreenVertex)), D3D_OK);
    EXPECT_EQ(Rgb(61, 61), 0x0000ffu);
}

}  // namespace
