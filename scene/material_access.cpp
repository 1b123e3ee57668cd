/*
 * Wrappers that let scene code read material fields and reach the Material Manager through
 * g_materialManager. When there is no manager, the lookups return null and the actions do nothing.
 */
#include "scene/material_access.h"

#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "materials/texture_class.h"

bool IsFontMaterial(const MaterialClass* m)
{
    return m != nullptr && m->fontFlag != 0;
}

FontView FontViewOf(const MaterialClass* m)
{
    // m is not checked here; it must be a non-null font material.
    return {m->cellHeight, m->glyphWidths.pixels};
}

void GlyphRect(MaterialClass* m, unsigned char c, float* uLeft, float* vTop, float* uRight, float* vBottom)
{
    // The character goes over as a signed 8-bit value, so 200 arrives as -56.
    m->GetGlyphUV(static_cast<int8_t>(c), uLeft, vTop, uRight, vBottom);
}

bool LayerZeroSize(const MaterialClass* m, float* width, float* height)
{
    const TextureClass* texture = m != nullptr ? m->layers[0] : nullptr;
    if (texture == nullptr) {
        return false;
    }
    *width = static_cast<float>(texture->width);
    *height = static_cast<float>(texture->height);
    return true;
}

void ApplySceneMaterial(MaterialClass* m)
{
    if (g_materialManager != nullptr) {
        // Null falls back to BLANK, so the device always gets some material.
        g_materialManager->SetMaterial(m != nullptr ? m : g_materialManager->BLANK);
    }
}

MaterialClass* BlankMaterial()
{
    return g_materialManager != nullptr ? g_materialManager->BLANK : nullptr;
}

MaterialClass* GlowBlankMaterial()
{
    return g_materialManager != nullptr ? g_materialManager->GLOWBLANK : nullptr;
}

MaterialClass* FindMaterialByName(const char* name)
{
    return g_materialManager != nullptr ? g_materialManager->FindMaterial(name) : nullptr;
}

void ForgetCurrentMaterial()
{
    if (g_materialManager != nullptr) {
        g_materialManager->ForgetCurrentMaterial();
    }
}
