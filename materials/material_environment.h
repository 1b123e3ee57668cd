#pragma once
// What the materials code needs of the engine besides its device (engine/engine_context.h):
// its back-buffer format, its data paths and the log section of texture loads. Without an
// engine (tools, tests) there is no device and directories stay put.
#include <cstdint>

#include "platform/d3d8/d3d8.h"

D3DFORMAT MaterialsBackBufferFormat();
void MaterialsChangeDir(uint32_t pathId);
// The log section every texture load runs in ("Texture Loader"); nothing without a log.
void BeginTextureSection();
void EndTextureSection();

// File names compare without regard to letter case (ASCII letters only); false for null.
bool NameEqualNoCase(const char* a, const char* b);

// A file name taken from a script or a pack must stay inside the data tree: no absolute
// path, no drive, no ".." component. False, with a log line naming what, otherwise.
bool IsDataTreeName(const char* name, const char* what);
