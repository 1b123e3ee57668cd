#pragma once
// Packs filtered colours into a surface format, with optional ordered dither.
#include "platform/types/d3d8_types.h"

namespace d3dx {

// A colour with channels in 0..255 (fractions kept from filtering).
struct FilteredColour {
    float a, r, g, b;
};

// True for the formats written here: A8R8G8B8, X8R8G8B8, A4R4G4B4, R5G6B5, X1R5G5B5 and
// A1R5G5B5.
bool CanPack(D3DFORMAT format);

// Writes one pixel at `out` (2 or 4 bytes). With `dither`, channels narrower than 8 bits
// are rounded against a 4 x 4 ordered pattern at (x, y); otherwise to nearest. Unused
// (X) bits are written as ones.
void PackPixel(D3DFORMAT format, const FilteredColour& colour, bool dither, int x, int y, BYTE* out);

}  // namespace d3dx
