#include "bench/support/bench_device.h"

#include "engine/game_engine.h"
#include "tests/support/windowed_device.h"

void CreateBenchDevice(GameEngine* engine, UINT width, UINT height, bool depthBuffer)
{
    d3d8_test::CreateWindowedDevice(width, height, depthBuffer, &engine->direct3D, &engine->device);
}
