#include "bench/support/bench_device.h"

#include "engine/game_engine.h"
#include "tests/support/windowed_device.h"

void CreateBenchDevice(GameEngine* engine, UINT width, UINT height, bool depthBuffer)
{
    d3d8_test::CreateWindowedDevice(width, height, depthBuffer, &engine->direct3D, &engine->device);
    // What the engine takes from the back buffer once its own device is made: the material
    // manager picks the textures' formats from it, as it does in the game.
    const D3DPRESENT_PARAMETERS parameters = d3d8_test::WindowedParameters(width, height, depthBuffer);
    engine->backBufferWidth = static_cast<int32_t>(parameters.BackBufferWidth);
    engine->backBufferHeight = static_cast<int32_t>(parameters.BackBufferHeight);
    engine->backBufferFormat = parameters.BackBufferFormat;
}
