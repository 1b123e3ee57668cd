// A seeded run of a scripted effect repeats draw for draw: two runs from the same seed match
// frame by frame in every particle and every queued sprite, and another seed does not.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "particle_fixture.h"
#include "particles/particle_records.h"

namespace particles_test {
namespace {

class SeededRunTest : public ParticleFixture {
protected:
    void SetUp() override
    {
        ParticleFixture::SetUp();
        // The solid material is made before the script runs. The fixture file is copied into the
        // working directory so that the script can be run by its bare name.
        engine_->materialManager->CreateSolidMaterial(8, 8, "dot.tga", 255, 255, 255, 255);
        std::filesystem::copy_file(std::string(QUORVEX_FIXTURES) + "/particles/fountain.dat", "fountain.dat");
        ASSERT_TRUE(engine_->RunScriptFile("fountain.dat"));
        rocket_ = particles_->FindDefinition("rocket");
        ASSERT_NE(rocket_, nullptr);
    }

    struct Frame {
        std::vector<float> particles;  // position, velocity, direction, radius and life of each
        std::vector<ScreenVertex> sprites;
    };

    std::vector<Frame> Run(uint32_t seedZ, uint32_t seedW, int frames)
    {
        // Clearing the definitions and running the script again before reseeding means that runs
        // with the same seed start from the same state, whatever an earlier run left behind.
        particles_->ClearDefinitions();  // nothing of an earlier run stays live
        EXPECT_TRUE(engine_->RunScriptFile("fountain.dat"));
        rocket_ = particles_->FindDefinition("rocket");
        Random::ResetSeed(seedZ, seedW);
        std::vector<Frame> run;
        for (int frame = 0; frame < frames; ++frame) {
            // A rocket every tenth frame gives nine rockets in 90 frames. Each starts at (400,
            // 560) and moves up the screen, since its y velocity is negative.
            if (frame % 10 == 0) {
                const Vector3 from = {400.0f, 560.0f, 0.0f};
                const Vector3 up = {0.0f, -600.0f, 0.0f};
                rocket_->Emit(&from, &up, 1.0f, nullptr);
            }
            // The queue count is reset before each update, so the captured vertices belong to this
            // frame only.
            scene_->screenTriangles->count = 0;
            particles_->Update(1.0f / 60.0f);
            Frame f;
            for (const Particle* p = particles_->liveParticles; p != nullptr; p = p->next) {
                // Each particle contributes exactly 12 floats, which the test divides back out to
                // count the live particles.
                const float values[] = {p->position.x,  p->position.y, p->position.z,  p->velocity.x,
                                        p->velocity.y,  p->velocity.z, p->direction.x, p->direction.y,
                                        p->direction.z, p->radius,     p->life,        p->previousLife};
                f.particles.insert(f.particles.end(), std::begin(values), std::end(values));
            }
            const ScreenVertex* v = scene_->screenTriangles->vertices;
            // Each queued triangle has three vertices.
            f.sprites.assign(v, v + scene_->screenTriangles->count * 3);
            run.push_back(std::move(f));
        }
        return run;
    }

    ParticleDef* rocket_ = nullptr;
};

TEST_F(SeededRunTest, TheSameSeedGivesTheSameFramesAndAnotherSeedOthers)
{
    const std::vector<Frame> first = Run(31, 41, 90);
    const std::vector<Frame> second = Run(31, 41, 90);
    const std::vector<Frame> other = Run(59, 26, 90);
    ASSERT_EQ(first.size(), second.size());
    size_t mostLive = 0;
    size_t framesDiffering = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(first[i].particles, second[i].particles);
        ASSERT_EQ(first[i].sprites.size(), second[i].sprites.size());
        // The sprites are compared as raw bytes, so any difference in any vertex field counts.
        EXPECT_EQ(std::memcmp(first[i].sprites.data(), second[i].sprites.data(),
                              first[i].sprites.size() * sizeof(ScreenVertex)),
                  0);
        mostLive = std::max(mostLive, first[i].particles.size() / 12);
        framesDiffering += first[i].particles != other[i].particles ? 1 : 0;
    }
    // The effect really ran: rockets, their trails and their bursts.
    EXPECT_GT(mostLive, 20u);
    // More than 80 of the 90 frames must differ under the other seed, so the effect depends on the
    // random draws throughout the run and not in just a few frames.
    EXPECT_GT(framesDiffering, 80u);
}

}  // namespace
}  // namespace particles_test
