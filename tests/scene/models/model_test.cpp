// ModelClass on its own: groups, bounds, collision records, re-centring and rotation.
#include <cmath>

#include "models_fixture.h"

namespace models_test {
namespace {

class ModelTest : public ModelsFixture {};

// Evaluates the plane a*x + b*y + c*z + d at p: zero on the plane, and negative on the side the
// edge checks below take as inside. For example, {0, 1, 0, -2} at (0, 5, 0) gives 3.
float PlaneAt(const float* plane, const Vector3& p)
{
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

TEST_F(ModelTest, GroupsTakeWholeTriangles)
{
    ModelClass* model = scene_->NewModel();
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->GetName(), "Model");
    EXPECT_EQ(model->owner, scene_);
    // Six vertices make two triangles of three vertices each.
    GroupClass* six = model->AddGroup(6, nullptr);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->vertexCount, 6);
    EXPECT_EQ(six->triangleCount, 2);
    EXPECT_EQ(six->owner, model);
    // Five is not a multiple of three, so the group is refused with null and the count stays at
    // one.
    EXPECT_EQ(model->AddGroup(5, nullptr), nullptr);
    EXPECT_EQ(model->groupCount, 1);
    model->Clear();
    EXPECT_EQ(model->groupCount, 0);
    EXPECT_EQ(model->firstChild, nullptr);
}

TEST_F(ModelTest, GroupsAndLightsAddedAfterTheBuffersGetARecordEach)
{
    MakeDevice(800, 600, true);
    ModelClass* model = HandModel(scene_, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    GroupClass* first = FirstGroup(model);
    LightClass* lamp = model->AddLight();
    // The buffers are built while the model holds only the first group and the lamp; the second
    // group and the torch come after.
    model->CreateDeviceObjects();
    InstanceClass* inst = scene_->NewInstance(model);

    GroupClass* second = model->AddGroup(6, nullptr);
    LightClass* torch = model->AddLight();
    for (LightClass* light : {lamp, torch}) {
        light->enabled = 1;
        light->glowSize = 1.0f;
        light->light.Type = D3DLIGHT_POINT;
        light->light.Range = 10.0f;
        light->light.Attenuation0 = 1.0f;
    }
    // One record per group and per light, in child order; the new group has no buffer until
    // the buffers are made again.
    ASSERT_NE(model->groupBuffers, nullptr);
    // Children added later come first in child order, so the unbuffered second group takes record
    // 0 and the first group moves to record 1.
    EXPECT_EQ(model->groupBuffers[0].vertexBuffer, nullptr);
    EXPECT_EQ(model->groupBuffers[1].group, first);
    EXPECT_NE(model->groupBuffers[1].vertexBuffer, nullptr);
    ASSERT_NE(model->lights, nullptr);
    // The light list follows the same newest-first order as the groups.
    EXPECT_EQ(model->lights[0], torch);
    EXPECT_EQ(model->lights[1], lamp);

    // A frame places both lights, queues both glows and draws the group that has a buffer.
    recorder_->calls.clear();
    scene_->Frame();
    EXPECT_EQ(recorder_->Named("Light").size(), 2u);
    EXPECT_EQ(recorder_->Named("Draw").size(), 1u);

    // Building the buffers again gives the second group a buffer of its six vertices, so both
    // groups draw.
    model->CreateDeviceObjects();
    EXPECT_EQ(model->groupBuffers[0].group, second);
    EXPECT_EQ(model->groupBuffers[0].vertexCount, 6);
    recorder_->calls.clear();
    inst->Render(false);
    EXPECT_EQ(recorder_->Named("Draw").size(), 2u);
}

TEST_F(ModelTest, BoundsSpanEveryGroup)
{
    ModelClass* empty = scene_->NewModel();
    empty->ComputeBounds();
    // With no groups, bounds and radius stay at zero.
    EXPECT_EQ(empty->radius, 0.0f);
    EXPECT_EQ(empty->halfExtents.x, 0.0f);

    ModelClass* model = HandModel(scene_, {{-1, 0, 0}, {1, 0, 0}, {0, 2, 0}});
    GroupClass* second = model->AddGroup(3, nullptr);
    const float xs[3] = {4, 6, 5};
    for (int i = 0; i < 3; ++i) {
        second->vertices[i].x = xs[i];
        second->vertices[i].z = -1.0f;
    }
    // x spans -1..6, giving centre 2.5 and half 3.5. y spans 0..2, giving centre 1 and half 1. z
    // spans -1..0, giving centre -0.5 and half 0.5. The radius is the length of the half extents:
    // sqrt(12.25 + 1 + 0.25).
    model->ComputeBounds();
    EXPECT_FLOAT_EQ(model->centre.x, 2.5f);
    EXPECT_FLOAT_EQ(model->halfExtents.x, 3.5f);
    EXPECT_FLOAT_EQ(model->centre.y, 1.0f);
    EXPECT_FLOAT_EQ(model->centre.z, -0.5f);
    EXPECT_NEAR(model->radius, std::sqrt(3.5 * 3.5 + 1.0 + 0.25), 1e-5);
}

TEST_F(ModelTest, CollisionRecordsHoldTheEdgeAndFacePlanes)
{
    ModelClass* model = HandModel(scene_, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    const GroupClass* g = FirstGroup(model);
    // A record holds three edge planes of four floats each, then the face plane, whose normal sits
    // at 12..14.
    const float* record = g->triangles[0].plane;
    const Vector3 n{record[12], record[13], record[14]};
    // The triangle lies in y = 0, so the normal is ±y; its sign follows the winding, hence fabs.
    EXPECT_NEAR(std::fabs(n.y), 1.0f, 1e-6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(g->vertices[i].nx, n.x);
        EXPECT_FLOAT_EQ(g->vertices[i].ny, n.y);
        EXPECT_FLOAT_EQ(g->vertices[i].nz, n.z);
    }
    const Vector3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const Vector3 inside{0.25f, 0.0f, 0.25f};
    for (int e = 0; e < 3; ++e) {
        const float* edge = record + e * 4;
        // Each edge plane holds its edge, stands on the face, and has the triangle inside.
        EXPECT_NEAR(PlaneAt(edge, p[e]), 0.0f, 1e-6) << e;
        EXPECT_NEAR(PlaneAt(edge, p[(e + 1) % 3]), 0.0f, 1e-6) << e;
        EXPECT_NEAR(edge[0] * n.x + edge[1] * n.y + edge[2] * n.z, 0.0f, 1e-6) << e;
        EXPECT_LT(PlaneAt(edge, inside), 0.0f) << e;
    }
}

TEST_F(ModelTest, ReCentreAndRotationKeepRecordsBuffersAndLightsInStep)
{
    MakeDevice();
    // This triangle covers x 10..12 and z 0..2, with its bounds centred at (11, 0, 1).
    ModelClass* model = HandModel(scene_, {{10, 0, 0}, {12, 0, 0}, {10, 0, 2}});
    LightClass* light = model->AddLight();
    light->position.SetXYZ(11.0f, 1.0f, 1.0f);
    model->CreateDeviceObjects();
    scene_->NewInstance(model);

    // Re-centring shifts everything by minus the centre. The light goes from (11, 1, 1) to (0, 1,
    // 0), and the first vertex goes from (10, 0, 0) to (-1, 0, -1).
    model->ReCentre();
    EXPECT_EQ(model->centre.x, 0.0f);
    model->ComputeBounds();
    EXPECT_NEAR(model->centre.x, 0.0f, 1e-6);
    EXPECT_NEAR(model->centre.z, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(light->position.x, 0.0f);
    EXPECT_FLOAT_EQ(light->position.y, 1.0f);
    // The collision records moved with the vertices: the old place is empty.
    Collider probe;
    // Each probe casts a segment from y = 1 to y = -1. (-0.5, -0.5) lies inside the moved
    // triangle; (10.5, 0.5) was inside only the old one.
    EXPECT_TRUE(probe.CastXYZ(-0.5f, 1.0f, -0.5f, -0.5f, -1.0f, -0.5f));
    EXPECT_FALSE(probe.CastXYZ(10.5f, 1.0f, 0.5f, 10.5f, -1.0f, 0.5f));
    // And so did the vertex buffer.
    BYTE* data = nullptr;
    // Reading the first vertex back from the locked buffer shows it was rewritten, not just the
    // copy in the group.
    ASSERT_EQ(model->groupBuffers[0].vertexBuffer->Lock(0, 3 * sizeof(WorldVertex), &data, 0), D3D_OK);
    EXPECT_FLOAT_EQ(reinterpret_cast<WorldVertex*>(data)->x, -1.0f);
    model->groupBuffers[0].vertexBuffer->Unlock();

    // A quarter turn about y: positions, normals and the light turn together.
    const float ny = FirstGroup(model)->vertices[0].ny;
    model->RotateAboutY(90.0f);
    Vector3 expected{-1.0f, 0.0f, -1.0f};
    Matrix4 turn;
    // The expected points come from the same Matrix4 turn, so they follow whatever direction
    // FromAxisAngle turns.
    turn.FromAxisAngle(Vector3{0.0f, 1.0f, 0.0f}, 90.0f);
    expected.Transform(turn);
    const WorldVertex& v = FirstGroup(model)->vertices[0];
    EXPECT_NEAR(v.x, expected.x, 1e-5);
    EXPECT_NEAR(v.z, expected.z, 1e-5);
    EXPECT_NEAR(v.ny, ny, 1e-6);
    // The turned normal must stay unit length.
    EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-5);
    Vector3 lightExpected{0.0f, 1.0f, 0.0f};
    lightExpected.Transform(turn);
    EXPECT_NEAR(light->position.x, lightExpected.x, 1e-5);
    EXPECT_NEAR(light->position.z, lightExpected.z, 1e-5);
    Vector3 inside{-0.5f, 0.0f, -0.5f};
    inside.Transform(turn);
    // The cast hits at the turned inside point, so the collision records turned as well.
    EXPECT_TRUE(probe.CastXYZ(inside.x, 1.0f, inside.z, inside.x, -1.0f, inside.z));
    ASSERT_EQ(model->groupBuffers[0].vertexBuffer->Lock(0, 3 * sizeof(WorldVertex), &data, 0), D3D_OK);
    EXPECT_NEAR(reinterpret_cast<WorldVertex*>(data)->x, expected.x, 1e-5);
    model->groupBuffers[0].vertexBuffer->Unlock();
}

}  // namespace
}  // namespace models_test
