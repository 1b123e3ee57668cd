// Models built from 3DS files: groups, materials through the Material Manager, lights with
// their glow, bounds, collision records and device buffers.
#include <cmath>

#include "models_fixture.h"

namespace models_test {
namespace {

using chunks_3ds::ChunkWriter;
using chunks_3ds::EditorFile;
using chunks_3ds::kGrey;
using chunks_3ds::kRed;
using chunks_3ds::kSpecular;

// The fixture adds nothing; every helper comes from ModelsFixture.
class ModelLoaderTest : public ModelsFixture {};

TEST_F(ModelLoaderTest, TheMinimalFileBuildsOneGroupOneLightAndItsBounds)
{
    MakeDevice();
    WriteTexture("tex.tga", 255, 255, 255);
    WriteTexture("glow1.tga", 255, 255, 255);
    // The minimal file has one triangle in the plane y = 0, the material that maps tex.tga, and
    // one light.
    WriteModel("tri.3ds", chunks_3ds::MinimalFile());
    ModelClass* model = Load("tri.3ds");
    ASSERT_NE(model, nullptr) << Problem();
    EXPECT_STREQ(model->name, "tri.3ds");
    EXPECT_STREQ(model->GetName(), "tri.3ds");
    // The fixture's Load with its defaults leaves the model collidable. A later load with other
    // settings does not change this.
    EXPECT_EQ(model->collidable, 1);
    EXPECT_EQ(scene_->modelCount, 1);
    EXPECT_EQ(Problem(), "");

    // Children, newest first: the light, then the group.
    ASSERT_NE(model->firstChild, nullptr);
    EXPECT_EQ(model->firstChild->typeId, kTypeIdLight);
    EXPECT_STREQ(model->firstChild->GetName(), "Light");
    ASSERT_NE(model->firstChild->next, nullptr);
    EXPECT_EQ(model->firstChild->next->typeId, kTypeIdGroup);
    EXPECT_STREQ(model->firstChild->next->GetName(), "Group");
    EXPECT_EQ(model->groupCount, 1);
    EXPECT_EQ(model->lightCount, 1);

    const GroupClass* group = FirstGroup(model);
    ASSERT_EQ(group->vertexCount, 3);
    ASSERT_EQ(group->triangleCount, 1);
    // Each row holds x, y, z, u and v for one stored vertex, in reverse file order. Every y is 0,
    // so every normal is (0, 1, 0).
    const float expected[3][5] = {{0, 0, 1, 0, 1}, {-1, 0, 0, 1, 0}, {0, 0, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        const WorldVertex& v = group->vertices[i];
        EXPECT_FLOAT_EQ(v.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v.z, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v.u, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(v.v, expected[i][4]) << i;
        EXPECT_FLOAT_EQ(v.nx, 0.0f);
        EXPECT_FLOAT_EQ(v.ny, 1.0f) << "flat normals";
        EXPECT_FLOAT_EQ(v.nz, 0.0f);
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
        EXPECT_EQ(v.specular, 0u);
        EXPECT_EQ(v.u2, 0.0f);
    }
    // Elements 12 to 15 of plane hold the face plane. The normal's y is 1 and the fourth value is
    // 0, because the triangle passes through the origin.
    const float* face = group->triangles[0].plane + 12;
    EXPECT_FLOAT_EQ(face[1], 1.0f);
    EXPECT_NEAR(face[3], 0.0f, 1e-6);

    // The material: the map through the Material Manager, lit by the 3DS colours.
    const MaterialClass* m = group->material;
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->layers[0], nullptr);
    EXPECT_STREQ(m->layers[0]->fileName, "tex.tga");
    // Diffuse comes from the red colour with alpha forced to 1. The ambient and specular values
    // are byte colours divided by 255.
    EXPECT_FLOAT_EQ(m->material.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(m->material.Diffuse.g, 0.0f);
    EXPECT_FLOAT_EQ(m->material.Diffuse.a, 1.0f);
    EXPECT_NEAR(m->material.Ambient.r, 0.25098, 1e-5);
    EXPECT_NEAR(m->material.Specular.b, 0.039216, 1e-5);
    EXPECT_FLOAT_EQ(m->material.Emissive.r, 0.0f);
    EXPECT_FLOAT_EQ(m->material.Power, 10.0f);

    // The light: file (1, 2, 3) in model space (1, 3, 2), its glow and its device light.
    const LightClass* light = static_cast<const LightClass*>(model->firstChild);
    EXPECT_FLOAT_EQ(light->position.x, 1.0f);
    EXPECT_FLOAT_EQ(light->position.y, 3.0f);
    EXPECT_FLOAT_EQ(light->position.z, 2.0f);
    // The range keeps its file value, and Attenuation1 is its reciprocal: 1 / 40 = 0.025.
    EXPECT_FLOAT_EQ(light->range, 40.0f);
    EXPECT_FLOAT_EQ(light->glowSize, 2.0f);
    // The colour 0xFFFF8000 has bytes FF, 80 and 00, so the device light's diffuse is r = 1 and g
    // = 128 / 255 = 0.50196, with alpha 0.
    EXPECT_EQ(light->colour, 0xFFFF8000u);
    EXPECT_EQ(light->enabled, 1);
    EXPECT_EQ(light->light.Type, D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(light->light.Diffuse.r, 1.0f);
    EXPECT_NEAR(light->light.Diffuse.g, 0.50196, 1e-5);
    EXPECT_FLOAT_EQ(light->light.Diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(light->light.Attenuation0, 1.0f);
    EXPECT_FLOAT_EQ(light->light.Attenuation1, 0.025f);
    // The glow is textured with glow1.tga because the test wrote that file. Its emissive colour is
    // the light's colour with alpha 0.
    ASSERT_NE(light->glowMaterial, nullptr);
    EXPECT_STREQ(light->glowMaterial->layers[0]->fileName, "glow1.tga");
    EXPECT_FLOAT_EQ(light->glowMaterial->material.Emissive.r, 1.0f);
    EXPECT_FLOAT_EQ(light->glowMaterial->material.Emissive.a, 0.0f);

    // The stored x runs from -1 to 0 and z from 0 to 1. That gives the centre (-0.5, 0, 0.5),
    // half-extents of 0.5 and a radius of sqrt(0.5² + 0.5²) = 0.70711.
    EXPECT_FLOAT_EQ(model->centre.x, -0.5f);
    EXPECT_FLOAT_EQ(model->centre.y, 0.0f);
    EXPECT_FLOAT_EQ(model->centre.z, 0.5f);
    EXPECT_FLOAT_EQ(model->halfExtents.x, 0.5f);
    EXPECT_FLOAT_EQ(model->halfExtents.z, 0.5f);
    EXPECT_NEAR(model->radius, 0.70711, 1e-5);

    // Device objects: one filled buffer, the light array.
    ASSERT_NE(model->groupBuffers, nullptr);
    ASSERT_NE(model->groupBuffers[0].vertexBuffer, nullptr);
    EXPECT_EQ(model->groupBuffers[0].vertexCount, 3);
    EXPECT_EQ(model->groupBuffers[0].group, group);
    EXPECT_EQ(model->groupBuffers[0].material, group->material);
    ASSERT_NE(model->lights, nullptr);
    EXPECT_EQ(model->lights[0], light);
    // The loader logs the face count of each group it builds.
    EXPECT_EQ(CountLogLines("Grp poly count : 1"), 1);

    // A second load gives the same model and reads nothing.
    EXPECT_EQ(Load("TRI.3DS", 3.0f, false), model);
    EXPECT_EQ(model->collidable, 1);
    EXPECT_EQ(CountLogLines("Reading 3DS file : tri.3ds"), 1);
    EXPECT_EQ(scene_->modelCount, 1);

    // A cast straight down through the triangle, with an instance at the identity.
    scene_->NewInstance(model);
    Collider probe;
    EXPECT_TRUE(probe.CastXYZ(-0.25f, 5.0f, 0.25f, -0.25f, -5.0f, 0.25f));
    EXPECT_NEAR(probe.hitPoint.x, -0.25f, 1e-6);
    EXPECT_NEAR(probe.hitPoint.y, 0.0f, 1e-6);
    EXPECT_NEAR(probe.hitPoint.z, 0.25f, 1e-6);
    EXPECT_EQ(probe.hitMaterial, group->material);
}

TEST_F(ModelLoaderTest, ScaleLoadOffsetAndLightRanges)
{
    // Each case sets the load scale, the load offset and the light's range, and gives the expected
    // vertex, glow size and enabled flag.
    const struct {
        float scale;
        Vector3 offset;
        float range;
        Vector3 vertex;  // the model vertex of the file's (1, 2, 3)
        float glow;
        uint8_t enabled;
    } cases[] = {
        {1.0f, {0, 0, 0}, 40.0f, {-1, 3, 2}, 2.0f, 1},
        {2.0f, {0, 0, 0}, 500.0f, {-2, 6, 4}, 5.0f, 1},  // range 1000 after the scale
        {1.0f, {10, 0, -1}, 0.0f, {9, 3, 1}, 0.0f, 0},
        {1.0f, {0, 0, 0}, -4.0f, {-1, 3, 2}, 0.0f, 0},
    };
    // Every case needs its own file name, because a second Load of a loaded name returns the
    // existing model.
    int file = 0;
    for (const auto& c : cases) {
        const uint8_t colour[3] = {255, 255, 255};
        std::string name = std::to_string(file++);
        name += ".3ds";
        WriteModel(name, EditorFile([&](ChunkWriter& w) {
                       w.Material("M", "m.tga", kGrey, kRed, kSpecular);
                       w.Begin(0x4000).Name("T").Begin(0x4100);
                       w.VertexList({{1, 2, 3}, {0, 0, 0}, {0, 1, 0}});
                       w.FaceList({{0, 1, 2, 0}}, {{"M", {0}}});
                       w.End().End();
                       w.LightObject("L", {0, 0, 0}, colour, {c.range});
                   }));
        // The offset is set before each load, so each case uses exactly its own offset.
        scene_->SetLoadOffset(c.offset.x, c.offset.y, c.offset.z);
        ModelClass* model = Load(name, c.scale);
        ASSERT_NE(model, nullptr) << name;
        const WorldVertex& v = FirstGroup(model)->vertices[2];  // stored as (c, b, a)
        EXPECT_FLOAT_EQ(v.x, c.vertex.x) << name;
        EXPECT_FLOAT_EQ(v.y, c.vertex.y) << name;
        EXPECT_FLOAT_EQ(v.z, c.vertex.z) << name;
        const LightClass* light = ChildrenOf<LightClass>(model, kTypeIdLight).at(0);
        EXPECT_FLOAT_EQ(light->glowSize, c.glow) << name;
        EXPECT_EQ(light->enabled, c.enabled) << name;
        EXPECT_TRUE(std::isfinite(light->light.Attenuation1)) << name;
    }
}

// A file holding only a light still gives a model, with no groups and zero bounds.
TEST_F(ModelLoaderTest, WhatAFileWithoutMeshesOrMaterialsGives)
{
    const uint8_t colour[3] = {1, 2, 3};
    WriteModel("lamp.3ds", EditorFile([&](ChunkWriter& w) { w.LightObject("L", {1, 2, 3}, colour, {40.0f}); }));
    ModelClass* lamp = Load("lamp.3ds");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->groupCount, 0);
    EXPECT_EQ(lamp->lightCount, 1);
    EXPECT_EQ(lamp->radius, 0.0f);
    EXPECT_EQ(lamp->centre.x, 0.0f);

    WriteModel("empty.3ds", EditorFile([&](ChunkWriter& w) { w.Material("M", "m.tga", kGrey, kRed, kSpecular); }));
    // A file with a material but no mesh and no light gives no model.
    EXPECT_EQ(Load("empty.3ds"), nullptr);
    EXPECT_EQ(Load("missing.3ds"), nullptr);
    EXPECT_EQ(Problem(), "Failed to open missing.3ds");
    // The recorded problem is cleared so that Problem shows only the next failure.
    g_messageManager->ForgetProblems();
    EXPECT_EQ(Load(""), nullptr);
    EXPECT_EQ(Problem(), "Failed to open ");
    // Only lamp.3ds counts; none of the failed loads adds a model.
    EXPECT_EQ(scene_->modelCount, 1);

    // The first face without a material: its id 0 names no material and the build stops.
    WriteModel("bare.3ds", EditorFile([&](ChunkWriter& w) {
                   w.Material("M", "m.tga", kGrey, kRed, kSpecular);
                   w.Begin(0x4000).Name("T").Begin(0x4100);
                   w.VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
                   w.FaceList({{0, 1, 2, 0}, {0, 1, 2, 0}}, {{"M", {1}}});
                   w.End().End();
               }));
    g_messageManager->ForgetProblems();
    ModelClass* bare = Load("bare.3ds");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(Problem(), "Failed to find material");
    // No group is built, because the build stops at the first face.
    EXPECT_EQ(bare->groupCount, 0);
}

// No glow1.tga is written, so the glow material has no texture layer.
TEST_F(ModelLoaderTest, WithoutItsTextureTheGlowMaterialIsMadeOnceUntextured)
{
    const uint8_t red[3] = {255, 0, 0};
    const uint8_t blue[3] = {0, 0, 255};
    WriteModel("lamps.3ds", EditorFile([&](ChunkWriter& w) {
                   w.LightObject("A", {0, 0, 0}, red, {40.0f});
                   w.LightObject("B", {1, 0, 0}, blue, {40.0f});
               }));
    WriteModel("lamp.3ds", EditorFile([&](ChunkWriter& w) { w.LightObject("C", {0, 0, 0}, red, {40.0f}); }));
    // The count is taken before the loads, to show that only one material is added for all three
    // lights.
    const int32_t materialsBefore = engine_->materialManager->materialCount;
    ModelClass* lamps = Load("lamps.3ds");
    ModelClass* lamp = Load("lamp.3ds");
    ASSERT_NE(lamps, nullptr);
    ASSERT_NE(lamp, nullptr);
    std::vector<LightClass*> lights = ChildrenOf<LightClass>(lamps, kTypeIdLight);
    ASSERT_EQ(lights.size(), 2u);
    lights.push_back(ChildrenOf<LightClass>(lamp, kTypeIdLight).at(0));

    // One material for every light, found again by each: no texture, the first light's colour
    // (the light read last comes first).
    const MaterialClass* glow = lights[0]->glowMaterial;
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->layers[0], nullptr);
    for (const LightClass* light : lights) {
        EXPECT_EQ(light->glowMaterial, glow);
    }
    EXPECT_EQ(engine_->materialManager->materialCount, materialsBefore + 1);
    EXPECT_FLOAT_EQ(glow->material.Emissive.r, 0.0f);
    EXPECT_FLOAT_EQ(glow->material.Emissive.b, 1.0f);
    EXPECT_FLOAT_EQ(glow->material.Emissive.a, 0.0f);
    // Power is 0 here, unlike the 10 of a mesh material.
    EXPECT_FLOAT_EQ(glow->material.Power, 0.0f);
}

TEST_F(ModelLoaderTest, ObjectsWithSeveralMaterialsGetAGroupEach)
{
    WriteTexture("a.tga", 255, 0, 0);
    WriteTexture("b.tga", 0, 255, 0);
    // Two groups naming the same material, and one naming a material without a map: only
    // the filled entries of the id list are built, so neither ends the load.
    WriteModel("two.3ds", EditorFile([&](ChunkWriter& w) {
                   w.Material("A", "a.tga", kGrey, kRed, kSpecular);
                   w.Material("B", "b.tga", kGrey, kRed, kSpecular);
                   w.Material("Plain", "", kGrey, kRed, kSpecular);
                   w.Begin(0x4000).Name("T").Begin(0x4100);
                   w.VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
                   w.FaceList({{0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 0}},
                              {{"A", {0}}, {"B", {1, 2}}, {"a", {3}}, {"Plain", {}}});
                   w.End().End();
               }));
    ModelClass* model = Load("two.3ds");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Problem(), "");
    const std::vector<GroupClass*> groups = ChildrenOf<GroupClass>(model, kTypeIdGroup);
    ASSERT_EQ(groups.size(), 2u);
    // Newest first: B's group (2 faces), then A's (faces 0 and 3).
    EXPECT_EQ(groups[0]->vertexCount, 6);
    EXPECT_STREQ(groups[0]->material->layers[0]->fileName, "b.tga");
    EXPECT_EQ(groups[1]->vertexCount, 6);
    EXPECT_STREQ(groups[1]->material->layers[0]->fileName, "a.tga");
    // Each group logs a count of 2 faces.
    EXPECT_EQ(CountLogLines("Grp poly count : 2"), 2);
}

TEST_F(ModelLoaderTest, LargeGroupsAreSplitAndBadFacesSkipped)
{
    // At three vertices per face, a full group holds 21845 faces, which is 65535 vertices.
    const uint16_t faces = 21846;  // one more than a group holds
    WriteModel("big.3ds", EditorFile([&](ChunkWriter& w) {
                   w.Material("M", "m.tga", kGrey, kRed, kSpecular);
                   w.Begin(0x4000).Name("T").Begin(0x4100);
                   w.VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
                   // Two more faces than the limit are written, because two of them are bad and
                   // get skipped.
                   std::vector<ChunkWriter::Face> list(faces + 2, ChunkWriter::Face{0, 1, 2, 0});
                   list[5] = {0, 1, 3, 0};  // an index past the vertices
                   list[9] = {7, 1, 2, 0};
                   std::vector<uint16_t> all(list.size());
                   for (size_t i = 0; i < all.size(); ++i) {
                       all[i] = static_cast<uint16_t>(i);
                   }
                   w.FaceList(list, {{"M", all}});
                   w.End().End();
               }));
    ModelClass* model = Load("big.3ds");
    ASSERT_NE(model, nullptr);
    const std::vector<GroupClass*> groups = ChildrenOf<GroupClass>(model, kTypeIdGroup);
    // The 21846 good faces split into 21845 and 1. The older group, listed second, is the full
    // one.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1]->vertexCount, 65535);
    EXPECT_EQ(groups[0]->vertexCount, 3);
    // The count is logged once for the whole good face list, not per split.
    EXPECT_EQ(CountLogLines("Grp poly count : 21846"), 1);
}

TEST_F(ModelLoaderTest, ModelsFollowTheDeviceAcrossReleaseAndRestore)
{
    MakeDevice();
    WriteModel("tri.3ds", chunks_3ds::MinimalFile());
    ModelClass* model = Load("tri.3ds");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->groupBuffers, nullptr);
    // Releasing frees both the group buffers and the light array, leaving the pointers null.
    scene_->ReleaseModelDeviceObjects();
    EXPECT_EQ(model->groupBuffers, nullptr);
    EXPECT_EQ(model->lights, nullptr);
    scene_->RestoreModelDeviceObjects();
    ASSERT_NE(model->groupBuffers, nullptr);
    IDirect3DVertexBuffer8* buffer = model->groupBuffers[0].vertexBuffer;
    ASSERT_NE(buffer, nullptr);
    BYTE* data = nullptr;
    // After the restore, the new vertex buffer holds exactly the group's vertices, byte for byte.
    ASSERT_EQ(buffer->Lock(0, 3 * sizeof(WorldVertex), &data, 0), D3D_OK);
    EXPECT_EQ(std::memcmp(data, FirstGroup(model)->vertices, 3 * sizeof(WorldVertex)), 0);
    buffer->Unlock();
    EXPECT_NE(model->lights, nullptr);
}

TEST_F(ModelLoaderTest, WorldToScreenMapsThirtyPixelsAUnitWithoutADivide)
{
    MakeDevice();
    Camera* camera = CurrentCamera();
    ASSERT_NE(camera, nullptr);
    // The camera is updated at time 0, so its matrices are set before projecting.
    camera->Update(0.0f);
    const Vector3 origin{0.0f, 0.0f, 0.0f};
    float x = -1.0f;
    float y = -1.0f;
    ASSERT_TRUE(scene_->WorldToScreen(&origin, &x, &y));
    // Straight ahead: the centre of the virtual screen.
    EXPECT_NEAR(x, 400.0f, 1e-3);
    EXPECT_NEAR(y, 300.0f, 1e-3);
    const Vector3 behind{0.0f, 20.0f, -20.0f};
    // Points behind the camera and points too far away both report false.
    EXPECT_FALSE(scene_->WorldToScreen(&behind, &x, &y));
    const Vector3 far{500.0f, 0.0f, 0.0f};
    EXPECT_FALSE(scene_->WorldToScreen(&far, &x, &y));

    engine_->cameraManager->DeleteCamera(camera);
    // With no camera left, nothing can be projected.
    EXPECT_FALSE(scene_->WorldToScreen(&origin, &x, &y));
}

}  // namespace
}  // namespace models_test
