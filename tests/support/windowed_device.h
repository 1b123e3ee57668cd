#pragma once
// The windowed software device that tests and benchmarks draw on: its parameters and a window
// handle. No test framework here, so that the benchmarks can use it too.
#include <cstdint>

#include "platform/d3d8/d3d8.h"

namespace d3d8_test {

// 32-bit colour, one lockable back buffer, and a 16-bit depth buffer unless none is asked for.
inline D3DPRESENT_PARAMETERS WindowedParameters(UINT width = 800, UINT height = 600, bool depthBuffer = true)
{
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    pp.Windowed = TRUE;
    if (depthBuffer) {
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
    }
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    return pp;
}

// Any non-null handle will do: the device only keeps it.
inline HWND FakeWindow()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10));
}

// A new Direct3D object and a windowed software device on it, as the graphics start-up makes
// them; false, with both null, when either cannot be made.
inline bool CreateWindowedDevice(UINT width, UINT height, bool depthBuffer, IDirect3D8** d3d, IDirect3DDevice8** device)
{
    *device = nullptr;
    *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (*d3d == nullptr) {
        return false;
    }
    D3DPRESENT_PARAMETERS pp = WindowedParameters(width, height, depthBuffer);
    if ((*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, device) !=
        D3D_OK) {
        (*d3d)->Release();
        *d3d = nullptr;
        *device = nullptr;
        return false;
    }
    return true;
}

}  // namespace d3d8_test
