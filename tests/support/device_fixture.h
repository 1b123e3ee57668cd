#pragma once
// A Direct3D object and a windowed 800 x 600 device, made fresh for each test.
#include <gtest/gtest.h>

#include "platform/d3d8/d3d8.h"
#include "tests/support/windowed_device.h"

namespace d3d8_test {

// A pre-transformed, coloured, textured vertex, as the overlay draws them.
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ScreenVertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);

// Two triangles covering [left, right) x [top, bottom) with uv 0..1.
inline void Quad(float left, float top, float right, float bottom, DWORD colour, ScreenVertex* out)
{
    out[0] = {left, top, 0.5f, 1.0f, colour, 0.0f, 0.0f};
    out[1] = {right, top, 0.5f, 1.0f, colour, 1.0f, 0.0f};
    out[2] = {left, bottom, 0.5f, 1.0f, colour, 0.0f, 1.0f};
    out[3] = out[2];
    out[4] = out[1];
    out[5] = {right, bottom, 0.5f, 1.0f, colour, 1.0f, 1.0f};
}

class D3D8Device : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS pp = WindowedParameters();
        ASSERT_EQ(
            d3d_->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_),
            D3D_OK);
    }
    void TearDown() override
    {
        if (device_ != nullptr) {
            EXPECT_EQ(device_->Release(), 0u);
        }
        if (d3d_ != nullptr) {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
    }

    // Reads back-buffer pixel (x, y).
    DWORD BackBufferPixel(UINT x, UINT y)
    {
        IDirect3DSurface8* surface = nullptr;
        EXPECT_EQ(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
        D3DLOCKED_RECT locked;
        DWORD pixel = 0xdeadbeef;
        if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            pixel = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
            surface->UnlockRect();
        }
        surface->Release();
        return pixel;
    }

    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
};

}  // namespace d3d8_test
