// A textured model lit by its own light, loaded from a 3DS file, instanced and drawn through
// the engine's frame on the software device: the captured picture shows it where the camera
// puts it, lit, with its light's glow beside it.
#include "models_fixture.h"

namespace models_test {
namespace {

using chunks_3ds::ChunkWriter;
using chunks_3ds::EditorFile;

class ModelFrameTest : public ModelsFixture {
protected:
    // Where a world point lands on the 800 x 600 back buffer with the current camera.
    static void ToScreen(const Vector3& p, int* x, int* y)
    {
        const Camera* camera = CurrentCamera();
        float in[4] = {p.x, p.y, p.z, 1.0f};
        float viewed[4] = {};
        float out[4] = {};
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                viewed[c] += in[r] * camera->view.m[r * 4 + c];
            }
        }
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                out[c] += viewed[r] * camera->projection.m[r * 4 + c];
            }
        }
        *x = static_cast<int>((out[0] / out[3] + 1.0f) * 0.5f * 800.0f);
        *y = static_cast<int>((1.0f - out[1] / out[3]) * 0.5f * 600.0f);
    }

    uint32_t Pixel(const std::vector<uint32_t>& picture, const Vector3& p) const
    {
        int x = 0;
        int y = 0;
        ToScreen(p, &x, &y);
        return scene_test::Rgb(picture[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)]);
    }
};

TEST_F(ModelFrameTest, ALitTexturedModelShowsWhereTheCameraPutsIt)
{
    MakeDevice();
    WriteTexture("green.tga", 0, 255, 0);
    WriteTexture("glow1.tga", 255, 255, 255);
    const uint8_t* white = chunks_3ds::kWhite;
    const uint8_t* black = chunks_3ds::kBlack;
    WriteModel("quad.3ds", EditorFile([&](ChunkWriter& w) {
                   w.Material("G", "green.tga", black, white, black);
                   w.Begin(0x4000).Name("Quad").Begin(0x4100);
                   // A 4 x 4 square in the engine's plane z = 0, facing the camera's side.
                   w.VertexList({{2, 0, -2}, {-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}});
                   w.MapCoords({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
                   w.FaceList({{2, 1, 0, 0}, {3, 2, 0, 0}}, {{"G", {0, 1}}});
                   w.End().End();
                   // File (x, y, z) is model (x, z, y): the light is at (4, 0, -3), in front.
                   w.LightObject("Lamp", {4, -3, 0}, white, {30.0f});
               }));
    ModelClass* model = Load("quad.3ds");
    ASSERT_NE(model, nullptr) << Problem();
    InstanceClass* inst = scene_->NewInstance(model);
    inst->SetPosition(1.0f, 1.0f, 0.0f);
    RunFrame();
    RunFrame();
    const std::vector<uint32_t> picture = FrontBuffer();
    // The square faces the camera; it spans x and y from -1 to 3 where the instance puts it.
    EXPECT_LT(FirstGroup(model)->triangles[0].plane[14], 0.0f);
    const uint32_t centre = Pixel(picture, {1.0f, 1.0f, 0.0f});
    EXPECT_GT((centre >> 8) & 0xFF, 0x40u) << std::hex << centre;
    EXPECT_EQ(centre & 0xFF00FFu, 0u) << std::hex << centre;  // green texture, white light
    // Nearer the light is brighter.
    const uint32_t nearLight = Pixel(picture, {2.5f, 1.0f, 0.0f});
    const uint32_t farLight = Pixel(picture, {-0.5f, 1.0f, 0.0f});
    EXPECT_GT((nearLight >> 8) & 0xFF, (farLight >> 8) & 0xFF) << std::hex << nearLight << " " << farLight;
    EXPECT_GT((farLight >> 8) & 0xFF, 0u);
    // Outside it, the clear colour.
    EXPECT_EQ(Pixel(picture, {-1.5f, 1.0f, 0.0f}), scene_test::Rgb(scene_->fogColour));
    EXPECT_EQ(Pixel(picture, {1.0f, 3.5f, 0.0f}), scene_test::Rgb(scene_->fogColour));
    // The glow billboard on the light, in the world at (5, 1, -3).
    EXPECT_EQ(Pixel(picture, {5.0f, 1.0f, -3.0f}), 0xFFFFFFu);

    // Moved and without its light, the square shows unlit in its new place.
    inst->SetPosition(-2.0f, 0.0f, 0.0f);
    for (LightClass* light : ChildrenOf<LightClass>(model, kTypeIdLight)) {
        light->enabled = 0;
    }
    scene_->DisableAllLights();
    RunFrame();
    const std::vector<uint32_t> unlit = FrontBuffer();
    EXPECT_LT((Pixel(unlit, {-2.0f, 0.0f, 0.0f}) >> 8) & 0xFF, (centre >> 8) & 0xFF);
    EXPECT_EQ(Pixel(unlit, {2.5f, 1.0f, 0.0f}), scene_test::Rgb(scene_->fogColour));
}

}  // namespace
}  // namespace models_test
