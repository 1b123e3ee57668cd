/*
 * A Camera keeps a current eye, target and field of view next to desired ones. The setters write
 * the desired values and copy them straight through only while immediate is set. Update(dt) pulls
 * the eye towards the desired eye with a spring, keeps it off the target, and moves the target
 * after the follow delay. It then eases the field of view, rebuilds the look direction, eye plane,
 * view and projection, and hands the matrices to the device. Turning and orbiting swing a point
 * about another through SwingAbout; without a device Update does nothing at all.
 */
#include "scene/camera.h"

#include <cmath>

#include "engine/engine_context.h"
#include "engine/game_engine.h"
#include "foundation/memory_hooks.h"
#include "foundation/type_ids.h"
#include "scene/camera_manager.h"

namespace {

constexpr float kDegreesToRadians = 0.01745329f;
// The eye never comes nearer the target than this.
constexpr float kMinimumEyeGap = 0.1f;

// v = from - about, turned by the rotation and kept at its length; returns about + v.
Vector3 SwingAbout(const Vector3& point, const Vector3& about, const Vector3& axis, float degrees)
{
    Vector3 v = point;
    v.Subtract(about);
    // The distance is kept so that rounding in the rotation cannot drift the point in or out. A
    // point 10 from about stays exactly 10 from it after any turn.
    const double length = v.Length();
    Matrix4 rotation;
    rotation.FromAxisAngle(axis, degrees);
    Vector3 w = v;
    w.Transform(rotation);
    w.Normalize();
    w.Scale(static_cast<float>(length));
    w.Add(about);
    return w;
}

}  // namespace

// fovCot starts as 1/tan(30°) ≈ 1.732, matching fov 30. immediate starts false, so setters only
// move the desired values until Update runs. followDelay and followSpeed start at 0.
Camera::Camera(uint32_t cameraId)
    : eye{0.0f, 10.0f, -10.0f}, eyeVelocity{}, target{}, desiredEye{0.0f, 10.0f, -10.0f}, desiredTarget{},
      immediate(false), id(cameraId), viewRotation(Matrix4::kIdentity), projection(Matrix4::kIdentity),
      view(Matrix4::kIdentity), fov(30.0f), fovCot(1.7320508f), aspect(0.75f), lookDir{}, rightDir{}, upDir{},
      eyeDamping(0.1f), eyeStiffness(0.1f), eyeMaxSpeed(0.1f), followMaxSpeed(0.1f), followSpeed(0.0f),
      followAccel(0.0f), followMinSpeed(0.0f), followDelay(0.0f), followTimer(0.0f), nearZ(1.0f), farZ(8000.0f),
      desiredFov(30.0f), fovRate(0.0f), eyePlane{}
{
    typeId = kTypeIdCamera;
    SetName("Camera");
}

Camera::~Camera() = default;

void Camera::SetEyeXYZ(float x, float y, float z)
{
    desiredEye.SetXYZ(x, y, z);
    // Only the position jumps; eyeVelocity is kept, so the spring carries on from its old speed.
    if (immediate) {
        eye = desiredEye;
    }
}

void Camera::SetEye(const Vector3* p)
{
    if (p != nullptr) {
        SetEyeXYZ(p->x, p->y, p->z);
    }
}

void Camera::SetTargetXYZ(float x, float y, float z)
{
    desiredTarget.SetXYZ(x, y, z);
    if (immediate) {
        target = desiredTarget;
    } else {
        // Each new desired target restarts the wait, so calling this again before the timer runs
        // out keeps the target still for another full delay.
        followTimer = followDelay;
    }
}

void Camera::SetTarget(const Vector3* p)
{
    if (p != nullptr) {
        SetTargetXYZ(p->x, p->y, p->z);
    }
}

void Camera::LookAt(const Vector3* eyePoint, const Vector3* targetPoint)
{
    if (eyePoint == nullptr || targetPoint == nullptr) {
        return;
    }
    SetEyeXYZ(eyePoint->x, eyePoint->y, eyePoint->z);
    SetTargetXYZ(targetPoint->x, targetPoint->y, targetPoint->z);
    lookDir = *targetPoint;
    lookDir.Subtract(*eyePoint);
    lookDir.Normalize();
    // lookDir comes from the given points, but the plane and view come from eye and target. These
    // equal the given points only when immediate is set; otherwise the current ones are used.
    eyePlane.FromNormalAndPoint(lookDir, eye);
    view.LookAt(eye, target);
    RefreshViewVectors();
}

void Camera::SetEyeSpring(float stiffness, float damping, float maxSpeed)
{
    eyeStiffness = stiffness;
    eyeDamping = damping;
    eyeMaxSpeed = maxSpeed;
}

void Camera::SetTargetFollow(float minSpeed, float maxSpeed, float accel, float delay)
{
    followMinSpeed = minSpeed;
    followMaxSpeed = maxSpeed;
    followAccel = accel;
    followDelay = delay;
    followSpeed = 0.0f;
}

void Camera::RebuildProjection()
{
    // fov holds half the field of view, so it is doubled here: 30 gives 60.
    projection.Perspective(2.0f * fov, aspect, nearZ, farZ);
}

void Camera::SetFov(float degrees)
{
    desiredFov = degrees;
    // Without immediate, only desiredFov changes and Update eases towards it at fovRate. fovRate
    // starts at 0, so the field then stays put until SetFovRate is called.
    if (immediate) {
        fov = degrees;
        fovCot = 1.0f / std::tan(degrees * kDegreesToRadians);
        RebuildProjection();
    }
}

void Camera::SetProjection(float degrees, float nearDistance, float farDistance)
{
    desiredFov = degrees;
    if (immediate) {
        fov = degrees;
    }
    // Near and far always take effect at once, but fovCot is built from the current fov, which
    // only moves here when immediate is set.
    nearZ = nearDistance;
    farZ = farDistance;
    fovCot = 1.0f / std::tan(fov * kDegreesToRadians);
    RebuildProjection();
}

void Camera::SetAspect(float aspectFactor)
{
    // Written as a negated test so NaN is refused along with anything at or below 0.01; the old
    // aspect then stays.
    if (!(aspectFactor > 0.01f)) {
        return;
    }
    aspect = aspectFactor;
    RebuildProjection();
}

int32_t Camera::RefreshViewVectors()
{
    viewRotation = view;
    // viewRotation is the view with its translation cleared, leaving only the turn.
    viewRotation.m[12] = 0.0f;
    viewRotation.m[13] = 0.0f;
    viewRotation.m[14] = 0.0f;
    // Right and up are read down the first and second columns of the view's rotation part.
    // TurnAboutRight and the others use them as they were at the last refresh.
    rightDir.SetXYZ(view.m[0], view.m[4], view.m[8]);
    upDir.SetXYZ(view.m[1], view.m[5], view.m[9]);
    return 0;
}

void Camera::SetDeviceTransforms()
{
    // There is no device check here; Apply and Update check first. The casts need Matrix4 to have
    // D3DMATRIX's layout.
    IDirect3DDevice8* device = EngineDevice();
    device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&Matrix4::kIdentity));
    device->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&view));
    device->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(&projection));
}

int32_t Camera::Apply()
{
    if (EngineDevice() == nullptr) {
        return kCameraFailed;
    }
    SetDeviceTransforms();
    return 0;
}

void Camera::TurnAbout(const Vector3* axis, float degrees)
{
    if (axis != nullptr) {
        // Only the desired target moves; FollowTarget carries the real target after it.
        desiredTarget = SwingAbout(desiredTarget, eye, *axis, degrees);
    }
}

void Camera::OrbitAbout(const Vector3* axis, float degrees)
{
    if (axis != nullptr) {
        // The eye itself moves, not desiredEye.
        eye = SwingAbout(eye, desiredTarget, *axis, degrees);
    }
}

void Camera::TurnAboutX(float degrees)
{
    const Vector3 axis = {1.0f, 0.0f, 0.0f};
    TurnAbout(&axis, degrees);
}

void Camera::TurnAboutY(float degrees)
{
    const Vector3 axis = {0.0f, 1.0f, 0.0f};
    TurnAbout(&axis, degrees);
}

void Camera::TurnAboutZ(float degrees)
{
    const Vector3 axis = {0.0f, 0.0f, 1.0f};
    TurnAbout(&axis, degrees);
}

void Camera::TurnAboutRight(float degrees)
{
    const Vector3 axis = rightDir;
    TurnAbout(&axis, degrees);
}

void Camera::TurnAboutUp(float degrees)
{
    const Vector3 axis = upDir;
    TurnAbout(&axis, degrees);
}

void Camera::TurnAboutLook(float degrees)
{
    const Vector3 axis = lookDir;
    TurnAbout(&axis, degrees);
}

void Camera::OrbitAboutX(float degrees)
{
    const Vector3 axis = {1.0f, 0.0f, 0.0f};
    OrbitAbout(&axis, degrees);
}

void Camera::OrbitAboutY(float degrees)
{
    const Vector3 axis = {0.0f, 1.0f, 0.0f};
    OrbitAbout(&axis, degrees);
}

void Camera::OrbitAboutZ(float degrees)
{
    const Vector3 axis = {0.0f, 0.0f, 1.0f};
    OrbitAbout(&axis, degrees);
}

void Camera::OrbitAboutRight(float degrees)
{
    const Vector3 axis = rightDir;
    OrbitAbout(&axis, degrees);
}

void Camera::OrbitAboutUp(float degrees)
{
    const Vector3 axis = upDir;
    OrbitAbout(&axis, degrees);
}

void Camera::OrbitAboutLook(float degrees)
{
    const Vector3 axis = lookDir;
    OrbitAbout(&axis, degrees);
}

// The follow speed ramps towards the distance left to the desired target, by at most
// followAccel per update, within followMinSpeed (slowing) and followMaxSpeed (speeding up);
// the target jumps the rest of the way when a step would reach it, or when no speed is set.
void Camera::FollowTarget(float dt)
{
    Vector3 remaining = desiredTarget;
    remaining.Subtract(target);
    const float L = static_cast<float>(remaining.Length());
    float s = followSpeed;
    if (L > s) {
        // With followSpeed 2, followAccel 1, L 10 and followMaxSpeed 5, the speed becomes 3. With
        // dt 0.5 the target steps 1.5 towards the desired one.
        s = L - s >= followAccel ? s + followAccel : L;
        if (s > followMaxSpeed) {
            s = followMaxSpeed;
        }
    } else if (L < s) {
        s = s - L >= followAccel ? s - followAccel : L;
        if (s < followMinSpeed) {
            s = followMinSpeed;
        }
    }
    // With the defaults, followAccel and followSpeed are 0, so s stays 0 and the target jumps at
    // once.
    if (s <= 0.0f || s * dt >= L) {
        target = desiredTarget;
        followSpeed = 0.0f;
        return;
    }
    remaining.Normalize();
    remaining.Scale(s * dt);
    target.Add(remaining);
    followSpeed = s;
}

void Camera::Update(float dt)
{
    // Nothing to do without a device.
    if (EngineDevice() == nullptr) {
        return;
    }
    // Spring the eye velocity towards the desired eye. Stiffness and damping act once per
    // update, whatever dt is.
    Vector3 d = desiredEye;
    // d is taken before the eye moves and is reused below as the push-back direction.
    d.Subtract(eye);
    Vector3 v = eyeVelocity;
    Vector3 pull = d;
    pull.Scale(eyeStiffness);
    Vector3 drag = eyeVelocity;
    drag.Scale(eyeDamping);
    v.Add(pull).Subtract(drag);
    // Example with the defaults: stiffness 0.1, no prior velocity and d of length 10 give a
    // velocity of length 1. That is cut to eyeMaxSpeed 0.1.
    if (v.Length() > eyeMaxSpeed) {
        v.Normalize();
        v.Scale(eyeMaxSpeed);
    }
    eyeVelocity = v;
    // Move the eye by its velocity.
    Vector3 e = eye;
    Vector3 step = v;
    step.Scale(dt);
    e.Add(step);
    // Keep the eye at least the minimum gap from the target.
    if (e.Distance(target) < kMinimumEyeGap) {
        // The eye is set the gap short of the target along d's direction, not along the line from
        // target to eye. The check is against the current target, not the desired one.
        Vector3 back = d;
        back.Normalize();
        back.Scale(kMinimumEyeGap);
        e = target;
        e.Subtract(back);
    }
    eye = e;
    // Follow the target once the follow timer runs out.
    followTimer -= dt;
    if (followTimer <= 0.0f) {
        // Held at zero so following goes on every later update until a new target restarts the
        // delay.
        followTimer = 0.0f;
        FollowTarget(dt);
    }
    // Ease the field of view towards the desired one.
    fov += (desiredFov - fov) * fovRate * dt;
    // Look direction and the eye plane through the eye.
    lookDir = target;
    lookDir.Subtract(eye);
    lookDir.Normalize();
    // D is minus lookDir·eye, so the plane has lookDir as its normal and passes through the eye.
    eyePlane.SetNormalD(lookDir, static_cast<float>(-lookDir.Dot(eye)));
    // View matrix.
    view.LookAt(eye, target);
    // Projection from the field of view.
    fovCot = 1.0f / std::tan(fov * kDegreesToRadians);
    RebuildProjection();
    // Refresh the view vectors and hand the transforms to the device.
    RefreshViewVectors();
    SetDeviceTransforms();
}
