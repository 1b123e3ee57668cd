// A windowed software device for a benchmark's engine, in the 32-bit format the rasterizer draws
// fastest.
#pragma once

#include "platform/types/win32_types.h"

class GameEngine;

// Fills the engine's direct3D and device, and the back buffer's size and format as the engine
// records them for its own device; a depth buffer only when asked for.
void CreateBenchDevice(GameEngine* engine, UINT width, UINT height, bool depthBuffer);
