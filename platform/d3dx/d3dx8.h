#pragma once
// The D3DX surface loader: fills a surface from memory, scaling and converting formats.
#include "platform/d3d8/d3d8.h"

#define D3DX_DEFAULT ((UINT)-1)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (1 << 19)

#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2905)

// Palettes are never used here (only 32-bit sources): a pointer is accepted and must be null.
struct PALETTEENTRY;

// Copies srcRect of the source image (srcFormat, srcPitch bytes a row, rows top-down in
// memory) onto destRect of destSurface (the whole surface when null), scaling with the
// filter in the low byte of `filter` and converting to the surface's format. Sources in
// D3DFMT_A8R8G8B8 and D3DFMT_X8R8G8B8 are supported.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface8* destSurface, const PALETTEENTRY* destPalette, const RECT* destRect,
                                  const void* srcMemory, D3DFORMAT srcFormat, UINT srcPitch,
                                  const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter, D3DCOLOR colorKey);
