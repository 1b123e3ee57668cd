#pragma once
// Bit counts and padded names of the display and depth formats the mode search knows.
#include <cstdint>

#include "platform/types/d3d8_types.h"

// Width of a padded format name, without its terminator.
constexpr int kFormatNameWidth = 20;

// 16 or 32 for the fourteen known formats (D3DFMT_R8G8B8 counts 32), 0 for any other.
uint32_t FormatBits(D3DFORMAT format);

// Writes the format's name padded with blanks to kFormatNameWidth characters into out
// (room for kFormatNameWidth + 1). An unknown format leaves out untouched, so callers
// fill it first (FormatNameOr does).
void FormatName(D3DFORMAT format, char* out);

// FormatName with a fallback: an unknown format is written as "UNKNOWN", padded.
void FormatNameOr(D3DFORMAT format, char* out);
