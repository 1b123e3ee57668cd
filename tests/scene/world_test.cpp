// The world batch (free triangles, billboards, beams), point lights and fog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "scene_fixture.h"

namespace scene_test {
namespace {

// The device is made before each test, and the current camera is updated once so that its eye and
// direction vectors hold values before sort keys and billboard corners are checked.
class WorldTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        MakeDevice(800, 600, true);
        camera_ = engine_->cameraManager->currentCamera;
        camera_->Update(0.016f);  // the default camera's vectors
    }

    // Vertices of world-batch triangle t are at 3t, 3t+1 and 3t+2.
    const WorldVertex& Vertex(uint32_t i) const { return scene_->worldTriangles->vertices[i]; }

    static Vector3 Position(const WorldVertex& v) { return {v.x, v.y, v.z}; }

    // Reads the render state back from the real device behind the recorder.
    DWORD State(D3DRENDERSTATETYPE state) const
    {
        DWORD value = 0;
        recorder_->Real()->GetRenderState(state, &value);
        return value;
    }

    // Fog start, end and density are passed to the device as float bit patterns inside a DWORD, as
    // Direct3D render states expect.
    static float Float(DWORD bits)
    {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    Camera* camera_ = nullptr;
};

TEST_F(WorldTest, FreeTrianglesAreMovedByTheirWorldMatrixAndKeyedByDistance)
{
    WorldVertex a = {}, b = {}, c = {};
    a.x = 1.0f;
    b.y = 1.0f;
    c.z = 1.0f;
    a.diffuse = 0x12345678u;
    Matrix4 world = Matrix4::kIdentity;
    // Translation of 10 along x in the matrix's last row.
    world.m[12] = 10.0f;
    MaterialClass* m = MakeSprite("w.tga", 8, 8, 255, 255, 255);
    scene_->AddWorldTriangle(&a, &b, &c, m, &world);
    ASSERT_EQ(scene_->worldTriangles->count, 1u);
    // The caller's vertices hold the moved positions too.
    EXPECT_FLOAT_EQ(a.x, 11.0f);
    EXPECT_FLOAT_EQ(Vertex(0).x, 11.0f);
    EXPECT_FLOAT_EQ(Vertex(2).x, 10.0f);
    EXPECT_EQ(Vertex(0).diffuse, 0x12345678u);
    const Vector3 p2 = {10.0f, 0.0f, 1.0f};
    // The key is the negated distance from the eye to the moved third corner: c at (0,0,1) becomes
    // (10,0,1).
    EXPECT_FLOAT_EQ(scene_->worldTriangles->SortKey[0], -(float)p2.Distance(camera_->eye));
    EXPECT_EQ(scene_->worldTriangles->materials[0], m);
    // A null vertex pointer adds nothing.
    scene_->AddWorldTriangle(&a, nullptr, &c, m, &world);
    EXPECT_EQ(scene_->worldTriangles->count, 1u);
}

TEST_F(WorldTest, BillboardsFaceTheCamera)
{
    const Vector3 pos = {1.0f, 2.0f, 3.0f};
    // The call returns 1, the index of the second of the two triangles it queued. The colour
    // arguments pack the same way as text: 0x280A141E.
    EXPECT_EQ(scene_->AddBillboard(&pos, 2.0f, nullptr, 10, 20, 30, 40), 1);
    ASSERT_EQ(scene_->worldTriangles->count, 2u);
    const Vector3& R = camera_->rightDir;
    const Vector3& U = camera_->upDir;
    // Corner i lies at pos + size*(sx*right + sy*up), with the signs and UVs of the two triangles
    // given in these tables.
    const float signs[6][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    const float uv[6][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 6; ++i) {
        const WorldVertex& v = Vertex(i);
        EXPECT_NEAR(v.x, pos.x + 2 * (signs[i][0] * R.x + signs[i][1] * U.x), 1e-5f) << i;
        EXPECT_NEAR(v.y, pos.y + 2 * (signs[i][0] * R.y + signs[i][1] * U.y), 1e-5f) << i;
        EXPECT_NEAR(v.z, pos.z + 2 * (signs[i][0] * R.z + signs[i][1] * U.z), 1e-5f) << i;
        EXPECT_FLOAT_EQ(v.u, uv[i][0]);
        EXPECT_FLOAT_EQ(v.v, uv[i][1]);
        EXPECT_EQ(v.diffuse, 0x280A141Eu);
    }
    // The quad is square and at right angles to the look direction.
    Vector3 across = Position(Vertex(0));
    across.Subtract(Position(Vertex(2)));
    EXPECT_NEAR(across.Dot(camera_->lookDir), 0.0, 1e-5);
    // Opposite corners differ by 2*size*(R + U), so size 2 gives a diagonal of 4*sqrt(2) when the
    // right and up vectors are unit length and at right angles.
    EXPECT_NEAR(across.Length(), 4.0 * std::sqrt(2.0), 1e-4);
    EXPECT_FLOAT_EQ(scene_->worldTriangles->SortKey[0], -(float)pos.Distance(camera_->eye));
    EXPECT_FLOAT_EQ(scene_->worldTriangles->SortKey[1], scene_->worldTriangles->SortKey[0]);
}

TEST_F(WorldTest, BillboardsAndBeamsNeedTwoFreeEntries)
{
    // One free entry is too few: the billboard returns -1 and the beam adds nothing.
    scene_->worldTriangles->count = kSceneBatchSize - 1;
    EXPECT_EQ(scene_->AddBillboardXYZ(0, 0, 0, 1, nullptr, 255, 255, 255, 255), -1);
    scene_->AddBeamXYZ(0, 0, 0, 1, 0, 0, 1, nullptr, 255, 255, 255, 255);
    EXPECT_EQ(scene_->worldTriangles->count, kSceneBatchSize - 1);
    scene_->worldTriangles->count = kSceneBatchSize - 2;
    // With two entries free, the billboard fills the batch and returns the index of its last
    // triangle.
    EXPECT_EQ(scene_->AddBillboardXYZ(0, 0, 0, 1, nullptr, 255, 255, 255, 255), (int32_t)kSceneBatchSize - 1);
    EXPECT_EQ(scene_->worldTriangles->count, kSceneBatchSize);
}

TEST_F(WorldTest, BeamsAreStripsTurnedTowardsTheCamera)
{
    scene_->AddBeamXYZ(-5, 0, 0, 5, 0, 0, 2.0f, nullptr, 255, 255, 255, 255);
    ASSERT_EQ(scene_->worldTriangles->count, 2u);
    Vector3 look = camera_->lookDir;
    Vector3 d = {10.0f, 0.0f, 0.0f};
    // This builds the expected side offset: the look direction crossed with the beam direction,
    // computed by Cross(d, true) and then negated.
    look.Cross(d, true);
    Vector3 side = look;
    side.Scale(-1.0f);
    EXPECT_NEAR(Vertex(0).x, -5.0f + side.x, 1e-5f);
    EXPECT_NEAR(Vertex(0).y, side.y, 1e-5f);
    EXPECT_NEAR(Vertex(0).z, side.z, 1e-5f);
    EXPECT_NEAR(Vertex(1).y, -side.y, 1e-5f);
    EXPECT_NEAR(Vertex(2).x, 5.0f - side.x, 1e-5f);
    EXPECT_NEAR(Vertex(4).x, 5.0f + side.x, 1e-5f);
    EXPECT_FLOAT_EQ(Vertex(4).u, 0.0f);
    EXPECT_FLOAT_EQ(Vertex(4).v, 1.0f);
    // The strip's width lies across the look direction.
    Vector3 width = Position(Vertex(0));
    width.Subtract(Position(Vertex(1)));
    EXPECT_NEAR(width.Dot(camera_->lookDir), 0.0, 1e-5);
    const Vector3 middle = {0, 0, 0};
    // The beam's key uses the distance from the eye to its midpoint, here the origin.
    EXPECT_FLOAT_EQ(scene_->worldTriangles->SortKey[0], -(float)middle.Distance(camera_->eye));
}

TEST_F(WorldTest, PointLightsUseTheDeviceSlotsOfTheFrame)
{
    // The fixture's device reports 8 light slots, and AddPointLight hands them out in order from
    // slot 0.
    ASSERT_EQ(engine_->deviceCaps.MaxActiveLights, 8u);
    EXPECT_EQ(scene_->AddPointLight(0, 0, 0, 1, 1, 1, 50), 0);
    D3DLIGHT8 light;
    ASSERT_EQ(recorder_->Real()->GetLight(0, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(light.Diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(light.Ambient.g, 1.0f);
    EXPECT_FLOAT_EQ(light.Specular.b, 1.0f);
    EXPECT_FLOAT_EQ(light.Range, 50.0f);
    EXPECT_FLOAT_EQ(light.Attenuation0, 1.0f);
    EXPECT_FLOAT_EQ(light.Attenuation1, 0.02f);
    BOOL on = FALSE;
    recorder_->Real()->GetLightEnable(0, &on);
    EXPECT_TRUE(on);
    // Its glow: a white billboard of size 0.2.
    ASSERT_EQ(scene_->worldTriangles->count, 2u);
    Vector3 corner = Position(Vertex(0));
    // The glow billboard, of size 0.2, is centred on the light at the origin, so each corner lies
    // 0.2*sqrt(2) away.
    EXPECT_NEAR(corner.Length(), 0.2 * std::sqrt(2.0), 1e-5);
    EXPECT_EQ(Vertex(0).diffuse, 0xFFFFFFFFu);

    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(scene_->AddPointLight((float)i, 0, 0, 1, 0, 0, 10), i);
    }
    // A ninth light finds no slot, returns -1 and adds no glow. The 16 triangles are the glows of
    // the 8 lights that were accepted.
    EXPECT_EQ(scene_->AddPointLight(0, 0, 0, 1, 1, 1, 50), -1);
    EXPECT_EQ(scene_->worldTriangles->count, 16u);
    scene_->Frame();
    // Frame sets lightIndex back to 0, so the slots are handed out again from the start.
    EXPECT_EQ(scene_->lightIndex, 0u);
    EXPECT_EQ(scene_->AddPointLight(0, 0, 0, 1, 1, 1, 50), 0);
}

TEST_F(WorldTest, LightsWithoutReachAndOutOfRangeSlotsAreRefused)
{
    recorder_->calls.clear();
    // A range of zero or less is refused, as are slot 8 (one past the last) and a null light.
    EXPECT_EQ(scene_->AddPointLight(0, 0, 0, 1, 1, 1, 0.0f), -1);
    EXPECT_EQ(scene_->AddPointLight(0, 0, 0, 1, 1, 1, -4.0f), -1);
    scene_->SetPointLight(2, 0, 0, 0, 1, 1, 1, 0.0f);
    scene_->SetPointLight(8, 0, 0, 0, 1, 1, 1, 10.0f);
    scene_->AddLight(nullptr);
    EXPECT_TRUE(recorder_->Named("Light").empty());
    EXPECT_EQ(scene_->lightIndex, 0u);
    EXPECT_EQ(scene_->worldTriangles->count, 0u);

    // SetPointLight writes a given slot: it does not advance lightIndex and adds no glow
    // billboard.
    scene_->SetPointLight(7, 1, 2, 3, 1, 1, 1, 10.0f);
    EXPECT_EQ(scene_->lightIndex, 0u);
    EXPECT_EQ(scene_->worldTriangles->count, 0u);
    D3DLIGHT8 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    scene_->AddLight(&light);
    // AddLight takes the next slot, moving lightIndex from 0 to 1.
    EXPECT_EQ(scene_->lightIndex, 1u);
    scene_->DisableAllLights();
    for (DWORD i = 0; i < 8; ++i) {
        BOOL on = TRUE;
        recorder_->Real()->GetLightEnable(i, &on);
        EXPECT_FALSE(on) << i;
    }
}

TEST_F(WorldTest, FogSetsTheDeviceAndTheClearColour)
{
    // Arguments are r, g, b, mode, start and end. The packed colour 0xFFFF8000 is also used as the
    // clear colour.
    scene_->SetFog(255, 128, 0, 3, 10.0f, 100.0f);
    EXPECT_EQ(scene_->fogColour, 0xFFFF8000u);
    EXPECT_EQ(g_managerHooks.clearColour(*engine_), 0xFFFF8000u);
    EXPECT_EQ(State(D3DRS_FOGENABLE), (DWORD)TRUE);
    EXPECT_EQ(State(D3DRS_FOGCOLOR), 0xFFFF8000u);
    EXPECT_EQ(State(D3DRS_FOGVERTEXMODE), (DWORD)D3DFOG_LINEAR);
    EXPECT_EQ(State(D3DRS_FOGTABLEMODE), (DWORD)D3DFOG_NONE);
    EXPECT_EQ(State(D3DRS_RANGEFOGENABLE), (DWORD)TRUE);
    EXPECT_FLOAT_EQ(Float(State(D3DRS_FOGSTART)), 10.0f);
    EXPECT_FLOAT_EQ(Float(State(D3DRS_FOGEND)), 100.0f);

    scene_->SetFog(300, 0, 0, 1, 0.0f, 0.0f);
    // Red 300 is stored as 44, that is 300 - 256.
    EXPECT_EQ(scene_->fogRed, 44);
    EXPECT_EQ(State(D3DRS_FOGVERTEXMODE), (DWORD)D3DFOG_EXP);
    // Mode 1 selects exponential vertex fog, and the device density reads 0.001.
    EXPECT_FLOAT_EQ(Float(State(D3DRS_FOGDENSITY)), 0.001f);

    scene_->SetFog(0, 0, 0, 0, 0.0f, 0.0f);
    // Mode 0 turns fog off. Frame then turns it back on with the vertex mode set to none.
    EXPECT_EQ(State(D3DRS_FOGENABLE), (DWORD)FALSE);
    scene_->Frame();
    EXPECT_EQ(State(D3DRS_FOGENABLE), (DWORD)TRUE);
    EXPECT_EQ(State(D3DRS_FOGVERTEXMODE), (DWORD)D3DFOG_NONE);
}

}  // namespace
}  // namespace scene_test
