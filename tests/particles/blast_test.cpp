// Blast shells: how they grow, weaken and end, and the push of their thin front.
#include <cmath>

#include "particle_fixture.h"

namespace particles_test {
namespace {

using BlastTest = ParticleFixture;

// Builds a blast at the origin with its strength and initialStrength equal. After a failed
// EXPECT_NE on a null blast, the writes below would go through null.
Blast* MakeBlast(ParticleManager* manager, float radius, float maxRadius, float growth, float strength)
{
    Blast* blast = manager->NewBlast();
    EXPECT_NE(blast, nullptr);
    blast->centre = {0.0f, 0.0f, 0.0f};
    blast->radius = radius;
    blast->maxRadius = maxRadius;
    blast->growthSpeed = growth;
    blast->strength = strength;
    blast->initialStrength = strength;
    return blast;
}

TEST_F(BlastTest, ABlastWeakensAsItGrowsAndEndsPastElevenTenthsOfItsReach)
{
    struct Case {
        float radiusAfter;  // reached from 0 in one update of 1 s
        bool live;
        float strengthFactor;
    };
    // With growth equal to radiusAfter and a 1 s update, the radius ends at radiusAfter. Strength
    // is initialStrength x (1 - radius / maxRadius), so 5 gives 0.5 and 10.5 gives -0.05. A radius
    // of 11, which is 1.1 x maxRadius, or more ends the blast.
    const Case cases[] = {
        {5.0f, true, 0.5f},      {10.0f, true, 0.0f},  {10.5f, true, -0.05f},
        {10.99f, true, -0.099f}, {11.0f, false, 0.0f}, {12.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radiusAfter);
        // Clear empties the manager so each case starts with no blasts.
        particles_->Clear();
        Blast* blast = MakeBlast(particles_, 0.0f, 10.0f, c.radiusAfter, 4.0f);
        particles_->Update(1.0f);
        EXPECT_EQ(particles_->liveBlastCount, c.live ? 1u : 0u);
        // liveBlasts points at this blast only while it lives.
        EXPECT_EQ(particles_->liveBlasts == blast, c.live);
        if (c.live) {
            EXPECT_NEAR(blast->strength, c.strengthFactor * 4.0f, 1e-4);
        }
    }
}

TEST_F(BlastTest, OnlyTheThinFrontOfABlastPushesAndItPushesOutward)
{
    ParticleDef* def = Define("dust", 10.0f);
    struct Case {
        Vector3 position;
        float expectedForce;  // along the outward direction
    };
    // Radius 10: the front is 0.1 deep; the force is (s / w) x strength^2.
    const Case cases[] = {
        {{9.95f, 0.0f, 0.0f}, 0.5f * 9.0f}, {{0.0f, -9.95f, 0.0f}, 0.5f * 9.0f}, {{10.05f, 0.0f, 0.0f}, 0.0f},
        {{9.85f, 0.0f, 0.0f}, 0.0f},        {{0.0f, 0.0f, 9.99f}, 0.1f * 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y << ", " << c.position.z);
        particles_->Clear();
        def = Define("dust", 10.0f);
        // Radius 10 of 100 gives the factor 1 - 0.1 = 0.9, so 3 / 0.9 yields strength 3 and
        // strength^2 = 9.
        MakeBlast(particles_, 10.0f, 100.0f, 0.0f, 3.0f)->initialStrength = 3.0f / 0.9f;  // strength 3 at r 10
        Particle* p = EmitAt(def, c.position.x, c.position.y, c.position.z);
        // A zero time step works out forces without growing the blast.
        particles_->Update(0.0f);
        Vector3 outward = c.position;
        outward.Normalize();
        // At 9.95, s is 10 - 9.95 = 0.05, so 0.05 / 0.1 x 9 = 4.5. At 9.85 the particle is 0.15
        // deep, behind the front, and at 10.05 it is outside the blast: both get 0.
        EXPECT_NEAR(p->force.Dot(outward), c.expectedForce, 2e-3);
        Vector3 across = p->force;
        across.Subtract(Vector3{outward.x * c.expectedForce, outward.y * c.expectedForce, outward.z * c.expectedForce});
        // Once the outward part is taken away, nothing should be left: the force is purely radial.
        EXPECT_NEAR(across.Length(), 0.0, 2e-3);
    }
}

TEST_F(BlastTest, ANegativeStrengthStillPushesOutward)
{
    ParticleDef* def = Define("dust", 10.0f);
    // Radius 10 of 20 gives the factor 0.5, so initialStrength -4 yields strength -2.
    MakeBlast(particles_, 10.0f, 20.0f, 0.0f, -4.0f);  // strength -2 at radius 10
    Particle* p = EmitAt(def, 9.95f, 0.0f, 0.0f);
    particles_->Update(0.0f);
    EXPECT_NEAR(particles_->liveBlasts->strength, -2.0f, 1e-6);
    // Squaring makes (-2)^2 = 4, so 0.5 x 4 = 2 still points along +x.
    EXPECT_NEAR(p->force.x, 0.5f * 4.0f, 2e-3);
}

}  // namespace
}  // namespace particles_test
