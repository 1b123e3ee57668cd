#pragma once
// CameraManager: owns the cameras as children and names the current one, which the frame
// updates and the world batch, the sky box and the world-to-screen mapping read.
#include <cstdint>

#include "foundation/node_list_class.h"

class Camera;

constexpr int32_t kCameraFailed = static_cast<int32_t>(0x80004005);

class CameraManager : public NodeListClass {
public:
    CameraManager();
    ~CameraManager() override;

    Camera* NewCamera(uint32_t id);
    Camera* FindCamera(uint32_t id) const;
    // Deleting the current camera hands the role to the newest other camera, or to none; the
    // frame skips the update while there is none.
    void DeleteCamera(Camera* c);
    void DeleteCameraById(uint32_t id);
    int32_t SetCurrentCamera(Camera* c);
    int32_t SetCurrentCameraById(uint32_t id);

    Camera* currentCamera;
    int32_t cameraCount;
};

extern CameraManager* g_cameraManager;

// The current camera, or null when there is no manager or no camera.
Camera* CurrentCamera();
