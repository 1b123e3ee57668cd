// The sky dome: the hour's colours, the dome's build, its colours, the fog it sets, how it is
// drawn, and its life across rebuilds, failures and device re-creation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "scene_fixture.h"

namespace scene_test {
namespace {

class SkyBoxTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        sky_ = engine_->skyBoxManager;
        ASSERT_NE(sky_, nullptr);
        ASSERT_EQ(g_skyBoxManager, sky_);
    }

    void ExpectColour(const SkyColour& c, int r, int g, int b)
    {
        EXPECT_EQ(c.r, r);
        EXPECT_EQ(c.g, g);
        EXPECT_EQ(c.b, b);
    }

    // Every vertex of the dome, read back.
    std::vector<WorldVertex> DomeVertices()
    {
        std::vector<WorldVertex> out(static_cast<size_t>(sky_->triangleCount) * 3);
        BYTE* data = nullptr;
        if (sky_->vertexBuffer != nullptr && sky_->vertexBuffer->Lock(0, 0, &data, 0) == D3D_OK) {
            std::memcpy(out.data(), data, out.size() * sizeof(WorldVertex));
            sky_->vertexBuffer->Unlock();
        }
        return out;
    }

    SkyBoxManager* sky_ = nullptr;
};

TEST_F(SkyBoxTest, HoursGiveTheirColoursDirectionsAndFog)
{
    sky_->SetTimeOfDay(12.0f, 0.0f, 0.0f, 0.0f);
    ExpectColour(sky_->sunColour, 255, 255, 255);
    ExpectColour(sky_->horizonColour, 240, 255, 255);
    ExpectColour(sky_->zenithColour, 53, 95, 255);
    ExpectColour(sky_->ambientColour, 10, 10, 10);
    EXPECT_NEAR(sky_->sunDirection.y, 1.0f, 1e-6f);
    EXPECT_NEAR(sky_->sunDirection.x, 0.0f, 1e-5f);
    EXPECT_NEAR(sky_->secondDirection.y, -1.0f, 1e-6f);
    EXPECT_EQ(sky_->fogStart, 130);
    EXPECT_EQ(sky_->fogEnd, 1100);
    EXPECT_FLOAT_EQ(sky_->sunPower, 5.0f);

    sky_->SetTimeOfDay(12.0f, 0.0f, 1.0f, 1.0f);
    ExpectColour(sky_->zenithColour, 12, 22, 61);
    EXPECT_EQ(sky_->fogStart, 30);
    EXPECT_EQ(sky_->fogEnd, 100);
    EXPECT_FLOAT_EQ(sky_->sunPower, 1.0f);

    // Between hour 23 and hour 0; the night halves of the day tint the ambient blue.
    sky_->SetTimeOfDay(23.5f, 0.0f, 0.0f, 0.0f);
    ExpectColour(sky_->sunColour, 8, 7, 23);
    EXPECT_GT(sky_->ambientColour.b, sky_->ambientColour.r);
    // Half way from 6 to 7: sun (223, 175, 99) to (244, 235, 174).
    sky_->SetTimeOfDay(6.5f, 0.0f, 0.0f, 0.0f);
    ExpectColour(sky_->sunColour, 233, 205, 136);
    EXPECT_NEAR(sky_->sunDirection.x, 0.9914449f, 1e-5f);
    // Hours outside the day wrap into it.
    sky_->SetTimeOfDay(36.0f, 0.0f, 0.0f, 0.0f);
    ExpectColour(sky_->zenithColour, 53, 95, 255);
    sky_->SetTimeOfDay(NAN, 0.0f, 0.0f, 0.0f);
    ExpectColour(sky_->sunColour, 8, 7, 23);

    // Haze past its range still gives distances: held at the integer range, none for no number.
    const struct {
        float haze;
        int32_t start;
        int32_t end;
    } hazes[] = {
        {2.0f, 130, 1100}, {-9.0f, 10030, 100100}, {-1.0e4f, INT32_MAX, INT32_MAX}, {1.0e30f, INT32_MAX, INT32_MAX},
        {NAN, 0, 0},
    };
    for (const auto& c : hazes) {
        sky_->SetTimeOfDay(12.0f, 0.0f, 0.0f, c.haze);
        EXPECT_EQ(sky_->fogStart, c.start) << c.haze;
        EXPECT_EQ(sky_->fogEnd, c.end) << c.haze;
    }
}

TEST_F(SkyBoxTest, WithoutADomeTheFrameCallsTouchNothing)
{
    MakeDevice(800, 600, true);
    recorder_->calls.clear();
    sky_->UpdateFog();
    sky_->Render();
    sky_->Recolour();
    EXPECT_TRUE(recorder_->calls.empty());
    sky_->Build(16, 100.0f, 50.0f);
    sky_->Reset();
    recorder_->calls.clear();
    sky_->Render();
    EXPECT_TRUE(recorder_->calls.empty());
}

TEST_F(SkyBoxTest, TheDomeIsBuiltInBandsAndSegments)
{
    MakeDevice(800, 600, true);
    sky_->Build(16, 100.0f, 50.0f);
    EXPECT_EQ(sky_->segmentCount, 16);
    EXPECT_EQ(sky_->triangleCount, 992);
    EXPECT_FLOAT_EQ(sky_->domeExtent, 100.0f);
    ASSERT_NE(sky_->horizonRecords, nullptr);
    EXPECT_NEAR(sky_->horizonRecords[4].direction.z, 1.0f, 1e-6f);
    const std::vector<DeviceCall> created = recorder_->Named("CreateVB");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].a, 142848u);
    EXPECT_EQ(created[0].b, kWorldVertexFormat);
    EXPECT_EQ(created[0].c, (uint32_t)D3DPOOL_DEFAULT);

    const std::vector<WorldVertex> v = DomeVertices();
    // Band 1, segment 0: T1 = (ring 0, seg 0), (ring 1, seg 1), (ring 1, seg 0); T2 has two
    // corners at the apex.
    EXPECT_FLOAT_EQ(v[0].y, 50.0f);
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[2].v2, 1.0f / 32.0f);
    EXPECT_FLOAT_EQ(v[1].u2, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(v[4].y, 50.0f);
    EXPECT_FLOAT_EQ(v[5].y, 50.0f);
    // Every vertex is opaque and coloured; the horizon band holds the ring at height 0.
    for (const WorldVertex& vertex : v) {
        ASSERT_EQ(vertex.diffuse >> 24, 0xFFu);
    }
    EXPECT_LT(sky_->horizonBand, 1e-3f);
}

TEST_F(SkyBoxTest, TheGlowLiesOnlyOnTheSunsSide)
{
    MakeDevice();
    sky_->Build(16, 100.0f, 50.0f);
    // A low sun towards +x: the glow shows there; opposite, the sky is darkened. Haze 0.25
    // makes the power 4, which would also light the opposite side if the sign were lost;
    // haze 0.1 makes it 4.6, which would give no number there. Haze 2 makes it -3: every
    // cosine on the sun's side then gives a glow of at least the sun's colour, and one just
    // above zero a value far past any channel, which must still come out as a full channel.
    const float hazes[] = {0.25f, 0.1f, 2.0f};
    for (float haze : hazes) {
        SCOPED_TRACE(haze);
        sky_->SetTimeOfDay(12.0f, 0.0f, 0.0f, haze);
        sky_->SetSunColour(255, 0, 0);
        sky_->SetHorizonColour(0, 0, 100);
        sky_->SetZenithColour(0, 0, 100);
        sky_->SetSunDirectionXYZ(1.0f, 0.0f, 0.0f);
        sky_->Recolour();
        const std::vector<WorldVertex> v = DomeVertices();
        bool sunSide = false;
        for (const WorldVertex& vertex : v) {
            const uint32_t red = (vertex.diffuse >> 16) & 0xFF;
            const uint32_t blue = vertex.diffuse & 0xFF;
            if (vertex.x < -1.0f) {
                EXPECT_EQ(red, 0u) << vertex.x;
                EXPECT_LE(blue, 100u);
            }
            sunSide = sunSide || (vertex.x > 99.0f && red > 200);
            if (sky_->sunPower < 0.0f && vertex.x > 0.0f) {
                EXPECT_EQ(red, 255u) << vertex.x << " " << vertex.y << " " << vertex.z;
            }
        }
        EXPECT_TRUE(sunSide);
        // The horizon record facing away from the sun is the darkened sky colour.
        EXPECT_EQ(sky_->horizonRecords[8].r, 0);
        EXPECT_EQ(sky_->horizonRecords[8].b, 80);
        EXPECT_EQ(sky_->horizonRecords[0].r, 255);
    }
}

TEST_F(SkyBoxTest, FogFollowsTheHorizonTheCameraFaces)
{
    MakeDevice(800, 600, true);
    engine_->cameraManager->currentCamera->Update(0.016f);
    sky_->Build(16, 100.0f, 50.0f);
    sky_->SetTimeOfDay(12.0f, 0.0f, 0.0f, 0.0f);
    recorder_->calls.clear();
    sky_->UpdateFog();
    sky_->UpdateFog();
    const HorizonRecord& facing = sky_->horizonRecords[4];
    EXPECT_EQ(scene_->fogRed, facing.r);
    EXPECT_EQ(scene_->fogGreen, facing.g);
    EXPECT_EQ(scene_->fogBlue, facing.b);
    int colours = 0;
    for (const DeviceCall& call : recorder_->calls) {
        colours += call.name == "RS" && call.a == D3DRS_FOGCOLOR ? 1 : 0;
    }
    EXPECT_EQ(colours, 1);
    DWORD end = 0;
    recorder_->Real()->GetRenderState(D3DRS_FOGEND, &end);
    float endDistance;
    std::memcpy(&endDistance, &end, sizeof endDistance);
    EXPECT_FLOAT_EQ(endDistance, 1100.0f);
}

TEST_F(SkyBoxTest, TheDomeIsDrawnAroundTheEyeWithoutFogLightOrDepth)
{
    MakeDevice(800, 600, true);
    sky_->Build(16, 100.0f, 50.0f);
    engine_->primitivesDrawn = 0;
    recorder_->calls.clear();
    sky_->Render();
    const int draw = recorder_->Find("Draw");
    ASSERT_GE(draw, 0);
    EXPECT_EQ(recorder_->calls[draw].a, (uint32_t)D3DPT_TRIANGLELIST);
    EXPECT_EQ(recorder_->calls[draw].b, 0u);
    EXPECT_EQ(recorder_->calls[draw].c, 992u);
    EXPECT_EQ(engine_->primitivesDrawn, 992u);
    const int stream = recorder_->Find("Stream");
    EXPECT_EQ(recorder_->calls[stream].b, 48u);
    EXPECT_LT(stream, draw);
    D3DMATRIX world;
    recorder_->Real()->GetTransform(D3DTS_WORLD, &world);
    EXPECT_FLOAT_EQ(world.m[3][1], 10.0f);
    EXPECT_FLOAT_EQ(world.m[3][2], -10.0f);
    EXPECT_EQ(engine_->materialManager->currentMaterial, engine_->materialManager->BLANK);
    const D3DRENDERSTATETYPE states[] = {D3DRS_FOGENABLE, D3DRS_LIGHTING, D3DRS_ZWRITEENABLE};
    for (D3DRENDERSTATETYPE state : states) {
        int64_t before = -1;
        int64_t after = -1;
        for (int i = 0; i < static_cast<int>(recorder_->calls.size()); ++i) {
            const DeviceCall& call = recorder_->calls[i];
            if (call.name == "RS" && call.a == static_cast<uint32_t>(state)) {
                (i < draw ? before : after) = call.b;
            }
        }
        EXPECT_EQ(before, FALSE) << state;
        EXPECT_EQ(after, TRUE) << state;
    }
}

TEST_F(SkyBoxTest, ASecondBuildReplacesTheFirstAndResetReleasesAll)
{
    MakeDevice();
    sky_->Build(16, 100.0f, 50.0f);
    IDirect3DVertexBuffer8* first = sky_->vertexBuffer;
    first->AddRef();
    sky_->Build(8, 100.0f, 50.0f);
    EXPECT_EQ(first->Release(), 0u);  // the dome let go of it
    EXPECT_EQ(sky_->triangleCount, 8 * 62);
    sky_->Reset();
    EXPECT_EQ(sky_->vertexBuffer, nullptr);
    EXPECT_EQ(sky_->horizonRecords, nullptr);
    EXPECT_EQ(sky_->triangleCount, 0);
    EXPECT_EQ(sky_->segmentCount, 0);
    sky_->Reset();
    EXPECT_EQ(sky_->triangleCount, 0);
}

TEST_F(SkyBoxTest, AFailedOrRefusedBuildLeavesNoDome)
{
    MakeDevice(800, 600, true);
    struct Case {
        const char* what;
        bool failCreate, failLock;
        int32_t segments;
        float radius;
    };
    const Case cases[] = {
        {"no buffer", true, false, 16, 100.0f},
        {"no lock", false, true, 16, 100.0f},
        {"radius 0", false, false, 16, 0.0f},
        {"no segments", false, false, 0, 100.0f},
        {"too many segments", false, false, 1 << 20, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sky_->Build(16, 100.0f, 50.0f);  // a good dome first: a failed build replaces it too
        recorder_->failVertexBuffers = c.failCreate;
        recorder_->failVertexBufferLocks = c.failLock;
        sky_->Build(c.segments, c.radius, 50.0f);
        recorder_->failVertexBuffers = false;
        recorder_->failVertexBufferLocks = false;
        EXPECT_EQ(sky_->triangleCount, 0);
        EXPECT_EQ(sky_->vertexBuffer, nullptr);
        EXPECT_EQ(sky_->horizonRecords, nullptr);
        recorder_->calls.clear();
        sky_->Render();
        sky_->UpdateFog();
        EXPECT_TRUE(recorder_->calls.empty());
    }
}

TEST_F(SkyBoxTest, TheDomeComesBackWithTheDeviceObjects)
{
    MakeDevice();
    sky_->Build(16, 100.0f, 50.0f);
    sky_->SetTimeOfDay(18.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<WorldVertex> before = DomeVertices();
    g_managerHooks.releaseModelDeviceObjects(*engine_);
    EXPECT_EQ(sky_->vertexBuffer, nullptr);
    EXPECT_EQ(sky_->triangleCount, 0);
    sky_->Render();  // nothing to draw while the device objects are away
    g_managerHooks.restoreModelDeviceObjects(*engine_);
    ASSERT_EQ(sky_->triangleCount, 992);
    const std::vector<WorldVertex> after = DomeVertices();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(WorldVertex)), 0);
    // A reset while released forgets the dome for good.
    g_managerHooks.releaseModelDeviceObjects(*engine_);
    sky_->Reset();
    g_managerHooks.restoreModelDeviceObjects(*engine_);
    EXPECT_EQ(sky_->triangleCount, 0);
}

}  // namespace
}  // namespace scene_test
