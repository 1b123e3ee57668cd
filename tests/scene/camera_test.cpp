// The Camera Manager and the camera's update: defaults, the eye spring, the follow delay,
// turning and orbiting, the projection, and deleting the current camera.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/memory_hooks.h"
#include "scene_fixture.h"

namespace scene_test {
namespace {

// SetUp takes the manager and its current camera from the engine the fixture built, asserting that
// both exist.
class CameraTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        cameras_ = engine_->cameraManager;
        ASSERT_NE(cameras_, nullptr);
        camera_ = cameras_->currentCamera;
        ASSERT_NE(camera_, nullptr);
    }

    void ExpectVector(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(v.x, x, tolerance);
        EXPECT_NEAR(v.y, y, tolerance);
        EXPECT_NEAR(v.z, z, tolerance);
    }

    CameraManager* cameras_ = nullptr;
    Camera* camera_ = nullptr;
};

TEST_F(CameraTest, TheManagerStartsWithCameraOneCurrent)
{
    EXPECT_EQ(g_cameraManager, cameras_);
    EXPECT_EQ(cameras_->cameraCount, 1);
    EXPECT_EQ(camera_->id, 1u);
    EXPECT_STREQ(camera_->GetName(), "Cam : 1");
    EXPECT_EQ(camera_->typeId, (TypeId)17300604);

    // Two cameras share id 2. FindCamera returns the later one, DeleteCameraById removes that one
    // at once, and the earlier one is then found.
    Camera* second = cameras_->NewCamera(2);
    Camera* twin = cameras_->NewCamera(2);
    EXPECT_EQ(cameras_->currentCamera, camera_);
    EXPECT_EQ(cameras_->cameraCount, 3);
    EXPECT_EQ(cameras_->FindCamera(2), twin);
    EXPECT_EQ(cameras_->FindCamera(9), nullptr);
    // A null camera or an unknown id fails and leaves the current camera unchanged.
    EXPECT_EQ(cameras_->SetCurrentCamera(nullptr), (int32_t)0x80004005);
    EXPECT_EQ(cameras_->SetCurrentCameraById(9), (int32_t)0x80004005);
    EXPECT_EQ(cameras_->currentCamera, camera_);
    EXPECT_EQ(cameras_->SetCurrentCamera(second), 0);
    EXPECT_EQ(cameras_->currentCamera, second);
    cameras_->DeleteCameraById(2);
    EXPECT_EQ(cameras_->cameraCount, 2);
    EXPECT_EQ(cameras_->FindCamera(2), second);
}

TEST_F(CameraTest, DeletingTheCurrentCameraNeverLeavesItDangling)
{
    Camera* second = cameras_->NewCamera(2);
    cameras_->SetCurrentCamera(second);
    // Once the dead are purged, the current camera falls back to the one still left; with none
    // left it is null.
    cameras_->DeleteCamera(second);
    cameras_->PurgeDead();
    EXPECT_EQ(cameras_->currentCamera, camera_);
    cameras_->DeleteCamera(camera_);
    cameras_->PurgeDead();
    EXPECT_EQ(cameras_->currentCamera, nullptr);
    EXPECT_EQ(CurrentCamera(), nullptr);
    // With no camera at all the frame still runs, and the world batch refuses billboards.
    MakeDevice();
    RunFrame();
    EXPECT_EQ(scene_->AddBillboardXYZ(0, 0, 0, 1, nullptr, 255, 255, 255, 255), -1);
}

TEST_F(CameraTest, CamerasAreReportedToTheTracker)
{
    // The tracker counts live "Camera" allocations. The count drops only after PurgeDead, and the
    // previous tracker is restored afterwards.
    CountingMemoryTracker tracker;
    MemoryTracker* previous = GetMemoryTracker();
    SetMemoryTracker(&tracker);
    Camera* c = cameras_->NewCamera(5);
    EXPECT_EQ(tracker.LiveCount("Camera"), 1);
    cameras_->DeleteCamera(c);
    cameras_->PurgeDead();
    EXPECT_EQ(tracker.LiveCount("Camera"), 0);
    SetMemoryTracker(previous);
}

TEST_F(CameraTest, WithoutADeviceTheCameraStandsStill)
{
    // With no device, Update leaves the eye at the default 0,10,-10 instead of moving towards -20,
    // leaves lookDir at zero, and Apply fails.
    camera_->SetEyeXYZ(0, 10, -20);
    camera_->Update(0.016f);
    ExpectVector(camera_->eye, 0, 10, -10);
    ExpectVector(camera_->lookDir, 0, 0, 0);
    EXPECT_EQ(camera_->Apply(), (int32_t)0x80004005);
}

TEST_F(CameraTest, TheFirstUpdateOfTheDefaultCamera)
{
    MakeDevice(800, 600, true);
    camera_->Update(0.016f);
    ExpectVector(camera_->eye, 0, 10, -10);
    ExpectVector(camera_->target, 0, 0, 0);
    // From eye 0,10,-10 to the origin the step is 0,-10,10 of length 14.142136. Normalised that is
    // 0,-0.7071068,0.7071068, and the plane's d is that same length.
    ExpectVector(camera_->lookDir, 0, -0.7071068f, 0.7071068f);
    EXPECT_NEAR(camera_->eyePlane.a, 0.0f, 1e-6f);
    EXPECT_NEAR(camera_->eyePlane.b, -0.7071068f, 1e-6f);
    EXPECT_NEAR(camera_->eyePlane.c, 0.7071068f, 1e-6f);
    EXPECT_NEAR(camera_->eyePlane.d, 14.142136f, 1e-4f);
    const float* p = camera_->projection.m;
    // p[5] is the cotangent of 30 degrees, and p[0] is that times the 0.75 aspect: 1.7320508 ×
    // 0.75 = 1.2990381.
    EXPECT_NEAR(p[0], 1.2990381f, 1e-5f);
    EXPECT_NEAR(p[5], 1.7320508f, 1e-5f);
    EXPECT_NEAR(p[10], 1.000125f, 1e-6f);
    EXPECT_FLOAT_EQ(p[11], 1.0f);
    EXPECT_NEAR(p[14], -1.000125f, 1e-6f);
    EXPECT_NEAR(camera_->fovCot, 1.7320508f, 1e-5f);
    // Right and up are the view's columns; up leans towards the look direction's far side.
    ExpectVector(camera_->rightDir, camera_->view.m[0], camera_->view.m[4], camera_->view.m[8]);
    EXPECT_NEAR(std::fabs(camera_->rightDir.x), 1.0f, 1e-6f);
    EXPECT_NEAR(camera_->upDir.y, 0.7071068f, 1e-6f);
    EXPECT_FLOAT_EQ(camera_->viewRotation.m[12], 0.0f);
    // The three transforms reach the device.
    EXPECT_GE(recorder_->Find("Transform", D3DTS_WORLD), 0);
    EXPECT_GE(recorder_->Find("Transform", D3DTS_VIEW), 0);
    EXPECT_GE(recorder_->Find("Transform", D3DTS_PROJECTION), 0);
    D3DMATRIX view;
    recorder_->Real()->GetTransform(D3DTS_VIEW, &view);
    // The device's view matrix must match the camera's byte for byte.
    EXPECT_EQ(std::memcmp(&view, camera_->view.m, sizeof view), 0);
}

TEST_F(CameraTest, TheEyeSpringIsClampedToItsSpeed)
{
    MakeDevice();
    camera_->SetEyeXYZ(0, 10, -20);
    camera_->Update(0.5f);
    // The spring's speed is capped at 0.1, so 0.5 s moves the eye by 0.05 and a second 0.5 s takes
    // it to -10.1.
    ExpectVector(camera_->eyeVelocity, 0, 0, -0.1f);
    ExpectVector(camera_->eye, 0, 10, -10.05f);
    camera_->Update(0.5f);
    ExpectVector(camera_->eye, 0, 10, -10.1f);
    // A stiff, fast spring settles on the desired eye over a few updates.
    camera_->SetEyeSpring(0.5f, 0.5f, 1000.0f);
    for (int i = 0; i < 40; ++i) {
        camera_->Update(1.0f);
    }
    ExpectVector(camera_->eye, 0, 10, -20, 1e-3f);
}

TEST_F(CameraTest, TheTargetWaitsForItsDelay)
{
    MakeDevice();
    camera_->SetTargetFollow(0.0f, 0.1f, 0.0f, 2.0f);
    camera_->SetTargetXYZ(1, 0, 0);
    // The delay is 2.0: after 1.5 s the target has not moved, and the fourth update, at 2.0 s,
    // reaches 1,0,0.
    for (int i = 0; i < 3; ++i) {
        camera_->Update(0.5f);
        ExpectVector(camera_->target, 0, 0, 0);
    }
    camera_->Update(0.5f);
    ExpectVector(camera_->target, 1, 0, 0);
    ExpectVector(camera_->desiredTarget, 1, 0, 0);

    // In immediate mode, setters place eye and target at once and reset the follow timer.
    camera_->immediate = true;
    camera_->SetTargetXYZ(2, 0, 0);
    camera_->SetEyeXYZ(0, 5, -5);
    ExpectVector(camera_->target, 2, 0, 0);
    ExpectVector(camera_->eye, 0, 5, -5);
    EXPECT_FLOAT_EQ(camera_->followTimer, 0.0f);
}

TEST_F(CameraTest, AFollowSpeedRampsTowardsTheTarget)
{
    MakeDevice();
    camera_->SetTargetFollow(0.0f, 1.0f, 0.25f, 0.0f);
    camera_->SetTargetXYZ(10, 0, 0);
    camera_->Update(1.0f);
    // Steps grow by 0.25 each second, 0.25 and then 0.5. On arrival at 10 the follow speed goes
    // back to 0.
    ExpectVector(camera_->target, 0.25f, 0, 0);
    camera_->Update(1.0f);
    ExpectVector(camera_->target, 0.75f, 0, 0);
    for (int i = 0; i < 20; ++i) {
        camera_->Update(1.0f);
    }
    ExpectVector(camera_->target, 10, 0, 0);
    EXPECT_FLOAT_EQ(camera_->followSpeed, 0.0f);
}

TEST_F(CameraTest, TurningAndOrbitingKeepDistances)
{
    // Turning moves the target around the eye at 0,10,-10 and keeps their 14.142136 distance.
    camera_->TurnAboutY(90.0f);
    EXPECT_NEAR(camera_->desiredTarget.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(camera_->desiredTarget.x), 10.0f, 1e-4f);
    EXPECT_NEAR(camera_->desiredTarget.z, -10.0f, 1e-4f);
    EXPECT_NEAR(camera_->desiredTarget.Distance(camera_->eye), 14.142136, 1e-4);

    camera_->desiredTarget.Zero();
    // Orbiting moves the eye around the zeroed target at the same height and leaves desiredEye as
    // it was.
    camera_->OrbitAboutY(90.0f);
    EXPECT_NEAR(std::fabs(camera_->eye.x), 10.0f, 1e-4f);
    EXPECT_NEAR(camera_->eye.y, 10.0f, 1e-4f);
    EXPECT_NEAR(camera_->eye.z, 0.0f, 1e-4f);
    ExpectVector(camera_->desiredEye, 0, 10, -10);
    // Null arguments are accepted, and the eye keeps its height.
    camera_->TurnAbout(nullptr, 90.0f);
    camera_->OrbitAbout(nullptr, 90.0f);
    EXPECT_NEAR(camera_->eye.y, 10.0f, 1e-4f);
}

TEST_F(CameraTest, AspectAndFieldOfView)
{
    // An aspect of 0.005 is refused and 0.75 is kept.
    camera_->SetAspect(0.005f);
    EXPECT_FLOAT_EQ(camera_->aspect, 0.75f);
    camera_->SetAspect(1.0f);
    EXPECT_NEAR(camera_->projection.m[0], 1.7320508f, 1e-5f);

    camera_->SetFov(45.0f);
    // Without immediate mode, SetFov leaves fov at 30; with it, fov becomes 45 and p[5] becomes
    // the cotangent of 45 degrees, which is 1.
    EXPECT_FLOAT_EQ(camera_->fov, 30.0f);
    camera_->immediate = true;
    camera_->SetFov(45.0f);
    EXPECT_FLOAT_EQ(camera_->fov, 45.0f);
    EXPECT_NEAR(camera_->projection.m[5], 1.0f, 1e-5f);

    MakeDevice();
    camera_->immediate = false;
    camera_->SetFov(15.0f);
    camera_->SetFovRate(1.0f);
    // At rate 1, 0.5 s takes fov from 45 to 30, halfway to the 15 that was set.
    camera_->Update(0.5f);
    EXPECT_NEAR(camera_->fov, 30.0f, 1e-5f);
}

}  // namespace
}  // namespace scene_test
