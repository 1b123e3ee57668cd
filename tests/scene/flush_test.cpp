// The flushes and the frame: runs of one material, the device states around each batch, the
// order of the batches, the glow pulse, and the frame's recovery from a failed instance.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_fixture.h"

namespace scene_test {
namespace {

// Each test starts from an 800 x 600 device and an 8 x 8 red sprite material, `red_`, which serves
// as material A in the comments below.
class FlushTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        MakeDevice(800, 600, true);
        red_ = MakeSprite("red.tga", 8, 8, 255, 0, 0);
    }

    // Queues a white 10 x 10 quad at screen x; the first test shows it arrives as two triangles.
    // Each vertex has seven 4-byte fields, which matches the 28-byte stride the draws are checked
    // for.
    void Quad(MaterialClass* m, float x)
    {
        const ScreenVertex v[4] = {{x, 0, 0, 1, 0xFFFFFFFF, 0, 1},
                                   {x + 10, 0, 0, 1, 0xFFFFFFFF, 1, 1},
                                   {x + 10, 10, 0, 1, 0xFFFFFFFF, 1, 0},
                                   {x, 10, 0, 1, 0xFFFFFFFF, 0, 0}};
        scene_->AddScreenQuad(&v[0], &v[1], &v[2], &v[3], m);
    }

    // Queues one white triangle at screen x, the first three corners of the same square as Quad.
    void Triangle(MaterialClass* m, float x)
    {
        const ScreenVertex v[3] = {
            {x, 0, 0, 1, 0xFFFFFFFF, 0, 1}, {x + 10, 0, 0, 1, 0xFFFFFFFF, 1, 1}, {x + 10, 10, 0, 1, 0xFFFFFFFF, 1, 0}};
        scene_->AddScreenTriangle(&v[0], &v[1], &v[2], m);
    }

    // The value of the last render state `state` set before call index `before`, or -1.
    int64_t StateBefore(D3DRENDERSTATETYPE state, int before) const
    {
        // Stays -1 when the state was never set within the range.
        int64_t value = -1;
        // Both bounds apply, so passing the size of the call list gives the state left at the end
        // of everything recorded.
        for (int i = 0; i < before && i < static_cast<int>(recorder_->calls.size()); ++i) {
            const DeviceCall& call = recorder_->calls[i];
            // Later matches overwrite earlier ones, so the last setting before `before` wins.
            if (call.name == "RS" && call.a == static_cast<uint32_t>(state)) {
                value = call.b;
            }
        }
        return value;
    }

    MaterialClass* red_ = nullptr;
};

// Queued vertices are 0-5 for the quad, 6-8 for the triangle with no material and 9-11 for the
// last triangle. Each change of material closes a run, so the flush makes three draws of 2, 1 and
// 1 triangles. Even the run with no material is drawn.
TEST_F(FlushTest, ScreenTrianglesDrawInRunsOfOneMaterialWithoutDepthWrites)
{
    Quad(red_, 0);          // 2 triangles of A
    Triangle(nullptr, 20);  // none
    Triangle(red_, 40);     // A
    // Starts from a nonzero count to show that the flush adds its 4 triangles rather than
    // resetting the count: 7 + 4 = 11.
    engine_->primitivesDrawn = 7;
    // Clearing first makes the recorder's indices count from the start of the flush.
    recorder_->calls.clear();
    scene_->FlushScreen();

    const std::vector<DeviceCall> draws = recorder_->Named("DrawUP");
    ASSERT_EQ(draws.size(), 3u);
    const uint32_t counts[3] = {2, 1, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[i].a, (uint32_t)D3DPT_TRIANGLELIST);
        EXPECT_EQ(draws[i].b, counts[i]);
        EXPECT_EQ(draws[i].c, 28u);
    }
    // Each run draws straight from the queue at its first vertex: the second run starts at vertex
    // 6, the third at vertex 9.
    EXPECT_EQ(draws[1].vertices, &scene_->screenTriangles->vertices[6]);
    EXPECT_EQ(draws[2].vertices, &scene_->screenTriangles->vertices[9]);
    // The flush sets the screen vertex format before doing anything else.
    EXPECT_EQ(recorder_->calls.front().name, "VS");
    EXPECT_EQ(recorder_->calls.front().a, kScreenVertexFormat);
    // No run writes depth, though applying an opaque material asks the device for it.
    for (int at = recorder_->Find("DrawUP"); at >= 0; at = recorder_->Find("DrawUP", -1, at + 1)) {
        EXPECT_EQ(StateBefore(D3DRS_ZWRITEENABLE, at), FALSE) << at;
    }
    // After the last run, depth writes are on again.
    EXPECT_EQ(StateBefore(D3DRS_ZWRITEENABLE, (int)recorder_->calls.size()), TRUE);
    EXPECT_EQ(engine_->primitivesDrawn, 11u);
    // The flush empties the queue.
    EXPECT_EQ(scene_->screenTriangles->count, 0u);
    // The last run was A again; the run before it was drawn with BLANK.
    EXPECT_EQ(engine_->materialManager->currentMaterial, red_);

    // With nothing queued, a second flush makes no device call at all.
    recorder_->calls.clear();
    scene_->FlushScreen();
    EXPECT_TRUE(recorder_->calls.empty());
}

// Three lines make one line-list draw with a count of 3. The test then reads the device state that
// the flush leaves behind.
TEST_F(FlushTest, LinesDrawInOneCallUnlitAndUntextured)
{
    for (int i = 0; i < 3; ++i) {
        scene_->DrawLine(0.0f, static_cast<float>(i), 100.0f, static_cast<float>(i), 255, 255, 255, 255);
    }
    // Zeroed to show that drawing lines adds nothing to the primitive count (checked at the end).
    engine_->primitivesDrawn = 0;
    recorder_->calls.clear();
    scene_->FlushLines();
    const std::vector<DeviceCall> draws = recorder_->Named("DrawUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, (uint32_t)D3DPT_LINELIST);
    EXPECT_EQ(draws[0].b, 3u);
    const int draw = recorder_->Find("DrawUP");
    EXPECT_EQ(StateBefore(D3DRS_LIGHTING, draw), FALSE);
    EXPECT_EQ(StateBefore(D3DRS_ZWRITEENABLE, draw), FALSE);
    // A material is set on the device before the line draw.
    EXPECT_GE(recorder_->Find("Material"), 0);
    EXPECT_LT(recorder_->Find("Material"), draw);
    D3DMATERIAL8 material;
    // The real device behind the recorder holds the state left after the flush: a white diffuse
    // and ambient material with no emission, and stage 0 colour and alpha still disabled.
    recorder_->Real()->GetMaterial(&material);
    EXPECT_FLOAT_EQ(material.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(material.Ambient.g, 1.0f);
    EXPECT_FLOAT_EQ(material.Emissive.r, 0.0f);
    DWORD op = 0;
    recorder_->Real()->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, (DWORD)D3DTOP_DISABLE);
    recorder_->Real()->GetTextureStageState(0, D3DTSS_ALPHAOP, &op);
    EXPECT_EQ(op, (DWORD)D3DTOP_DISABLE);
    const int end = static_cast<int>(recorder_->calls.size());
    // Lighting and depth writes are restored once the lines are drawn.
    EXPECT_EQ(StateBefore(D3DRS_LIGHTING, end), TRUE);
    EXPECT_EQ(StateBefore(D3DRS_ZWRITEENABLE, end), TRUE);
    EXPECT_EQ(engine_->primitivesDrawn, 0u);
    EXPECT_EQ(scene_->screenLines->count, 0u);
}

TEST_F(FlushTest, AfterTheLinesTheSameMaterialIsAppliedAgain)
{
    // The material applied last before the lines must not find stage 0 disabled next time.
    Quad(red_, 0);
    scene_->DrawLine(0.0f, 0.0f, 10.0f, 10.0f, 255, 255, 255, 255);
    // The first frame draws the quad and then the lines, leaving stage 0 disabled. The second
    // frame draws the same material, so it must bind the texture and set modulate again rather
    // than treat the material as already current.
    scene_->Frame();
    Quad(red_, 0);
    recorder_->calls.clear();
    scene_->Frame();
    const int draw = recorder_->Find("DrawUP");
    ASSERT_GE(draw, 0);
    bool textured = false;
    bool modulated = false;
    // Only calls made before the quad's draw count.
    for (int i = 0; i < draw; ++i) {
        const DeviceCall& call = recorder_->calls[i];
        textured = textured || (call.name == "Texture" && call.a == 0 && call.b == 1);
        modulated =
            modulated || (call.name == "TSS" && call.a == 0 && call.b == D3DTSS_COLOROP && call.c == D3DTOP_MODULATE);
    }
    EXPECT_TRUE(textured);
    EXPECT_TRUE(modulated);
}

// One line, one quad with no material and one world triangle are queued. The frame draws them as
// world first (48-byte stride), then screen (28-byte stride), then lines. Fog is switched off
// before the first draw and on again at the end.
TEST_F(FlushTest, TheFrameDrawsWorldThenScreenThenLinesWithFogOff)
{
    WorldVertex a = {}, b = {}, c = {};
    b.x = 1.0f;
    c.y = 1.0f;
    scene_->DrawLine(0.0f, 0.0f, 10.0f, 10.0f, 255, 255, 255, 255);
    Quad(nullptr, 0);
    scene_->AddWorldTriangle(&a, &b, &c, nullptr, &Matrix4::kIdentity);
    // A nonzero light index shows that the frame resets it to 0.
    scene_->lightIndex = 3;
    recorder_->calls.clear();
    EXPECT_EQ(scene_->Frame(), 0);

    const std::vector<DeviceCall> draws = recorder_->Named("DrawUP");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].c, 48u);
    EXPECT_EQ(draws[1].c, 28u);
    EXPECT_EQ(draws[1].a, (uint32_t)D3DPT_TRIANGLELIST);
    EXPECT_EQ(draws[2].a, (uint32_t)D3DPT_LINELIST);
    const int first = recorder_->Find("DrawUP");
    EXPECT_EQ(StateBefore(D3DRS_FOGENABLE, first), FALSE);
    EXPECT_EQ(StateBefore(D3DRS_FOGENABLE, (int)recorder_->calls.size()), TRUE);
    // The world batch is drawn with the identity world transform and its own format.
    const int world = recorder_->Find("Transform", D3DTS_WORLD);
    EXPECT_GE(world, 0);
    EXPECT_LT(world, first);
    EXPECT_GE(recorder_->Find("VS", kWorldVertexFormat), 0);
    EXPECT_EQ(scene_->lightIndex, 0u);
    EXPECT_EQ(scene_->worldTriangles->count, 0u);
}

// The four frames before the measured one move the pulse on; the fifth frame makes only the two
// fog calls.
TEST_F(FlushTest, AnEmptyFrameOnlySwitchesFogAndRunsThePulse)
{
    engine_->frameTime = 0.1f;
    for (int i = 0; i < 4; ++i) {
        scene_->Frame();
    }
    recorder_->calls.clear();
    scene_->Frame();
    // Exactly two calls, so an empty frame touches the device for nothing but fog.
    ASSERT_EQ(recorder_->calls.size(), 2u);
    EXPECT_EQ(recorder_->calls[0].name, "RS");
    EXPECT_EQ(recorder_->calls[0].a, (uint32_t)D3DRS_FOGENABLE);
    EXPECT_EQ(recorder_->calls[0].b, (uint32_t)FALSE);
    EXPECT_EQ(recorder_->calls[1].b, (uint32_t)TRUE);
    // After five frames of 0.1 s the phase is 1.5, and pulseSine is sin 1.5 = 0.99749. The bytes
    // 254 and 126 match 255 and 127 times that sine, truncated.
    EXPECT_NEAR(scene_->pulsePhase, 1.5f, 1e-5f);
    EXPECT_NEAR(scene_->pulseSine, 0.99749f, 1e-5f);
    EXPECT_EQ(scene_->pulseByte, 254);
    EXPECT_EQ(scene_->pulseHalfByte, 126);
}

TEST_F(FlushTest, TheGlowMaterialIsLookedUpUntilItExists)
{
    // With no material named GLOW1.TGA, the frame leaves the glow material null.
    scene_->Frame();
    EXPECT_EQ(scene_->glowMaterial, nullptr);
    MaterialClass* glow = MakeSprite("GLOW1.TGA", 8, 8, 255, 255, 255);
    // The next frame finds the newly made material.
    scene_->Frame();
    EXPECT_EQ(scene_->glowMaterial, glow);
}

// Each entry's key is copied into its first vertex's x, so the test can check that vertices move
// with their keys. SortWorld(0, 2) sorts all three entries, so the upper index is inclusive. Keys
// come out ascending.
TEST_F(FlushTest, SortsOrderEntriesByTheirKeys)
{
    const float keys[] = {-5.0f, -1.0f, -9.0f};
    for (float key : keys) {
        WorldVertex a = {}, b = {}, c = {};
        scene_->AddWorldTriangle(&a, &b, &c, nullptr, &Matrix4::kIdentity);
        scene_->worldTriangles->SortKey[scene_->worldTriangles->count - 1] = key;
        // The first vertex of entry n is vertex n * 3.
        scene_->worldTriangles->vertices[(scene_->worldTriangles->count - 1) * 3].x = key;
    }
    scene_->SortWorld(0, 2);
    const float sorted[] = {-9.0f, -5.0f, -1.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(scene_->worldTriangles->SortKey[i], sorted[i]);
        EXPECT_FLOAT_EQ(scene_->worldTriangles->vertices[i * 3].x, sorted[i]);
    }

    // Many equal and mixed keys, with materials travelling along; the range is clamped.
    for (int i = 0; i < 200; ++i) {
        // Gives depths 0 to 10, with many repeats; triangles deeper than 5 get `red_`, the rest no
        // material.
        const float z = static_cast<float>((i * 37) % 11);
        const ScreenVertex v[3] = {
            {0, 0, z, 1, 0, 0, 0}, {static_cast<float>(i), 0, z, 1, 0, 0, 0}, {0, 0, z, 1, 0, 0, 0}};
        scene_->AddScreenTriangle(&v[0], &v[1], &v[2], z > 5.0f ? red_ : nullptr);
    }
    // The upper index lies far past the 200 entries and is clamped to the queue.
    scene_->SortScreen(0, 65535);
    for (uint32_t i = 1; i < scene_->screenTriangles->count; ++i) {
        EXPECT_LE(scene_->screenTriangles->vertices[(i - 1) * 3].z, scene_->screenTriangles->vertices[i * 3].z);
        EXPECT_EQ(scene_->screenTriangles->materials[i] == red_, scene_->screenTriangles->vertices[i * 3].z > 5.0f);
    }
}

// A scene whose instances fail to draw.
class FailingScene : public SceneManager {
protected:
    // Every frame's instance pass fails with -3, which Frame passes back. The logged 0xFFFFFFFD is
    // -3 as an unsigned 32-bit value.
    int32_t RenderInstances() override { return -3; }
};

TEST_F(FlushTest, AFailedInstanceDropsTheFrameAndLogsOnce)
{
    FailingScene failing;
    SceneManager* const joined = g_sceneManager;
    // The failing scene becomes the global scene manager for the loop, and the previous one is put
    // back afterwards.
    g_sceneManager = &failing;
    for (int frame = 0; frame < 3; ++frame) {
        // Each frame queues a rectangle and a line, which the failure must discard.
        failing.DrawRect(0.0f, 0.0f, 10.0f, 10.0f, 255, 255, 255, 255, false);
        failing.DrawLine(0.0f, 0.0f, 10.0f, 10.0f, 255, 255, 255, 255);
        failing.lightIndex = 5;
        EXPECT_EQ(failing.Frame(), -3);
        // Nothing is kept for a later frame to draw twice, and the lights start again.
        EXPECT_EQ(failing.screenTriangles->count, 0u);
        EXPECT_EQ(failing.screenLines->count, 0u);
        EXPECT_EQ(failing.lightIndex, 0u);
    }
    g_sceneManager = joined;
    // Across three failed frames nothing reaches the device, and the warning is logged only once.
    EXPECT_EQ(recorder_->Named("DrawUP").size(), 0u);
    EXPECT_EQ(CountLogLines(
                  "WARNING : Scene Manager: an instance failed to draw (0xFFFFFFFD); the frame's scene was dropped"),
              1);
}

}  // namespace
}  // namespace scene_test
