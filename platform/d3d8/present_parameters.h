#pragma once
// Checks the presentation parameters given to CreateDevice and Reset.
#include "platform/types/d3d8_types.h"

namespace d3d8 {

// Largest back buffer the device allocates.
constexpr UINT kMaxBackBufferSide = 4096;

// D3D_OK and the parameters as the device uses them (a back-buffer count of 0 becomes 1, an
// unknown windowed back-buffer format becomes the desktop's), or D3DERR_INVALIDCALL for
// a combination the adapter cannot present.
HRESULT NormalisePresentParameters(const D3DPRESENT_PARAMETERS& given, D3DPRESENT_PARAMETERS* normalised);

}  // namespace d3d8
