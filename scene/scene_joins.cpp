/*
 * Fills the engine's manager joins for the camera, scene and sky box managers: each slot gets a
 * create, publish, optional script-block and forget function, and the frame hooks for clear
 * colour, camera update, sky box fog and render, scene flush and device-object release and
 * restore. A create function allocates the manager, records it with the memory tracker and stores
 * it in the engine, which is what its publish function then copies into the matching global. A
 * forget function clears both pointers and deletes nothing. Every frame hook does nothing when its
 * manager pointer is null.
 */
#include "scene/scene_joins.h"

#include <new>

#include "engine/game_engine.h"
#include "engine/manager_joins.h"
#include "foundation/memory_hooks.h"
#include "scene/camera.h"
#include "scene/camera_manager.h"
#include "scene/models/model_blocks.h"
#include "scene/scene_manager.h"
#include "scene/sky_box_manager.h"
#include "script/script_manager.h"

namespace {

// Without a Scene Manager there is no fog colour to clear to.
constexpr D3DCOLOR kNoFogClearColour = 0x00000000;

template <typename Manager>
Manager* MakeTracked(const char* tag)
{
    // Allocation failure gives null instead of throwing; only a manager that was made is tracked.
    Manager* manager = new (std::nothrow) Manager();
    if (manager != nullptr) {
        MemTrackNew(manager, sizeof *manager, tag, kTrackLineObject);
    }
    return manager;
}

NodeClass* CreateCameraManager(GameEngine& engine)
{
    // The engine field takes the result even when it is null, so a failed create leaves no stale
    // pointer there.
    engine.cameraManager = MakeTracked<CameraManager>("CameraManager");
    return engine.cameraManager;
}

void PublishCameraManager(GameEngine& engine)
{
    g_cameraManager = engine.cameraManager;
}

void ForgetCameraManager(GameEngine& engine)
{
    engine.cameraManager = nullptr;
    g_cameraManager = nullptr;
}

NodeClass* CreateSceneManager(GameEngine& engine)
{
    engine.sceneManager = MakeTracked<SceneManager>("SceneManager");
    return engine.sceneManager;
}

void PublishSceneManager(GameEngine& engine)
{
    g_sceneManager = engine.sceneManager;
}

void RegisterSceneBlocks(GameEngine& engine)
{
    // Both blocks need both managers, so neither is registered when either is missing.
    if (engine.scriptManager == nullptr || engine.sceneManager == nullptr) {
        return;
    }
    // Both script blocks get the scene manager as their context; the "Model" block sits inside
    // "Scene", which sits inside "Graphics".
    engine.scriptManager->AddCallback(SceneScriptBlock, engine.sceneManager, "Scene", "Graphics");
    engine.scriptManager->AddCallback(ModelScriptBlock, engine.sceneManager, "Model", "Scene");
    // ModelScriptBlockReset runs when a "Model" block begins.
    engine.scriptManager->SetBeginHandler(ModelScriptBlockReset, "Model", "Scene");
}

void ForgetSceneManager(GameEngine& engine)
{
    engine.sceneManager = nullptr;
    g_sceneManager = nullptr;
}

NodeClass* CreateSkyBoxManager(GameEngine& engine)
{
    engine.skyBoxManager = MakeTracked<SkyBoxManager>("SkyBoxManager");
    return engine.skyBoxManager;
}

void PublishSkyBoxManager(GameEngine& engine)
{
    g_skyBoxManager = engine.skyBoxManager;
}

void ForgetSkyBoxManager(GameEngine& engine)
{
    engine.skyBoxManager = nullptr;
    g_skyBoxManager = nullptr;
}

D3DCOLOR ClearColour(GameEngine& engine)
{
    // With a scene manager the clear colour is its fogColour.
    return engine.sceneManager != nullptr ? engine.sceneManager->fogColour : kNoFogClearColour;
}

void UpdateCamera(GameEngine& engine, float frameTime)
{
    // With no current camera (all deleted) the frame goes on without a camera update.
    Camera* camera = engine.cameraManager != nullptr ? engine.cameraManager->currentCamera : nullptr;
    if (camera != nullptr) {
        camera->Update(frameTime);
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
        // The result of Frame is not passed on.
        engine.sceneManager->Frame();
    }
}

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

// The camera and sky box slots have no script-block function, given as nullptr.
void InstallSceneJoins(ManagerJoins& joins)
{
    joins.managers[kCameraSlot] = {CreateCameraManager, PublishCameraManager, nullptr, ForgetCameraManager};
    joins.managers[kSceneSlot] = {CreateSceneManager, PublishSceneManager, RegisterSceneBlocks, ForgetSceneManager};
    joins.managers[kSkyBoxSlot] = {CreateSkyBoxManager, PublishSkyBoxManager, nullptr, ForgetSkyBoxManager};
    joins.clearColour = ClearColour;
    joins.updateCamera = UpdateCamera;
    joins.skyBoxFog = SkyBoxFog;
    joins.skyBoxRender = SkyBoxRender;
    joins.flushScene = FlushScene;
    joins.releaseModelDeviceObjects = ReleaseModelDeviceObjects;
    joins.restoreModelDeviceObjects = RestoreModelDeviceObjects;
}
