// Whole frames of the engine on the software device: what the presented picture shows of a
// ring of 2D particles, and of the scripted fountain.
#include <filesystem>
#include <vector>

#include "particle_fixture.h"
#include "particles/particle_records.h"
#include "tests/support/device_fixture.h"

namespace particles_test {
namespace {

// Renders whole engine frames through a windowed 800 × 600 software device and reads the front
// buffer back, to check where particles light pixels. CaptureTest adds a white solid dot material
// to the fixture. RunFrame runs one engine frame, and Picture copies what was presented into a
// row-major vector of 0x00RRGGBB values. One test places a ring of hand-emitted 2D particles
// through a screen mapping; the other runs the fountain script from a fixed seed and checks the
// live particles against the picture.
constexpr uint32_t kBlack = 0x000000u;

class CaptureTest : public ParticleFixture {
protected:
    void SetUp() override
    {
        ParticleFixture::SetUp();
        GiveWindowedDevice(800, 600);
        ASSERT_NE(engine_->device, nullptr);
        engine_->materialManager->MakeBlank();
        dot_ = engine_->materialManager->CreateSolidMaterial(8, 8, "dot.tga", 255, 255, 255, 255);
        ASSERT_NE(dot_, nullptr);
    }

    void RunFrame()
    {
        engine_->windowActive = true;
        engine_->startupSettings.settingsApplied = true;
        engine_->Frame();
    }

    // The picture the last Present showed, as 0x00RRGGBB values.
    std::vector<uint32_t> Picture()
    {
        std::vector<uint32_t> pixels(800u * 600u, 0u);
        IDirect3DSurface8* surface = nullptr;
        // If no surface can be made, the failure is recorded and an all-black picture is returned.
        if (engine_->device->CreateImageSurface(800, 600, D3DFMT_A8R8G8B8, &surface) != D3D_OK) {
            ADD_FAILURE() << "no image surface";
            return pixels;
        }
        EXPECT_EQ(engine_->device->GetFrontBuffer(surface), D3D_OK);
        D3DLOCKED_RECT locked;
        if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            for (size_t y = 0; y < 600; ++y) {
                // Rows are stepped by Pitch, which may be wider than 800 × 4 bytes.
                const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                        y * static_cast<size_t>(locked.Pitch));
                for (size_t x = 0; x < 800; ++x) {
                    // Alpha is masked off, so comparisons use colour only.
                    pixels[y * 800 + x] = row[x] & 0x00FFFFFFu;
                }
            }
            surface->UnlockRect();
        }
        surface->Release();
        return pixels;
    }

    MaterialClass* dot_ = nullptr;
};

TEST_F(CaptureTest, ARingOfParticlesShowsAsRotatedSpritesInTheirColour)
{
    ParticleDef* def = Define("ring", 10.0f);
    def->material = dot_;
    def->Is2D = 1;
    def->SetInitRad(12.0f);
    def->SetDestRad(12.0f);
    def->SetInitColour({1.0f, 0.0f, 0.0f, 1.0f});
    def->SetDestColour({1.0f, 0.0f, 0.0f, 1.0f});
    // Mapped so that world units are half-pixels around the screen's centre.
    particles_->SetScreenMapping(0.0f, 0.0f, 400.0f, 300.0f, 2.0f);
    const float spots[][2] = {{-100, 0}, {100, 0}, {0, -100}, {0, 100}, {-70, -70}, {70, 70}};
    for (const auto& spot : spots) {
        Particle* p = EmitAt(def, spot[0], spot[1], 0.0f);
        p->direction = {0.7071068f, 0.7071068f, 0.0f};  // a quarter turn of the diamond
    }
    RunFrame();
    const std::vector<uint32_t> picture = Picture();
    auto at = [&picture](int x, int y) {
        return picture[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
    };
    for (const auto& spot : spots) {
        const int cx = 400 + static_cast<int>(spot[0]) * 2;
        const int cy = 300 + static_cast<int>(spot[1]) * 2;
        SCOPED_TRACE(testing::Message() << cx << ", " << cy);
        // A 24-pixel square turned by 45 degrees: a diamond whose corners lie 17 pixels out
        // along the axes.
        EXPECT_EQ(at(cx, cy), 0xFF0000u);
        // Inside the diamond, |dx| + |dy| is at most about 17. So (10, 0) gives 10 and is red,
        // while (10, 10) and (20, 0) each give 20 and are black.
        EXPECT_EQ(at(cx + 10, cy), 0xFF0000u);
        EXPECT_EQ(at(cx, cy - 10), 0xFF0000u);
        EXPECT_EQ(at(cx + 10, cy + 10), kBlack);
        EXPECT_EQ(at(cx - 10, cy - 10), kBlack);
        EXPECT_EQ(at(cx + 20, cy), kBlack);
    }
    EXPECT_EQ(at(400, 300), kBlack);
    EXPECT_EQ(at(5, 5), kBlack);
}

TEST_F(CaptureTest, TheFountainLightsTheScreenWhereItsParticlesAre)
{
    std::filesystem::copy_file(std::string(QUORVEX_FIXTURES) + "/particles/fountain.dat", "fountain.dat");
    ASSERT_TRUE(engine_->RunScriptFile("fountain.dat"));
    ParticleDef* rocket = particles_->FindDefinition("Rocket");
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->material, dot_);
    // The seed fixes every random draw of the emit and of its spawns, so the same positions come
    // on each run.
    Random::ResetSeed(31, 41);
    const Vector3 from = {400.0f, 560.0f, 0.0f};
    // The rocket starts near the bottom edge, and a negative y velocity moves it toward smaller y.
    const Vector3 up = {0.0f, -600.0f, 0.0f};
    rocket->Emit(&from, &up, 1.0f, nullptr);
    for (int frame = 0; frame < 20; ++frame) {
        RunFrame();
    }
    const std::vector<uint32_t> picture = Picture();
    int lit = 0;
    int drawnChecked = 0;
    for (uint32_t pixel : picture) {
        lit += pixel != kBlack ? 1 : 0;
    }
    for (const Particle* p = particles_->liveParticles; p != nullptr; p = p->next) {
        // Drawn this frame (children born in it wait for the next), large enough and on screen.
        const int x = static_cast<int>(p->position.x);
        const int y = static_cast<int>(p->position.y);
        // A previousLife above life marks a particle updated, and so drawn, in this frame. The
        // radius and the 2-pixel margin select particles whose centre pixel lies well inside the
        // screen.
        if (p->previousLife > p->life && p->radius >= 3.0f && x > 2 && x < 798 && y > 2 && y < 598 &&
            p->direction.Length() > 0.9) {
            EXPECT_NE(picture[(size_t)y * 800 + (size_t)x], kBlack) << x << ", " << y;
            ++drawnChecked;
        }
    }
    EXPECT_GT(drawnChecked, 0);
    // More than 50 pixels must be lit in all.
    EXPECT_GT(lit, 50);
    EXPECT_EQ(picture[0], kBlack);  // far from the fountain
}

}  // namespace
}  // namespace particles_test
