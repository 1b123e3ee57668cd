#pragma once
// What the device knows about each pixel format: size, and which uses it allows.
#include "platform/types/d3d8_types.h"

namespace d3d8 {

// Bytes per pixel of a colour format the device stores, 0 for any other format.
UINT ColourFormatBytes(D3DFORMAT format);

// The formats textures and image surfaces may have: A8R8G8B8, X8R8G8B8, A4R4G4B4, R5G6B5,
// X1R5G5B5 and A1R5G5B5.
bool IsTextureFormat(D3DFORMAT format);

// Back buffers are 32-bit: the rasterizer writes X8R8G8B8 or A8R8G8B8.
bool IsBackBufferFormat(D3DFORMAT format);

// The depth-stencil formats the device offers (D16, D24S8, D24X8, D32); the lockable and
// 15- and 4-bit-stencil formats are refused, so their tie order in mode scoring is fixed.
bool IsDepthFormatSupported(D3DFORMAT format);
bool DepthFormatHasStencil(D3DFORMAT format);

}  // namespace d3d8
