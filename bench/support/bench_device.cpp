#include "bench/support/bench_device.h"

#include "engine/game_engine.h"
#include "tests/support/windowed_device.h"

void CreateBenchDevice(GameEngine* engine, UINT width, UINT height, bool depthBuffer)
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = d3d8_test::WindowedParameters(width, height, depthBuffer);
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, d3d8_test::FakeWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                      &engine->device);
    engine->direct3D = d3d;
}
