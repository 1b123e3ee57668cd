#pragma once
// What the scene reads of materials and the Material Manager, in one place: font metrics,
// glyph rectangles, the layer-0 image size, applying a material and the two built-ins.
#include <cstdint>

#include "scene/font_view.h"

class MaterialClass;

bool IsFontMaterial(const MaterialClass* m);
// The font's cell height and glyph widths; only for a font material.
FontView FontViewOf(const MaterialClass* m);
void GlyphRect(MaterialClass* m, unsigned char c, float* uLeft, float* vTop, float* uRight, float* vBottom);
// The layer-0 image's size in pixels; false when the material has no layer-0 texture.
bool LayerZeroSize(const MaterialClass* m, float* width, float* height);

// Puts m on the device through the Material Manager; null sets BLANK.
void ApplySceneMaterial(MaterialClass* m);
MaterialClass* BlankMaterial();
MaterialClass* GlowBlankMaterial();
MaterialClass* FindMaterialByName(const char* name);
// Makes the Material Manager apply its next material in full, whatever it applied last.
void ForgetCurrentMaterial();
