/*
 * Forwards each InputDrawing call to g_sceneManager or g_materialManager, checking the global
 * first, so a call made while a manager is missing does nothing or gives 0, null or false. The
 * calls that read a material (its name and its texture size) first pass it through IsLiveMaterial,
 * which searches the material manager's children. A pointer the manager no longer holds therefore
 * gives null or false instead of being read.
 */
#include "input/hooks/scene_input_drawing.h"

#include "foundation/type_ids.h"
#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "materials/texture_class.h"
#include "scene/scene_manager.h"

void SceneInputDrawing::SetOverlayDepth(float depth)
{
    if (g_sceneManager != nullptr) {
        g_sceneManager->OverlayDepth = depth;
    }
}

void SceneInputDrawing::SetTextFlags(int32_t flags)
{
    if (g_sceneManager != nullptr) {
        g_sceneManager->SetTextFlags(flags);
    }
}

void SceneInputDrawing::SetTextColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (g_sceneManager != nullptr) {
        g_sceneManager->SetTextColour(r, g, b, a);
    }
}

void SceneInputDrawing::DrawText(float x, float y, float size, const char* text)
{
    if (g_sceneManager != nullptr && text != nullptr) {
        g_sceneManager->DrawTextLiteral(x, y, size, text);
    }
}

float SceneInputDrawing::GetTextWidth(float size, float scale, const char* text)
{
    if (g_sceneManager == nullptr || text == nullptr) {
        return 0.0f;
    }
    return static_cast<float>(g_sceneManager->GetTextWidth(size, scale, text, false));
}

void SceneInputDrawing::DrawSprite(float x, float y, float depth, MaterialClass* material, uint8_t r, uint8_t g,
                                   uint8_t b, uint8_t a, int32_t uvMode, float width)
{
    if (g_sceneManager != nullptr) {
        g_sceneManager->DrawSprite(x, y, depth, material, r, g, b, a, uvMode, width);
    }
}

void SceneInputDrawing::DrawSpriteRect(float x, float y, float depth, float w, float h, MaterialClass* material,
                                       uint8_t r, uint8_t g, uint8_t b, uint8_t a, int32_t uvMode)
{
    if (g_sceneManager != nullptr) {
        g_sceneManager->DrawSpriteRect(x, y, depth, w, h, material, r, g, b, a, uvMode);
    }
}

void SceneInputDrawing::DrawRect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                                 bool additive)
{
    if (g_sceneManager != nullptr) {
        g_sceneManager->DrawRect(x, y, w, h, r, g, b, a, additive);
    }
}

void SceneInputDrawing::DrawRectBlank(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (g_sceneManager != nullptr) {
        g_sceneManager->DrawRectBlank(x, y, w, h, r, g, b, a);
    }
}

MaterialClass* SceneInputDrawing::FindMaterial(const char* name)
{
    return g_materialManager != nullptr ? g_materialManager->FindMaterial(name) : nullptr;
}

MaterialClass* SceneInputDrawing::GetMaterial(const char* name, bool glow)
{
    // glow maps to 1 or 0; the other two arguments are fixed at 1 and 0.
    return g_materialManager != nullptr ? g_materialManager->GetMaterial(name, glow ? 1 : 0, 1, 0) : nullptr;
}

bool SceneInputDrawing::IsLiveMaterial(const MaterialClass* material)
{
    MaterialManager* manager = g_materialManager;
    if (manager == nullptr || material == nullptr) {
        return false;
    }
    // The two blank materials are accepted before the search, since the loop below visits only the
    // children typed as materials.
    if (material == manager->BLANK || material == manager->GLOWBLANK) {
        return true;
    }
    // A linear walk of the children, made on every call, so its cost grows with the number of
    // materials.
    for (NodeClass* node = manager->FindChildByType(kTypeIdMaterial); node != nullptr;
         node = manager->FindChildByType(kTypeIdMaterial, node)) {
        if (node == material) {
            return true;
        }
    }
    return false;
}

const char* SceneInputDrawing::MaterialName(const MaterialClass* material)
{
    // Gives the file name of the first layer, and null when the material is not live or has no
    // first layer.
    if (!IsLiveMaterial(material) || material->layers[0] == nullptr) {
        return nullptr;
    }
    return material->layers[0]->fileName;
}

bool SceneInputDrawing::MaterialTextureSize(const MaterialClass* material, int32_t* width, int32_t* height)
{
    if (!IsLiveMaterial(material) || material->layers[0] == nullptr) {
        return false;
    }
    *width = material->layers[0]->width;
    *height = material->layers[0]->height;
    return true;
}
