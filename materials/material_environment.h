#pragma once
// What the materials code needs of the engine besides its device (engine/engine_context.h):
// its back-buffer format, its data paths and the log section of texture loads. Without an
// engine (tools, tests) there is no device and directories stay put. The name rules of file
// names are foundation's (strings.h, paths.h).
#include <cstdint>

#include "platform/d3d8/d3d8.h"

D3DFORMAT MaterialsBackBufferFormat();
void MaterialsChangeDir(uint32_t pathId);
// The log section every texture load runs in ("Texture Loader"); nothing without a log.
void BeginTextureSection();
void EndTextureSection();
