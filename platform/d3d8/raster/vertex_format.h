#pragma once
// Decoding of a flexible vertex format code into the byte offsets of its components.
#include "platform/types/d3d8_types.h"

namespace raster {

struct VertexLayout {
    bool pretransformed = false;  // XYZRHW: screen x, y, z and rhw
    int normalOffset = -1;
    int diffuseOffset = -1;
    int specularOffset = -1;
    int texCount = 0;
    int texOffset[8] = {};
    int texComponents[8] = {};  // 1 to 4 floats
    UINT size = 0;              // bytes of one vertex
};

// False for a code that has no position or uses reserved bits.
bool DecodeFvf(DWORD fvf, VertexLayout* layout);

}  // namespace raster
