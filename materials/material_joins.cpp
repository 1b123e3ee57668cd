/*
 * Creates the Material Manager and ties it into the engine's life cycle through its ManagerJoins
 * slot: creation, publishing the g_materialManager global, registering its script blocks and
 * forgetting it. The display-format, blank-material and device-texture hooks only forward to the
 * manager and do nothing when the engine has none.
 */
#include "materials/material_joins.h"

#include <new>

#include "engine/game_engine.h"
#include "engine/manager_joins.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "materials/material_blocks.h"
#include "materials/material_manager.h"
#include "script/script_manager.h"

namespace {

NodeClass* CreateMaterialManager(GameEngine& engine)
{
    MaterialManager* manager = new (std::nothrow) MaterialManager();
    if (manager != nullptr) {
        MemTrackNew(manager, sizeof *manager, "MaterialManager", kTrackLineObject);
    }
    // Stored even when null, so a failed creation leaves the engine without a manager.
    engine.materialManager = manager;
    return manager;
}

void PublishMaterialManager(GameEngine& engine)
{
    g_materialManager = engine.materialManager;
}

void RegisterMaterialBlocks(GameEngine& engine)
{
    if (engine.scriptManager == nullptr || engine.materialManager == nullptr) {
        return;
    }
    // Materials blocks sit inside Graphics blocks and Mat blocks inside Materials blocks; both get
    // the manager as context, and Mat also gets a begin handler.
    engine.scriptManager->AddCallback(MaterialsScriptBlock, engine.materialManager, "Materials", "Graphics");
    engine.scriptManager->AddCallback(MatScriptBlock, engine.materialManager, "Mat", "Materials");
    engine.scriptManager->SetBeginHandler(MatScriptBlockBegin, "Mat", "Materials");
}

// Only clears both pointers; the manager is not deleted here.
void ForgetMaterialManager(GameEngine& engine)
{
    engine.materialManager = nullptr;
    g_materialManager = nullptr;
}

void DisplayFormatChosen(GameEngine& engine, D3DFORMAT format)
{
    if (engine.materialManager != nullptr) {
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

void InstallMaterialJoins(ManagerJoins& joins)
{
    joins.managers[kMaterialSlot] = {CreateMaterialManager, PublishMaterialManager, RegisterMaterialBlocks,
                                     ForgetMaterialManager};
    joins.displayFormatChosen = DisplayFormatChosen;
    joins.makeBlankMaterials = MakeBlankMaterials;
    joins.releaseDeviceTextures = ReleaseDeviceTextures;
    joins.restoreDeviceTextures = RestoreDeviceTextures;
}
