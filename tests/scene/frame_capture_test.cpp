// Whole frames through the engine's frame and the software device: what a presented picture
// shows of the overlay (text in a bitmap font, a sprite, a rectangle, a line), of a lit and
// fogged world draw, and of the sky dome; and the same overlay on a larger back buffer.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_fixture.h"

namespace scene_test {
namespace {

int GlyphWidth(int c)
{
    return c == 'A' ? 10 : c == ' ' ? 5 : c == 'B' ? 12 : 8;
}

constexpr uint32_t kBlack = 0x000000u;
constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kGreen = 0x00FF00u;
constexpr uint32_t kFogGreen = 0x00C800u;

// Draws two world triangles with the device itself, as instances do inside the frame: a near
// one lit by a point light and clear of the fog, a far one wholly in the fog.
class LitFoggedScene : public SceneManager {
public:
    bool lightOn = true;

protected:
    int32_t RenderInstances() override
    {
        IDirect3DDevice8* device = g_gameEngine->device;
        if (lightOn) {
            SetPointLight(0, 0.0f, 9.0f, -8.0f, 1.0f, 1.0f, 1.0f, 50.0f);
        } else {
            device->LightEnable(0, FALSE);
        }
        const WorldVertex near[3] = {Corner(-1, 7, -6), Corner(1, 7, -6), Corner(0, 5, -6)};
        const WorldVertex far[3] = {Corner(-4, 4, 12), Corner(4, 4, 12), Corner(0, -4, 12)};
        device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&Matrix4::kIdentity));
        device->SetVertexShader(kWorldVertexFormat);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetMaterial(&litMaterial_);
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, near, sizeof(WorldVertex));
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, far, sizeof(WorldVertex));
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        if (g_materialManager != nullptr) {
            g_materialManager->ForgetCurrentMaterial();
        }
        return 0;
    }

private:
    // Facing the eye at (0, 10, -10).
    static WorldVertex Corner(float x, float y, float z)
    {
        WorldVertex v = {};
        v.x = x;
        v.y = y;
        v.z = z;
        v.nx = 0.0f;
        v.ny = 0.7071068f;
        v.nz = -0.7071068f;
        v.diffuse = 0xFFFFFFFFu;
        return v;
    }

    D3DMATERIAL8 litMaterial_ = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0.0f};
};

class FrameCaptureTest : public SceneFixture {
protected:
    // The overlay, laid out on the virtual screen.
    void QueueOverlay()
    {
        scene_->SetFont(font_);
        scene_->SetTextColour(255, 255, 255, 255);
        scene_->DrawText(100.0f, 100.0f, 16.0f, "A B");
        scene_->DrawSprite(200.0f, 100.0f, 0.0f, sprite_, 255, 255, 255, 255, 0, -1.0f);
        scene_->DrawRectBlank(500.0f, 100.0f, 10.0f, 10.0f, 255, 255, 255, 255);
        scene_->DrawLine(300.0f, 100.0f, 400.0f, 100.0f, 0, 255, 0, 255);
    }

    void MakeResources()
    {
        font_ = MakeFont("font.tga", GlyphWidth);
        sprite_ = MakeSprite("red.tga", 32, 32, 255, 0, 0);
    }

    // Pixel (x, y) of the presented picture in virtual-screen units scaled to the buffer.
    uint32_t At(const std::vector<uint32_t>& picture, float vx, float vy) const
    {
        const int x = static_cast<int>(vx * engine_->viewScaleX);
        const int y = static_cast<int>(vy * engine_->viewScaleY);
        return Rgb(
            picture[static_cast<size_t>(y) * static_cast<size_t>(engine_->backBufferWidth) + static_cast<size_t>(x)]);
    }

    // Where a world point lands on the back buffer with the current camera.
    void ToScreen(const Vector3& p, int* x, int* y) const
    {
        const Camera* camera = CurrentCamera();
        float in[4] = {p.x, p.y, p.z, 1.0f};
        float viewed[4];
        float out[4];
        for (int c = 0; c < 4; ++c) {
            viewed[c] = 0.0f;
            for (int r = 0; r < 4; ++r) {
                viewed[c] += in[r] * camera->view.m[r * 4 + c];
            }
        }
        for (int c = 0; c < 4; ++c) {
            out[c] = 0.0f;
            for (int r = 0; r < 4; ++r) {
                out[c] += viewed[r] * camera->projection.m[r * 4 + c];
            }
        }
        *x = static_cast<int>((out[0] / out[3] + 1.0f) * 0.5f * static_cast<float>(engine_->backBufferWidth));
        *y = static_cast<int>((1.0f - out[1] / out[3]) * 0.5f * static_cast<float>(engine_->backBufferHeight));
    }

    MaterialClass* font_ = nullptr;
    MaterialClass* sprite_ = nullptr;
};

TEST_F(FrameCaptureTest, TheOverlayShowsTextSpritesRectanglesAndLines)
{
    MakeDevice();
    MakeResources();
    QueueOverlay();
    RunFrame();
    const std::vector<uint32_t> picture = FrontBuffer();

    // "A B": A over x 100-110, a space of 5, B over 115-127; rows 100-116.
    struct Probe {
        float x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {101, 108, kWhite},
        {108, 108, kWhite},
        {111, 108, kBlack},
        {113, 108, kBlack},
        {116, 108, kWhite},
        {125, 108, kWhite},
        {128, 108, kBlack},
        {105, 98, kBlack},
        {105, 117, kBlack},
        // The red 32 x 32 sprite's corners, inside and out.
        {200, 100, kRed},
        {231, 131, kRed},
        {199, 100, kBlack},
        {232, 131, kBlack},
        {200, 99, kBlack},
        {200, 132, kBlack},
        // The blank rectangle and the green line.
        {505, 105, kWhite},
        {510, 105, kBlack},
        {350, 100, kGreen},
        {350, 102, kBlack},
        {299, 100, kBlack},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(At(picture, p.x, p.y), p.colour) << p.x << ", " << p.y;
    }
    // A glyph edge pixel is a blend of the glyph and what lies beside it in the font image,
    // never another colour.
    const uint32_t edge = At(picture, 100, 108);
    EXPECT_EQ(edge & 0xFF, (edge >> 8) & 0xFF);
}

TEST_F(FrameCaptureTest, ALargerBackBufferShowsTheSamePicture)
{
    MakeDevice(1024, 768);
    MakeResources();
    QueueOverlay();
    RunFrame();
    const std::vector<uint32_t> picture = FrontBuffer();
    // The sprite covers 256-297 x 128-169 now; the text and line are scaled alike.
    EXPECT_EQ(At(picture, 200.5f, 100.5f), kRed);
    EXPECT_EQ(Rgb(picture[128 * 1024 + 256]), kRed);
    EXPECT_EQ(Rgb(picture[168 * 1024 + 296]), kRed);
    EXPECT_EQ(Rgb(picture[128 * 1024 + 255]), kBlack);
    EXPECT_EQ(Rgb(picture[170 * 1024 + 256]), kBlack);
    EXPECT_EQ(At(picture, 104, 108), kWhite);
    EXPECT_EQ(At(picture, 113, 108), kBlack);
    EXPECT_EQ(At(picture, 118, 108), kWhite);
    EXPECT_EQ(At(picture, 350, 100.2f), kGreen);
}

TEST_F(FrameCaptureTest, WorldDrawsAreLitAndFoggedWhileTheBatchesAreNot)
{
    MakeDevice();
    LitFoggedScene lit;
    SceneManager* const joined = engine_->sceneManager;
    engine_->sceneManager = &lit;
    g_sceneManager = &lit;

    // Linear fog from 12 to 16: the near triangle (about 4.5 away) is clear of it, the far
    // one (about 22 away) is all fog. The game clears to a colour of its own.
    lit.SetFog(0, 200, 0, 3, 12.0f, 16.0f);
    lit.fogColour = 0xFF000000u;
    RunFrame();
    std::vector<uint32_t> picture = FrontBuffer();
    int nx, ny, fx, fy;
    ToScreen({0.0f, 6.3f, -6.0f}, &nx, &ny);
    ToScreen({0.0f, 2.0f, 12.0f}, &fx, &fy);
    const uint32_t litPixel = Rgb(picture[static_cast<size_t>(ny) * 800 + static_cast<size_t>(nx)]);
    EXPECT_EQ(Rgb(picture[(size_t)fy * 800 + (size_t)fx]), kFogGreen);
    EXPECT_GT(litPixel & 0xFF, 0x40u);
    EXPECT_EQ(litPixel & 0xFF, (litPixel >> 16) & 0xFF);  // white light, no fog green in it
    EXPECT_EQ(Rgb(picture[10 * 800 + 10]), kBlack);

    // Without the light the near triangle is dark; the far one is still the fog's colour.
    lit.lightOn = false;
    RunFrame();
    picture = FrontBuffer();
    EXPECT_LT(Rgb(picture[(size_t)ny * 800 + (size_t)nx]) & 0xFF, litPixel & 0xFF);
    EXPECT_EQ(Rgb(picture[(size_t)fy * 800 + (size_t)fx]), kFogGreen);

    // Fog asked off: the frame enables fog again with no mode, which draws no fog.
    lit.lightOn = true;
    lit.SetFog(0, 200, 0, 0, 0.0f, 0.0f);
    lit.fogColour = 0xFF000000u;
    RunFrame();
    RunFrame();
    picture = FrontBuffer();
    EXPECT_NE(Rgb(picture[(size_t)fy * 800 + (size_t)fx]), kFogGreen);
    EXPECT_NE(Rgb(picture[(size_t)fy * 800 + (size_t)fx]), kBlack);

    engine_->sceneManager = joined;
    g_sceneManager = joined;
}

TEST_F(FrameCaptureTest, TheSkyDomeFillsTheViewAndColoursTheClear)
{
    MakeDevice();
    engine_->skyBoxManager->Build(16, 100.0f, 50.0f);
    engine_->skyBoxManager->SetTimeOfDay(12.0f, 0.0f, 0.0f, 0.0f);
    RunFrame();
    RunFrame();
    const std::vector<uint32_t> picture = FrontBuffer();
    // The upper sky is near the zenith colour, blue above all; the fog faces the horizon.
    const uint32_t top = Rgb(picture[5 * 800 + 400]);
    EXPECT_GT(top & 0xFF, (top >> 16) & 0xFF) << std::hex << top;
    EXPECT_NE(top, kBlack);
    EXPECT_NE(top, Rgb(scene_->fogColour)) << "the dome is not drawn";
    const HorizonRecord& facing = engine_->skyBoxManager->horizonRecords[4];
    EXPECT_EQ(scene_->fogColour,
              0xFF000000u | ((uint32_t)facing.r << 16) | ((uint32_t)facing.g << 8) | (uint32_t)facing.b);
}

}  // namespace
}  // namespace scene_test
