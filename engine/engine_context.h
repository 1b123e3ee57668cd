#pragma once
// The one route from the managers and the game to the running engine's device and its
// capabilities (the frame time comes through foundation/frame_clock.h). Without an engine (tools,
// tests that build a manager alone) there is neither.
#include "platform/d3d8/d3d8.h"

// The engine's device; null without an engine or before its device exists.
IDirect3DDevice8* EngineDevice();
// The capabilities the device reported when it was made; null without an engine.
const D3DCAPS8* EngineDeviceCaps();
