// Instances and their transforms; animations and the animation instances that play them.
#include <cmath>
#include <limits>

#include "models_fixture.h"

namespace models_test {
namespace {

// The test fixture adds nothing to ModelsFixture.
class InstanceTest : public ModelsFixture {};

// Multiplies the inverse by the world matrix and expects the identity within 1e-5. It also expects
// the world translation in elements 12-14 to equal the position.
void ExpectInverse(const InstanceClass* inst, const char* what)
{
    Matrix4 product = inst->inverseWorld;
    product.Multiply(inst->world);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(product.m[i], Matrix4::kIdentity.m[i], 1e-5) << what << " element " << i;
    }
    EXPECT_FLOAT_EQ(inst->world.m[12], inst->position.x) << what;
    EXPECT_FLOAT_EQ(inst->world.m[13], inst->position.y) << what;
    EXPECT_FLOAT_EQ(inst->world.m[14], inst->position.z) << what;
}

TEST_F(InstanceTest, EveryTransformKeepsTheTranslationAndTheInverse)
{
    // A null model is accepted, and the new instance is counted.
    InstanceClass* inst = scene_->NewInstance(nullptr);
    ASSERT_NE(inst, nullptr);
    EXPECT_STREQ(inst->GetName(), "Instance");
    EXPECT_EQ(scene_->instanceCount, 1);

    // With no rotation, the inverse translation is just the negated position.
    inst->SetPosition(1.0f, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(inst->inverseWorld.m[12], -1.0f);
    EXPECT_FLOAT_EQ(inst->inverseWorld.m[13], -2.0f);
    EXPECT_FLOAT_EQ(inst->inverseWorld.m[14], -3.0f);

    const Vector3 axis{1.0f, 1.0f, 0.0f};
    Matrix4 tilted;
    tilted.FromAxisAngle(Vector3{0.0f, 0.0f, 1.0f}, 30.0f);
    tilted.m[12] = 50.0f;  // replaced by the position
    // The captureless lambdas convert to plain function pointers. Each is handed the axis and the
    // tilted matrix, and uses what it needs.
    const struct {
        const char* what;
        void (*apply)(InstanceClass*, const Vector3*, const Matrix4*);
    } operations[] = {
        {"Rotate",
         [](InstanceClass* i, const Vector3*, const Matrix4*) {
             i->Rotate(0, 1, 0, 40);
         }},
        {"Rotate by pointer",
         [](InstanceClass* i, const Vector3* a, const Matrix4*) {
             i->Rotate(a, 25);
         }},
        {"SetWorld",
         [](InstanceClass* i, const Vector3*, const Matrix4* m) {
             i->SetWorld(4, 5, 6, *m);
         }},
        {"RotateAboutColumnX",
         [](InstanceClass* i, const Vector3*, const Matrix4*) {
             i->RotateAboutColumnX(10);
         }},
        {"RotateAboutColumnY",
         [](InstanceClass* i, const Vector3*, const Matrix4*) {
             i->RotateAboutColumnY(20);
         }},
        {"RotateAboutColumnZ",
         [](InstanceClass* i, const Vector3*, const Matrix4*) {
             i->RotateAboutColumnZ(30);
         }},
        {"OrbitAboutColumnX",
         [](InstanceClass* i, const Vector3*, const Matrix4*) {
             i->OrbitAboutColumnX(15, 0, 0, 0);
         }},
        {"OrbitAboutColumnZ",
         [](InstanceClass* i, const Vector3*, const Matrix4*) {
             i->OrbitAboutColumnZ(35, 0, 0, 0);
         }},
        {"RotateAboutCameraY",
         [](InstanceClass* i, const Vector3*, const Matrix4*) {
             i->RotateAboutCameraY(45);
         }},
    };
    // The operations build up on one instance, so each check covers the transform composed so far.
    // Clearing `changed` first proves that every operation sets it.
    for (const auto& op : operations) {
        inst->changed = 0;
        op.apply(inst, &axis, &tilted);
        EXPECT_EQ(inst->changed, 1) << op.what;
        ExpectInverse(inst, op.what);
    }
    EXPECT_FLOAT_EQ(inst->world.m[12], inst->position.x);
}

// A 90-degree orbit about Y moves (1, 0, 0) exactly as the plain rotation does about the origin,
// whatever the last three arguments. The fabs check shows the point really left the x axis. The
// rotation part (elements 0-11) matches the identity turned 90 degrees about Y.
TEST_F(InstanceTest, OrbitingTurnsThePositionAndTheOrientation)
{
    InstanceClass* inst = scene_->NewInstance(nullptr);
    inst->SetPosition(1.0f, 0.0f, 0.0f);
    inst->OrbitAboutColumnY(90.0f, 7.0f, 7.0f, 7.0f);
    Matrix4 turn;
    turn.FromAxisAngle(Vector3{0.0f, 1.0f, 0.0f}, 90.0f);
    Vector3 expected{1.0f, 0.0f, 0.0f};
    expected.Transform(turn);
    EXPECT_NEAR(inst->position.x, expected.x, 1e-5);
    EXPECT_NEAR(inst->position.z, expected.z, 1e-5);
    EXPECT_NEAR(std::fabs(inst->position.z), 1.0f, 1e-5);
    Matrix4 oriented = Matrix4::kIdentity;
    oriented.RotateAboutAxis(Vector3{0.0f, 1.0f, 0.0f}, 90.0f);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(inst->world.m[i], oriented.m[i], 1e-5) << i;
    }
}

TEST_F(InstanceTest, CameraRotationsNeedACamera)
{
    InstanceClass* inst = scene_->NewInstance(nullptr);
    // With the current camera deleted, the camera-relative rotations do nothing: `changed` stays 0
    // and the world matrix keeps its identity element.
    engine_->cameraManager->DeleteCamera(CurrentCamera());
    ASSERT_EQ(CurrentCamera(), nullptr);
    inst->changed = 0;
    inst->RotateAboutCameraX(30.0f);
    inst->RotateAboutCameraZ(30.0f);
    EXPECT_EQ(inst->changed, 0);
    EXPECT_EQ(inst->world.m[0], 1.0f);
}

TEST_F(InstanceTest, AnimationsWrapThroughTheirFrames)
{
    ModelClass* frames[4];
    // A new animation defaults to 30 frames per second.
    AnimClass* anim = scene_->NewAnim(4);
    ASSERT_NE(anim, nullptr);
    EXPECT_FLOAT_EQ(anim->frameRate, 30.0f);
    for (int i = 0; i < 4; ++i) {
        frames[i] = scene_->NewModel();
        anim->SetFrame(i, frames[i]);
    }
    // Out-of-range indices and a null model are ignored, so slot 0 keeps its model. An unknown
    // file name returns null and leaves slot 1 as it was.
    anim->SetFrame(4, frames[0]);
    anim->SetFrame(-1, frames[0]);
    anim->SetFrame(0, nullptr);
    EXPECT_EQ(anim->frames[0], frames[0]);
    EXPECT_EQ(anim->SetFrameByName(1, "nothing.3ds"), nullptr);
    EXPECT_EQ(anim->frames[1], frames[1]);

    AnimInstance* ai = scene_->NewAnimInstance(anim);
    InstanceClass* target = scene_->NewInstance(nullptr);
    ai->target = target;
    engine_->frameTime = 0.0333f;
    ai->Play();
    // At 30 fps and 0.0333 s per update, time advances 0.999 frames each time: 0.999, 1.998,
    // 2.997, 3.996, then 4.995 wraps to 0.995 and 5.994 to 1.994. Flooring gives 0, 1, 2, 3, 0, 1,
    // and the target shows each frame's model.
    const int expected[] = {0, 1, 2, 3, 0, 1};
    for (int frame : expected) {
        ai->Update();
        EXPECT_EQ(ai->currentFrame, frame);
        EXPECT_EQ(target->model, frames[frame]);
    }
    // Rates and times that no loop could bring back into the table.
    for (float rate :
         {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -1e9f, 250.0f}) {
        // Even huge, infinite, NaN, negative or fast rates leave the time in [0, 4) and the frame
        // index in range after one update.
        ai->SetRate(rate);
        ai->Update();
        EXPECT_GE(ai->currentFrame, 0) << rate;
        EXPECT_LT(ai->currentFrame, 4) << rate;
        EXPECT_GE(ai->time, 0.0f) << rate;
        EXPECT_LT(ai->time, 4.0f) << rate;
    }
    // Paused, the time stands; stopped, the target shows nothing.
    ai->SetRate(30.0f);
    const float time = ai->time;
    // A paused update leaves the time exactly as it was.
    ai->Pause();
    ai->Update();
    EXPECT_EQ(ai->time, time);
    // Stopping clears `playing` and leaves the target with no model.
    ai->Stop();
    EXPECT_EQ(ai->playing, 0);
    EXPECT_EQ(target->model, nullptr);
}

TEST_F(InstanceTest, AnimationInstancesStartStoppedAndFollowTheirAnimation)
{
    // An animation with zero frames is refused and not counted. An animation instance with no
    // animation will not start playing.
    EXPECT_EQ(scene_->NewAnim(0), nullptr);
    EXPECT_EQ(scene_->animCount, 0);
    AnimInstance* idle = scene_->NewAnimInstance(nullptr);
    idle->Play();
    EXPECT_EQ(idle->playing, 0);

    AnimClass* anim = scene_->NewAnim(2);
    anim->SetFrameRate(12.0f);
    // Setting the animation copies its frame rate into the instance's rate.
    idle->SetAnimation(anim);
    EXPECT_FLOAT_EQ(idle->rate, 12.0f);
    idle->time = 1.5f;
    idle->SetAnimation(anim);  // the same: nothing changes
    EXPECT_FLOAT_EQ(idle->time, 1.5f);
    InstanceClass* target = scene_->NewInstance(scene_->NewModel());
    idle->target = target;
    idle->Play();
    // Clearing the animation stops playback and empties the target's model.
    idle->SetAnimation(nullptr);
    EXPECT_EQ(idle->playing, 0);
    EXPECT_EQ(target->model, nullptr);

    // Deleting the animation instance deletes its target.
    EXPECT_EQ(scene_->animInstanceCount, 1);
    EXPECT_EQ(scene_->instanceCount, 1);
    // The target is the scene's only instance, and deleting the animation instance deletes it as
    // well.
    scene_->DeleteAnimInstance(idle);
    EXPECT_EQ(scene_->animInstanceCount, 0);
    EXPECT_EQ(scene_->instanceCount, 0);
    EXPECT_EQ(scene_->FindChildByType(kTypeIdInstance), nullptr);

    // DestroyAll removes the remaining animation and every model.
    scene_->DestroyAll();
    EXPECT_EQ(scene_->FindChildByType(kTypeIdAnim), nullptr);
    EXPECT_EQ(scene_->modelCount, 0);
}

// The light sits at (0, 2, 0) in the model, and the instance is placed at (10, 0, 0). Render
// queues its glow as one two-triangle billboard, and the six corners average to about (10, 2), the
// light's place in the world.
TEST_F(InstanceTest, RenderQueuesAGlowOnEachLight)
{
    MakeDevice();
    ModelClass* model = HandModel(scene_, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    LightClass* light = model->AddLight();
    light->position.SetXYZ(0.0f, 2.0f, 0.0f);
    light->glowSize = 1.5f;
    model->CreateDeviceObjects();
    InstanceClass* inst = scene_->NewInstance(model);
    inst->SetPosition(10.0f, 0.0f, 0.0f);
    ASSERT_EQ(scene_->worldTriangles->count, 0u);
    EXPECT_EQ(inst->Render(false), 0);
    ASSERT_EQ(scene_->worldTriangles->count, 2u);  // one billboard
    float x = 0.0f;
    float y = 0.0f;
    for (int i = 0; i < 6; ++i) {
        x += scene_->worldTriangles->vertices[i].x / 6.0f;
        y += scene_->worldTriangles->vertices[i].y / 6.0f;
    }
    EXPECT_NEAR(x, 10.0f, 0.5f);
    EXPECT_NEAR(y, 2.0f, 0.5f);

    // Not visible: nothing unless forced; no model: nothing.
    inst->visible = 0;
    EXPECT_EQ(inst->Render(false), 0);
    EXPECT_EQ(scene_->worldTriangles->count, 2u);
    EXPECT_EQ(inst->Render(true), 0);
    EXPECT_EQ(scene_->worldTriangles->count, 4u);
    inst->SetModel(nullptr);
    EXPECT_EQ(inst->Render(true), 0);
    EXPECT_EQ(scene_->worldTriangles->count, 4u);
}

}  // namespace
}  // namespace models_test
