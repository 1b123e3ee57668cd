#pragma once
// Uncompressed 32-bit true-colour TGA files, rows bottom-up as the engine's reader keeps them.
#include "tools/image.h"

bool WriteTga(const Image& image, const char* path);

// Gives fully transparent pixels the colour of their visible neighbours, so that filtering
// across an alpha edge does not pull in black.
void BleedTransparent(Image& image, int passes);
