/*
 * A global pointer names the one CameraManager, and CurrentCamera reads its current camera through
 * it. Cameras are kept as children, found by type id and then by their own id. The constructor
 * makes camera 1, which becomes current. Deleting the current camera moves the role to a camera
 * found among the children, or to none.
 */
#include "scene/camera_manager.h"

#include <cstdio>

#include "foundation/memory_hooks.h"
#include "foundation/type_ids.h"
#include "scene/camera.h"

CameraManager* g_cameraManager = nullptr;

Camera* CurrentCamera()
{
    return g_cameraManager != nullptr ? g_cameraManager->currentCamera : nullptr;
}

CameraManager::CameraManager() : currentCamera(nullptr), cameraCount(0)
{
    typeId = kTypeIdCameraManager;
    SetName("Camera Manager");
    // currentCamera is still null here, so camera 1 becomes current.
    NewCamera(1);
}

CameraManager::~CameraManager()
{
    // Only the camera with id 1 is killed and counted off here.
    if (Camera* first = FindCamera(1)) {
        Kill(first);
        --cameraCount;
    }
    currentCamera = nullptr;
    if (g_cameraManager == this) {
        g_cameraManager = nullptr;
    }
}

Camera* CameraManager::NewCamera(uint32_t id)
{
    Camera* camera = NewTracked<Camera>("Camera", id);
    if (camera == nullptr) {
        return nullptr;
    }
    char name[32];
    // Names are cut to 31 characters; id 7 gives "Cam : 7".
    std::snprintf(name, sizeof name, "Cam : %d", static_cast<int>(id));
    camera->SetName(name);
    AddChild(camera);
    // Only the first camera made becomes current; later ones need SetCurrentCamera.
    if (currentCamera == nullptr) {
        currentCamera = camera;
    }
    ++cameraCount;
    return camera;
}

Camera* CameraManager::FindCamera(uint32_t id) const
{
    // Each search resumes after the last node found. NewCamera does not check ids, so with
    // duplicates the first one found wins.
    for (NodeClass* node = FindChildByType(kTypeIdCamera); node != nullptr;
         node = FindChildByType(kTypeIdCamera, node)) {
        Camera* camera = static_cast<Camera*>(node);
        if (camera->id == id) {
            return camera;
        }
    }
    return nullptr;
}

void CameraManager::DeleteCamera(Camera* c)
{
    // Pointers that are not live children are ignored and the count is left alone.
    if (c == nullptr || !IsLiveChild(c)) {
        return;
    }
    Kill(c);
    --cameraCount;
    if (currentCamera == c) {
        // The frame and the world batch read the current camera: it must never be a freed one.
        currentCamera = static_cast<Camera*>(FindChildByType(kTypeIdCamera));
    }
}

void CameraManager::DeleteCameraById(uint32_t id)
{
    if (Camera* camera = FindCamera(id)) {
        DeleteCamera(camera);
    }
}

int32_t CameraManager::SetCurrentCamera(Camera* c)
{
    if (c == nullptr) {
        return kCameraFailed;
    }
    currentCamera = c;
    return 0;
}

int32_t CameraManager::SetCurrentCameraById(uint32_t id)
{
    Camera* camera = FindCamera(id);
    if (camera == nullptr) {
        return kCameraFailed;
    }
    currentCamera = camera;
    return 0;
}
