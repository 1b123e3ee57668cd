/*
 * Supplies the scene side of the engine's manager hook table: three standard manager slots for the
 * camera, scene and sky box managers, plus seven free functions the engine calls each frame and
 * around device loss. Each function reaches the managers through the GameEngine it is given. Each
 * does nothing for a manager that is absent, so the hooks can be installed before any manager
 * exists. InstallSceneManagerHooks is the only entry point. The scene slot also carries
 * RegisterSceneBlocks, which ties the scene's script blocks to the script manager.
 */
#include "scene/scene_manager_hooks.h"

#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "engine/standard_manager_hooks.h"
#include "foundation/frame_clock.h"
#include "scene/camera.h"
#include "scene/camera_manager.h"
#include "scene/models/model_blocks.h"
#include "scene/scene_manager.h"
#include "scene/sky_box_manager.h"
#include "script/script_manager.h"

namespace {

// Without a Scene Manager there is no fog colour to clear to.
constexpr D3DCOLOR kNoFogClearColour = 0x00000000;

// These are named arrays rather than string literals, because a string literal cannot be a
// template argument. Each one is the tag for one StandardManagerHooks instantiation.
constexpr char kCameraManagerTag[] = "CameraManager";
constexpr char kSceneManagerTag[] = "SceneManager";
constexpr char kSkyBoxManagerTag[] = "SkyBoxManager";
using CameraHooks =
    StandardManagerHooks<CameraManager, &GameEngine::cameraManager, &g_cameraManager, kCameraManagerTag>;
using SceneHooks = StandardManagerHooks<SceneManager, &GameEngine::sceneManager, &g_sceneManager, kSceneManagerTag>;
using SkyBoxHooks =
    StandardManagerHooks<SkyBoxManager, &GameEngine::skyBoxManager, &g_skyBoxManager, kSkyBoxManagerTag>;

// Both managers are needed because the scene manager is the object handed to each block callback.
// Scene blocks sit under Graphics and Model blocks under Scene, and ModelScriptBlockReset is set
// as the begin handler of that Model block.
void RegisterSceneBlocks(GameEngine& engine)
{
    if (engine.scriptManager == nullptr || engine.sceneManager == nullptr) {
        return;
    }
    engine.scriptManager->AddCallback(SceneScriptBlock, engine.sceneManager, "Scene", "Graphics");
    engine.scriptManager->AddCallback(ModelScriptBlock, engine.sceneManager, "Model", "Scene");
    engine.scriptManager->SetBeginHandler(ModelScriptBlockReset, "Model", "Scene");
}

D3DCOLOR ClearColour(GameEngine& engine)
{
    // Returns the fogColour set by SetFog, so the cleared background matches the fog.
    return engine.sceneManager != nullptr ? engine.sceneManager->fogColour : kNoFogClearColour;
}

void UpdateCamera(GameEngine& engine)
{
    // With no current camera (all deleted) the frame goes on without a camera update.
    Camera* camera = engine.cameraManager != nullptr ? engine.cameraManager->currentCamera : nullptr;
    if (camera != nullptr) {
        camera->Update(CurrentFrameTime());
    }
}

void SkyBoxFog(GameEngine& engine)
{
    if (engine.skyBoxManager != nullptr) {
        engine.skyBoxManager->UpdateFog();
    }
}

void SkyBoxRender(GameEngine& engine)
{
    if (engine.skyBoxManager != nullptr) {
        engine.skyBoxManager->Render();
    }
}

void FlushScene(GameEngine& engine)
{
    if (engine.sceneManager != nullptr) {
        engine.sceneManager->Frame();
    }
}

// Paired with RestoreModelDeviceObjects. The sky box's release marks its dome for rebuilding, and
// the restore then rebuilds it from the saved build parameters.
void ReleaseModelDeviceObjects(GameEngine& engine)
{
    if (engine.sceneManager != nullptr) {
        engine.sceneManager->ReleaseModelDeviceObjects();
    }
    if (engine.skyBoxManager != nullptr) {
        engine.skyBoxManager->ReleaseDeviceObjects();
    }
}

void RestoreModelDeviceObjects(GameEngine& engine)
{
    if (engine.sceneManager != nullptr) {
        engine.sceneManager->RestoreModelDeviceObjects();
    }
    if (engine.skyBoxManager != nullptr) {
        engine.skyBoxManager->RestoreDeviceObjects();
    }
}

}  // namespace

void InstallSceneManagerHooks(ManagerHookTable& hooks)
{
    // Overwrites whatever these three slots and seven hooks held before.
    hooks.managers[kCameraSlot] = CameraHooks::Slot();
    hooks.managers[kSceneSlot] = SceneHooks::Slot(RegisterSceneBlocks);
    hooks.managers[kSkyBoxSlot] = SkyBoxHooks::Slot();
    hooks.clearColour = ClearColour;
    hooks.updateCamera = UpdateCamera;
    hooks.skyBoxFog = SkyBoxFog;
    hooks.skyBoxRender = SkyBoxRender;
    hooks.flushScene = FlushScene;
    hooks.releaseModelDeviceObjects = ReleaseModelDeviceObjects;
    hooks.restoreModelDeviceObjects = RestoreModelDeviceObjects;
}
