/*
 * Answers format questions with plain switches and comparisons; each answer depends only on the
 * format passed in.
 */
#include "platform/d3d8/pixel_format.h"

namespace d3d8 {

// Two 32-bit and four 16-bit colour formats; IsTextureFormat relies on 0 meaning the format is not
// stored.
UINT ColourFormatBytes(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return 2;
    default:
        return 0;
    }
}

bool IsTextureFormat(D3DFORMAT format)
{
    return ColourFormatBytes(format) != 0;
}

bool IsBackBufferFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
}

bool IsDepthFormatSupported(D3DFORMAT format)
{
    return format == D3DFMT_D16 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D32;
}

bool DepthFormatHasStencil(D3DFORMAT format)
{
    return format == D3DFMT_D24S8;
}

}  // namespace d3d8
