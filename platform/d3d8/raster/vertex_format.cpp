/*
 * Walks a flexible vertex format code in a fixed order: position, normal, point size, diffuse,
 * specular, then texture sets. Each part present gets its byte offset, and the total becomes the
 * vertex size. A code is rejected for reserved bits, an unknown position type, a normal on
 * pre-transformed vertices, or more than eight sets.
 */
#include "platform/d3d8/raster/vertex_format.h"

namespace raster {

bool DecodeFvf(DWORD fvf, VertexLayout* layout)
{
    *layout = VertexLayout{};
    // The layout was reset above, so absent parts keep offset -1.
    if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) {
        return false;
    }
    UINT offset = 0;
    // XYZ is three floats, and each blend weight adds four bytes, so XYZB3 is 12 + 3 * 4 = 24.
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        offset = 12;
        break;
    case D3DFVF_XYZRHW:
        offset = 16;
        layout->pretransformed = true;
        break;
    case D3DFVF_XYZB1:
        offset = 16;
        break;
    case D3DFVF_XYZB2:
        offset = 20;
        break;
    case D3DFVF_XYZB3:
        offset = 24;
        break;
    case D3DFVF_XYZB4:
        offset = 28;
        break;
    case D3DFVF_XYZB5:
        offset = 32;
        break;
    default:
        return false;
    }
    if (fvf & D3DFVF_NORMAL) {
        if (layout->pretransformed) {
            return false;
        }
        layout->normalOffset = static_cast<int>(offset);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        // Point size takes four bytes but has no field in the layout.
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout->diffuseOffset = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout->specularOffset = static_cast<int>(offset);
        offset += 4;
    }
    int count = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (count > 8) {
        return false;
    }
    layout->texCount = count;
    for (int i = 0; i < count; ++i) {
        // Two bits per set above bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static const int kComponents[4] = {2, 3, 4, 1};
        // Set i uses bits 16 + 2i and 17 + 2i; a value of 1 for set 1 (bits 18-19) gives it three
        // floats, or 12 bytes.
        int components = kComponents[(fvf >> (16 + 2 * i)) & 3];
        layout->texOffset[i] = static_cast<int>(offset);
        layout->texComponents[i] = components;
        offset += static_cast<UINT>(components) * 4;
    }
    layout->size = offset;
    return true;
}

}  // namespace raster
