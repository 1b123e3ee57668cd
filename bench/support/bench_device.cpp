#include "bench/support/bench_device.h"

#include <cstdint>

#include "engine/game_engine.h"

void CreateBenchDevice(GameEngine* engine, UINT width, UINT height, bool depthBuffer)
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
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
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10)),
                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &engine->device);
    engine->direct3D = d3d;
}
