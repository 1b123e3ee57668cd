/*
 * Connects the material manager to engine events through the manager hook table.
 * InstallMaterialManagerHooks fills the material slot with the standard manager hooks, bound to
 * GameEngine::materialManager and g_materialManager, and sets four device callbacks. Each callback
 * first checks that the engine has a material manager and does nothing without one.
 * RegisterMaterialBlocks adds the script blocks that material files are read through.
 */
#include "materials/material_manager_hooks.h"

#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "engine/standard_manager_hooks.h"
#include "foundation/message_manager.h"
#include "materials/material_blocks.h"
#include "materials/material_manager.h"
#include "script/script_manager.h"

namespace {

constexpr char kMaterialManagerTag[] = "MaterialManager";
using MaterialHooks =
    StandardManagerHooks<MaterialManager, &GameEngine::materialManager, &g_materialManager, kMaterialManagerTag>;

void RegisterMaterialBlocks(GameEngine& engine)
{
    if (engine.scriptManager == nullptr || engine.materialManager == nullptr) {
        return;
    }
    // "Materials" is registered within "Graphics", and "Mat" within "Materials"; "Mat" also gets a
    // begin handler as well as its block callback.
    engine.scriptManager->AddCallback(MaterialsScriptBlock, engine.materialManager, "Materials", "Graphics");
    engine.scriptManager->AddCallback(MatScriptBlock, engine.materialManager, "Mat", "Materials");
    engine.scriptManager->SetBeginHandler(MatScriptBlockBegin, "Mat", "Materials");
}

void DisplayFormatChosen(GameEngine& engine, D3DFORMAT format)
{
    if (engine.materialManager != nullptr) {
        // The chosen display format becomes the format used for textures without alpha.
        engine.materialManager->defaultTextureFormat = format;
    }
}

void MakeBlankMaterials(GameEngine& engine)
{
    if (engine.materialManager != nullptr) {
        engine.materialManager->MakeBlank();
    }
}

void ReleaseDeviceTextures(GameEngine& engine)
{
    if (engine.materialManager != nullptr) {
        engine.materialManager->ReleaseDeviceTextures();
    }
}

void RestoreDeviceTextures(GameEngine& engine)
{
    if (engine.materialManager != nullptr) {
        engine.materialManager->RestoreDeviceTextures();
    }
}

}  // namespace

void InstallMaterialManagerHooks(ManagerHookTable& hooks)
{
    hooks.managers[kMaterialSlot] = MaterialHooks::Slot(RegisterMaterialBlocks);
    hooks.displayFormatChosen = DisplayFormatChosen;
    hooks.makeBlankMaterials = MakeBlankMaterials;
    hooks.releaseDeviceTextures = ReleaseDeviceTextures;
    hooks.restoreDeviceTextures = RestoreDeviceTextures;
}
