#pragma once
// Camera: an eye that follows a desired eye on a damped spring, a target that follows a desired
// target after a delay, and a field of view that eases towards a desired value; every update
// rebuilds the view and projection matrices and sets them on the device.
#include <cstdint>

#include "foundation/matrix4.h"
#include "foundation/node_class.h"
#include "foundation/plane.h"
#include "foundation/vector3.h"

class Camera : public NodeClass {
public:
    explicit Camera(uint32_t cameraId);
    ~Camera() override;

    void SetEyeXYZ(float x, float y, float z);
    void SetEye(const Vector3* p);
    void SetTargetXYZ(float x, float y, float z);
    void SetTarget(const Vector3* p);
    void LookAt(const Vector3* eyePoint, const Vector3* targetPoint);
    void SetEyeSpring(float stiffness, float damping, float maxSpeed);
    void SetTargetFollow(float minSpeed, float maxSpeed, float accel, float delay);
    void SetFovRate(float rate) { fovRate = rate; }
    void SetFov(float degrees);
    void SetProjection(float degrees, float nearDistance, float farDistance);
    void SetAspect(float aspectFactor);
    int32_t RefreshViewVectors();
    int32_t Apply();

    // Turning swings the desired target about the eye; orbiting swings the eye about the
    // desired target (the spring then pulls it back towards the desired eye).
    void TurnAbout(const Vector3* axis, float degrees);
    void TurnAboutX(float degrees);
    void TurnAboutY(float degrees);
    void TurnAboutZ(float degrees);
    void TurnAboutRight(float degrees);
    void TurnAboutUp(float degrees);
    void TurnAboutLook(float degrees);
    void OrbitAbout(const Vector3* axis, float degrees);
    void OrbitAboutX(float degrees);
    void OrbitAboutY(float degrees);
    void OrbitAboutZ(float degrees);
    void OrbitAboutRight(float degrees);
    void OrbitAboutUp(float degrees);
    void OrbitAboutLook(float degrees);

    void Update(float dt);

    Vector3 eye;
    Vector3 eyeVelocity;
    Vector3 target;
    Vector3 desiredEye;
    Vector3 desiredTarget;
    bool immediate;
    uint32_t id;
    Matrix4 viewRotation;
    Matrix4 projection;
    Matrix4 view;
    float fov;  // half the vertical field of view, degrees
    float fovCot;
    float aspect;
    Vector3 lookDir;
    Vector3 rightDir;
    Vector3 upDir;
    float eyeDamping;
    float eyeStiffness;
    float eyeMaxSpeed;
    float followMaxSpeed;
    float followSpeed;
    float followAccel;
    float followMinSpeed;
    float followDelay;
    float followTimer;
    float nearZ;
    float farZ;
    float desiredFov;
    float fovRate;
    Plane eyePlane;

private:
    void RebuildProjection();
    void FollowTarget(float dt);
    void SetDeviceTransforms();
};
