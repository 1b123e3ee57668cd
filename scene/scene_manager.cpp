/*
 * Defines the global scene manager pointer and builds and tears down the manager. The constructor
 * sets the type id and name, copies the sprite corner table, makes the line material white and
 * allocates the three batches; the destructor destroys the children, unlinks every collider,
 * clears the global only when it points here and deletes the batches. Text setters and
 * EmptyBatches round it off.
 */
#include "scene/scene_manager.h"

#include <new>

#include "foundation/type_ids.h"
#include "scene/material_access.h"

SceneManager* g_sceneManager = nullptr;

namespace {

// Texture corners per SpriteUVMode, in quad corner order TL, TR, BR, BL. v runs upward from
// the image bottom, so (0, 1) is the image's top-left corner.
constexpr SpriteCornerUV kSpriteUVTable[kSpriteUVModeCount][4] = {
    {{0, 1}, {1, 1}, {1, 0}, {0, 0}},  // upright
    {{0, 0}, {0, 1}, {1, 1}, {1, 0}},  // a quarter turn clockwise
    {{1, 0}, {0, 0}, {0, 1}, {1, 1}},  // a half turn
    {{1, 1}, {1, 0}, {0, 0}, {0, 1}},  // a quarter turn anticlockwise
};

template <typename Batch>
Batch* NewBatch()
{
    // The batches are heap allocated, each holding up to 65536 entries; only count is set, the
    // arrays are left as allocated.
    Batch* batch = new (std::nothrow) Batch;
    if (batch != nullptr) {
        batch->count = 0;
    }
    return batch;
}

}  // namespace

SceneManager::SceneManager()
    : currentFont(nullptr), textColour(0xFFFFFFFF), OverlayDepth(0.0f), fixedAdvance(0), textBoxOffset(2), TextFlags(5),
      spaceAdvance(-1.0f), lineMaterial{}, screenTriangles(NewBatch<ScreenTriangleBatch>()),
      screenLines(NewBatch<ScreenLineBatch>()), worldTriangles(NewBatch<WorldTriangleBatch>()), modelCount(0),
      instanceCount(0), animCount(0), animInstanceCount(0), lightIndex(0), glowMaterial(nullptr), fogRed(0),
      fogGreen(0), fogBlue(0), fogColour(0), pulseSpeed(3.0f), pulsePhase(0.0f), pulseSine(0.0f), pulseByte(0),
      pulseHalfByte(0), instanceFailureLogged(false)
{
    typeId = kTypeIdSceneManager;
    SetName("Scene Manager");
    for (int32_t mode = 0; mode < kSpriteUVModeCount; ++mode) {
        for (int32_t corner = 0; corner < 4; ++corner) {
            spriteUVTable[mode][corner] = kSpriteUVTable[mode][corner];
        }
    }
    lineMaterial.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    lineMaterial.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    // A failed batch still leaves a usable manager: it is built, HasBatches reports false and the
    // error is logged once here.
    if (!HasBatches()) {
        LogErrorLine("Scene Manager: no memory for the drawing batches; nothing will be drawn");
    }
}

SceneManager::~SceneManager()
{
    DestroyAll();
    // Each DetachCollider moves colliderList to the next collider, so the loop ends when the list
    // is empty.
    while (colliderList != nullptr) {
        DetachCollider(colliderList);
    }
    if (g_sceneManager == this) {
        g_sceneManager = nullptr;
    }
    delete screenTriangles;
    delete screenLines;
    delete worldTriangles;
}

void SceneManager::SetTextColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    textColour = PackColour(r, g, b, a);
}

MaterialClass* SceneManager::SetFont(MaterialClass* font)
{
    // A material that is no font is still returned, though the current font stays as it was.
    if (font != nullptr && IsFontMaterial(font)) {
        currentFont = font;
    }
    return font;
}

MaterialClass* SceneManager::SetFontByName(const char* name)
{
    MaterialClass* found = name != nullptr ? FindMaterialByName(name) : nullptr;
    if (found != nullptr && IsFontMaterial(found)) {
        currentFont = found;
    }
    return found;
}

void SceneManager::SetTextFlags(int32_t flags)
{
    // Zero is ignored, so the flags cannot be cleared: SetTextFlags(0) keeps the default 5, which
    // is kTextFlagDefault with kTextFlagLeft.
    if (flags != 0) {
        TextFlags = flags;
    }
}

// Only the counts are reset; queued entries are dropped by being overwritten later.
void SceneManager::EmptyBatches()
{
    if (screenTriangles != nullptr) {
        screenTriangles->count = 0;
    }
    if (screenLines != nullptr) {
        screenLines->count = 0;
    }
    if (worldTriangles != nullptr) {
        worldTriangles->count = 0;
    }
}
