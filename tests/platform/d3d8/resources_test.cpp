// Textures, surfaces, vertex buffers and their bindings.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/device.h"
#include "tests/support/device_fixture.h"

namespace {

using d3d8_test::D3D8Device;

// The cases expect a levels argument of 0 to build the full chain, halving each side and rounding
// down but never below 1, until both sides reach 1. For example, 640x480 gives 640, 320, 160, 80,
// 40, 20, 10, 5, 2, 1, which is 10 levels. An explicit count stops early: 100x60 with 3 levels
// ends at 25x15.
TEST_F(D3D8Device, TextureChainsAndLevelSizes)
{
    struct Case {
        UINT width, height, levels;
        UINT expectedLevels;
        UINT lastWidth, lastHeight;
    };
    // 2048x1 gives 12 levels because the longer side decides the count, while the height stays
    // clamped at 1 throughout.
    const Case cases[] = {
        {256, 256, 0, 9, 1, 1},     {640, 480, 0, 10, 1, 1}, {128, 32, 0, 8, 1, 1},  {1, 1, 0, 1, 1, 1},
        {256, 256, 1, 1, 256, 256}, {100, 60, 3, 3, 25, 15}, {2048, 1, 0, 12, 1, 1},
    };
    for (const Case& c : cases) {
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(c.width, c.height, c.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
                  D3D_OK)
            << c.width << "x" << c.height;
        EXPECT_EQ(texture->GetLevelCount(), c.expectedLevels) << c.width << "x" << c.height;
        D3DSURFACE_DESC desc;
        // The last level sits at index expectedLevels - 1. The index one past it, checked below,
        // is refused rather than clamped.
        ASSERT_EQ(texture->GetLevelDesc(c.expectedLevels - 1, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.lastWidth) << c.width << "x" << c.height;
        EXPECT_EQ(desc.Height, c.lastHeight) << c.width << "x" << c.height;
        EXPECT_EQ(texture->GetLevelDesc(c.expectedLevels, &desc), D3DERR_INVALIDCALL);
        // A count of 0 shows the test held the only reference and that creating the texture and
        // querying its levels added none.
        EXPECT_EQ(texture->Release(), 0u);
    }
}

// Each 10x6 level is expected to be packed with no row padding, so pitch is width times bytes per
// pixel and Size is pitch times height: 40 bytes for the 32-bit formats and 20 for the 16-bit
// ones.
TEST_F(D3D8Device, TextureFormatsLayOutTheirPixels)
{
    struct Case {
        D3DFORMAT format;
        INT pitch;  // of a 10-pixel-wide level
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 40}, {D3DFMT_X8R8G8B8, 40}, {D3DFMT_A4R4G4B4, 20},
        {D3DFMT_R5G6B5, 20},   {D3DFMT_X1R5G5B5, 20}, {D3DFMT_A1R5G5B5, 20},
    };
    for (const Case& c : cases) {
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(10, 6, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
        EXPECT_EQ(desc.Size, static_cast<UINT>(c.pitch * 6));
        D3DLOCKED_RECT whole;
        ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
        EXPECT_EQ(whole.Pitch, c.pitch);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        // A rectangle lock points at its top-left pixel, rows top-down.
        const RECT rect = {3, 2, 5, 4};
        D3DLOCKED_RECT part;
        ASSERT_EQ(texture->LockRect(0, &part, &rect, 0), D3D_OK);
        const ptrdiff_t offset = static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits);
        // Because the width is 10, c.pitch / 10 is the bytes per pixel. For A8R8G8B8 the
        // rectangle's top-left (3, 2) lies 2 * 40 + 3 * 4 = 92 bytes past the whole-level pointer.
        EXPECT_EQ(offset, 2 * c.pitch + 3 * (c.pitch / 10)) << "format " << c.format;
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        EXPECT_EQ(texture->Release(), 0u);
    }
}

TEST_F(D3D8Device, TextureRequestsRefused)
{
    // The pointer starts non-null so the check below proves that a refused call writes nullptr
    // into it.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
    struct Case {
        UINT width, height, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
    };
    // The cases are refused for these reasons in order: zero width; 4096 wide, where 2048 was
    // accepted above; 6 levels where a 16x16 chain has 16, 8, 4, 2, 1; a compressed format; a
    // depth format; render-target usage; and a pool value outside the enumeration.
    const Case cases[] = {
        {0, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {4096, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
        {16, 16, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},  // the chain has 5
        {16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED},
        {16, 16, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED},
        {16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT},
        {16, 16, 1, 0, D3DFMT_A8R8G8B8, static_cast<D3DPOOL>(7)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device_->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture),
                  D3DERR_INVALIDCALL)
            << c.width << "x" << c.height << " levels " << c.levels << " format " << c.format;
        EXPECT_EQ(texture, nullptr);
    }
}

TEST_F(D3D8Device, LocksAreCheckedAndExclusive)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    // Right = 9 passes the 8-pixel width, and the empty rectangle has left equal to right. An 8x8
    // chain has 4 levels, so index 4 is out of range.
    const RECT outside = {4, 4, 9, 8};
    const RECT empty = {4, 4, 4, 8};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(0, &locked, &empty, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(4, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->UnlockRect(1), D3DERR_INVALIDCALL);  // not locked
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3D_OK);
    D3DLOCKED_RECT again;
    // A second lock of a locked level fails, but locks are tracked per level. Level 2 can be
    // locked meanwhile, and the two unlocks may come in any order.
    EXPECT_EQ(texture->LockRect(1, &again, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(2, &again, nullptr, 0), D3D_OK);  // other levels are free
    EXPECT_EQ(texture->UnlockRect(2), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(1), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3D8Device, LevelSurfacesShareTheTexturesReferences)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    // A null output pointer is refused. A 16x16 chain has levels 0 to 4, so 5 is out of range.
    EXPECT_EQ(texture->GetSurfaceLevel(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->GetSurfaceLevel(5, &level), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK);
    // The level surface keeps the texture alive, so releasing the test's texture reference leaves
    // 1. The later release of the level returning 0 shows the two share that count.
    EXPECT_EQ(texture->Release(), 1u);  // the level still holds the texture
    D3DSURFACE_DESC desc;
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
    // Level 2 of 16x16 is 4x4 with 4-byte pixels, so index 15 is its last pixel.
    static_cast<DWORD*>(locked.pBits)[15] = 0xff00ff00;
    ASSERT_EQ(level->UnlockRect(), D3D_OK);
    EXPECT_EQ(level->Release(), 0u);
}

TEST_F(D3D8Device, SetTextureHoldsAReferenceAndFeedsTheRasterizer)
{
    // The cast exposes the device's rasterizer state, so the test can check what a bound texture
    // looks like to the rasterizer.
    const auto* device = static_cast<const d3d8::DeviceClass*>(device_);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(32, 16, 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(device_->SetTexture(2, texture), D3D_OK);
    EXPECT_EQ(texture->Release(), 1u);  // the device holds the last reference

    IDirect3DBaseTexture8* bound = nullptr;
    ASSERT_EQ(device_->GetTexture(2, &bound), D3D_OK);
    ASSERT_NE(bound, nullptr);
    // A full 32x16 chain runs 32, 16, 8, 4, 2, 1, which is 6 levels. Level 0's pitch is 32 pixels
    // times 2 bytes for A4R4G4B4.
    EXPECT_EQ(bound->GetLevelCount(), 6u);
    const raster::TextureView& view = device->State().textures[2];
    EXPECT_EQ(view.levelCount, 6u);
    EXPECT_EQ(view.levels[0].width, 32u);
    EXPECT_EQ(view.levels[0].pitch, 64);
    EXPECT_EQ(view.levels[1].height, 8u);
    EXPECT_EQ(view.levels[0].format, D3DFMT_A4R4G4B4);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(static_cast<IDirect3DTexture8*>(bound)->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The lock pointer equals the view's bits, so the rasterizer reads the texture's own level
    // memory.
    EXPECT_EQ(locked.pBits, view.levels[0].bits);
    static_cast<IDirect3DTexture8*>(bound)->UnlockRect(0);
    // GetTexture added a reference, and releasing it leaves the device's one.
    EXPECT_EQ(bound->Release(), 1u);

    ASSERT_EQ(device_->SetTexture(2, nullptr), D3D_OK);  // the last reference goes here
    // Unbinding also empties the rasterizer's view of the stage, so no level count remains to be
    // read.
    EXPECT_EQ(device->State().textures[2].levelCount, 0u);
    ASSERT_EQ(device_->GetTexture(2, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    // Stage 2 is accepted but stage 8 is refused, even with a null texture.
    EXPECT_EQ(device_->SetTexture(8, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Device, TextureOfAnotherDeviceIsRefused)
{
    D3DPRESENT_PARAMETERS pp = d3d8_test::WindowedParameters(64, 64);
    IDirect3DDevice8* other = nullptr;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, d3d8_test::FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                 &other),
              D3D_OK);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    // A texture created by another device is refused. The release counts of 0 that follow show the
    // failed call took no reference.
    EXPECT_EQ(device_->SetTexture(0, texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(other->Release(), 0u);
}

TEST_F(D3D8Device, ImageSurfaces)
{
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(20, 10, D3DFMT_A8R8G8B8, &surface), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    // Image surfaces live in system memory. GetDevice returns the creating device with an added
    // reference, which the next lines release.
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(desc.Width, 20u);
    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(surface->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device_);
    owner->Release();
    EXPECT_EQ(surface->Release(), 0u);
    // Zero width and depth formats are refused for image surfaces, as they are for textures.
    EXPECT_EQ(device_->CreateImageSurface(0, 10, D3DFMT_A8R8G8B8, &surface), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateImageSurface(10, 10, D3DFMT_D16, &surface), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Device, GetFrontBufferNeedsAnAlphaImageSurface)
{
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(800, 600, D3DFMT_R5G6B5, &surface), D3D_OK);
    // Only the A8R8G8B8 surface is accepted as the copy target. The R5G6B5 surface of the same
    // size is refused.
    EXPECT_EQ(device_->GetFrontBuffer(surface), D3DERR_INVALIDCALL);
    surface->Release();
    ASSERT_EQ(device_->CreateImageSurface(800, 600, D3DFMT_A8R8G8B8, &surface), D3D_OK);
    EXPECT_EQ(device_->GetFrontBuffer(surface), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // Nothing presented yet: opaque black.
    EXPECT_EQ(static_cast<DWORD*>(locked.pBits)[0], 0xff000000u);
    surface->UnlockRect();
    surface->Release();
    EXPECT_EQ(device_->GetFrontBuffer(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Device, VertexBufferLocks)
{
    IDirect3DVertexBuffer8* buffer = nullptr;
    // Lock ranges below are checked against the created size of 96 bytes.
    ASSERT_EQ(device_->CreateVertexBuffer(96, 0, 0x2d2, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(buffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 96u);
    EXPECT_EQ(desc.FVF, 0x2d2u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Type, D3DRTYPE_VERTEXBUFFER);

    BYTE* whole = nullptr;
    ASSERT_EQ(buffer->Lock(0, 96, &whole, 0), D3D_OK);
    for (int i = 0; i < 96; ++i) {
        whole[i] = static_cast<BYTE>(i);
    }
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    // Written data reads back, also through an offset lock.
    BYTE* part = nullptr;
    // A size of 0 locks from the offset to the end, so part[47] is byte 95, the buffer's last.
    ASSERT_EQ(buffer->Lock(48, 0, &part, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(part[0], 48);
    EXPECT_EQ(part[47], 95);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);

    struct Range {
        UINT offset, size;
    };
    // Each range reaches past 96 bytes. {0xffffffff, 2} adds to 1 when wrapped in 32 bits, and {2,
    // 0xffffffff} wraps likewise, yet both must still be refused. A refused lock writes nullptr
    // over the sentinel.
    const Range refused[] = {{0, 97}, {97, 0}, {90, 7}, {0xffffffffu, 2}, {2, 0xffffffffu}};
    for (const Range& r : refused) {
        BYTE* data = reinterpret_cast<BYTE*>(1);
        EXPECT_EQ(buffer->Lock(r.offset, r.size, &data, 0), D3DERR_INVALIDCALL) << r.offset << "+" << r.size;
        EXPECT_EQ(data, nullptr);
    }
    // Unlock with no lock outstanding is refused.
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Release(), 0u);
    // Both a zero size and 0x7fffffff bytes are refused at creation.
    EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 0x2d2, D3DPOOL_DEFAULT, &buffer), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateVertexBuffer(0x7fffffff, 0, 0x2d2, D3DPOOL_DEFAULT, &buffer), D3DERR_INVALIDCALL);
}

TEST_F(D3D8Device, StreamSourceAndTheDrawsThatReadIt)
{
    IDirect3DVertexBuffer8* buffer = nullptr;
    // The buffer holds exactly 6 vertices of 48 bytes, which bounds the draws below.
    ASSERT_EQ(device_->CreateVertexBuffer(48 * 6, 0, 0x2d2, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    ASSERT_EQ(device_->SetVertexShader(0x2d2), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    // Without a bound stream, DrawPrimitive fails instead of reading.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // no stream
    ASSERT_EQ(device_->SetStreamSource(0, buffer, 48), D3D_OK);
    IDirect3DVertexBuffer8* bound = nullptr;
    UINT stride = 0;
    ASSERT_EQ(device_->GetStreamSource(0, &bound, &stride), D3D_OK);
    EXPECT_EQ(bound, buffer);
    EXPECT_EQ(stride, 48u);
    // GetStreamSource added a reference, which is dropped here so the buffer's count stays
    // countable below.
    bound->Release();

    // Two listed triangles use vertices 0 to 5 and start 3 with one triangle uses 3 to 5, so both
    // fit exactly.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3D_OK);
    // More vertices than the buffer holds are refused, not read.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 3), D3DERR_INVALIDCALL);
    // Start 4 needs vertices up to 6, and a 5-triangle strip needs 7 vertices.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 4, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 5), D3DERR_INVALIDCALL);
    // A start of 0xffffffff would wrap when added to the vertex count. Type 9 is not a primitive
    // type. 0x100001 triangles would need over three million vertices.
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0xffffffffu, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(9), 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x100001), D3DERR_INVALIDCALL);

    // Drawing from user memory unbinds stream 0.
    float vertices[12 * 3] = {};
    // The 36 floats are 144 bytes, three 48-byte vertices, enough for one triangle.
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 48), D3D_OK);
    ASSERT_EQ(device_->GetStreamSource(0, &bound, &stride), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    // Unbinding released the device's reference, so the test's release is the last.
    EXPECT_EQ(buffer->Release(), 0u);

    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 48), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 0), D3DERR_INVALIDCALL);
    const WORD indices[3] = {0, 1, 2};
    // The 16-bit index form is accepted while the same draw with 32-bit indices is refused.
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, vertices, 48),
              D3D_OK);
    EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX32, vertices, 48),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetStreamSource(1, nullptr, 0), D3DERR_INVALIDCALL);
    // Every draw above, accepted or refused, ran between BeginScene and this EndScene.
    ASSERT_EQ(device_->EndScene(), D3D_OK);
}

}  // namespace
