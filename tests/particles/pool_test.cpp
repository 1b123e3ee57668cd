// The particle and blast pools: growth in blocks, last-in first-out reuse, the live list's
// order, freeing by region, and what clearing leaves.
#include <algorithm>
#include <vector>

#include "particle_fixture.h"
#include "particles/particle_functions.h"
#include "particles/particle_vocabulary.h"
#include "scene/models/instance_class.h"

namespace particles_test {
namespace {

using PoolTest = ParticleFixture;

// Walks the live list from its head along the next links and, at each step, checks that the
// record's previous link names the record collected just before it (null for the head). Every test
// that calls it therefore also checks that the list is linked the same way in both directions.
std::vector<Particle*> LiveList(const ParticleManager* manager)
{
    std::vector<Particle*> live;
    for (Particle* p = manager->liveParticles; p != nullptr; p = p->next) {
        EXPECT_EQ(p->previous, live.empty() ? nullptr : live.back());
        live.push_back(p);
    }
    return live;
}

TEST_F(PoolTest, ParticlesComeInBlocksOf128AndThePoolOnlyGrows)
{
    ParticleDef* def = Define("spark");
    // An emit with a null definition returns null and allocates nothing, so the capacity stays
    // zero until the first real emit.
    EXPECT_EQ(particles_->Emit(nullptr, nullptr, nullptr, 1.0f, nullptr), nullptr);
    EXPECT_EQ(particles_->particleCapacity, 0u);

    std::vector<Particle*> emitted;
    emitted.push_back(EmitAt(def, 0, 0, 0));
    // The first emit grows the pool by a whole block of 128 records, though only one of them is in
    // use.
    EXPECT_EQ(particles_->particleCapacity, 128u);
    EXPECT_EQ(particles_->liveParticleCount, 1u);
    for (int i = 1; i < 128; ++i) {
        emitted.push_back(EmitAt(def, 0, 0, 0));
    }
    EXPECT_EQ(particles_->particleCapacity, 128u);
    // The 129th emit finds no free record among the first 128 and adds a second block: 128 + 128 =
    // 256.
    emitted.push_back(EmitAt(def, 0, 0, 0));
    EXPECT_EQ(particles_->particleCapacity, 256u);
    EXPECT_EQ(particles_->liveParticleCount, 129u);

    // Freeing hands records back to the pool without shrinking it, so the capacity stays 256 after
    // the live count reaches zero.
    for (Particle* p : emitted) {
        particles_->FreeParticle(p);
    }
    EXPECT_EQ(particles_->liveParticleCount, 0u);
    EXPECT_EQ(particles_->particleCapacity, 256u);
    // Freeing null is accepted and changes no count.
    particles_->FreeParticle(nullptr);
    EXPECT_EQ(particles_->liveParticleCount, 0u);

    // ReserveParticles adds exactly the number asked for, not a block: 256 + 10 = 266. A negative
    // count adds nothing.
    particles_->ReserveParticles(10);
    EXPECT_EQ(particles_->particleCapacity, 266u);
    particles_->ReserveParticles(-5);
    EXPECT_EQ(particles_->particleCapacity, 266u);
}

TEST_F(PoolTest, FreedRecordsAreHandedOutAgainLastInFirstOut)
{
    ParticleDef* def = Define("spark");
    Particle* a = EmitAt(def, 0, 0, 0);
    Particle* b = EmitAt(def, 0, 0, 0);
    Particle* c = EmitAt(def, 0, 0, 0);
    // Each emit puts its record at the head of the live list, so three emits read back c, b, a.
    EXPECT_EQ(LiveList(particles_), (std::vector<Particle*>{c, b, a}));  // newest first

    particles_->FreeParticle(b);  // from the middle
    EXPECT_EQ(LiveList(particles_), (std::vector<Particle*>{c, a}));
    particles_->FreeParticle(c);  // the head
    EXPECT_EQ(LiveList(particles_), (std::vector<Particle*>{a}));
    // Freed records come back last in, first out. c was freed last, so it is handed out first,
    // then b. Each reused record goes to the head again, which gives b, c, a.
    EXPECT_EQ(EmitAt(def, 0, 0, 0), c);
    EXPECT_EQ(EmitAt(def, 0, 0, 0), b);
    EXPECT_EQ(LiveList(particles_), (std::vector<Particle*>{b, c, a}));
    // Unlinking the tail must leave the remaining previous links right, which LiveList checks.
    particles_->FreeParticle(a);  // the tail
    EXPECT_EQ(LiveList(particles_), (std::vector<Particle*>{b, c}));
}

TEST_F(PoolTest, BlastsComeInBlocksOf32)
{
    std::vector<Blast*> blasts;
    for (int i = 0; i < 33; ++i) {
        blasts.push_back(particles_->NewBlast());
        ASSERT_NE(blasts.back(), nullptr);
        // The first NewBlast makes a block of 32 records, and the 33rd adds another 32, giving 64.
        EXPECT_EQ(particles_->blastCapacity, i < 32 ? 32u : 64u);
    }
    EXPECT_EQ(particles_->liveBlastCount, 33u);
    Blast* freed = blasts[5];
    particles_->FreeBlast(freed);
    EXPECT_EQ(particles_->liveBlastCount, 32u);
    // A blast freed from the middle of the pool is the next one handed out.
    EXPECT_EQ(particles_->NewBlast(), freed);
    // ReserveBlasts adds exactly the count asked for: 64 + 3 = 67.
    particles_->ReserveBlasts(3);
    EXPECT_EQ(particles_->blastCapacity, 67u);
}

TEST_F(PoolTest, FreeParticlesOutsideFreesOnlyWhatIsOutsideOnAllThreeAxes)
{
    ParticleDef* def = Define("spark");
    struct Case {
        float x, y, z;
        bool kept;
    };
    // A particle is freed only when it lies outside the unit box on all three axes; one coordinate
    // inside [0, 1] keeps it. (0.5, 5, 5) stays because x is inside, and (-1, 5, 2) goes because
    // every coordinate is outside. The bounds themselves count as inside, so (1, 1, 1) and (0, 0,
    // 0) stay.
    const Case cases[] = {
        {5, 5, 5, false},    {0.5f, 5, 5, true}, {5, 0.5f, 5, true}, {5, 5, 0.5f, true},
        {-1, -1, -1, false}, {1, 1, 1, true},    {-1, 5, 2, false},  {0, 0, 0, true},
    };
    std::vector<Particle*> emitted;
    for (const Case& c : cases) {
        emitted.push_back(EmitAt(def, c.x, c.y, c.z));
    }
    particles_->FreeParticlesOutside(0, 0, 0, 1, 1, 1);
    const std::vector<Particle*> live = LiveList(particles_);
    uint32_t kept = 0;
    for (size_t i = 0; i < emitted.size(); ++i) {
        const bool isLive = std::find(live.begin(), live.end(), emitted[i]) != live.end();
        EXPECT_EQ(isLive, cases[i].kept) << cases[i].x << ", " << cases[i].y << ", " << cases[i].z;
        // Counting the expected survivors lets the live count confirm that nothing beyond the
        // listed particles was freed.
        kept += cases[i].kept ? 1 : 0;
    }
    EXPECT_EQ(particles_->liveParticleCount, kept);
}

TEST_F(PoolTest, MoveParticlesShiftsEveryLiveParticle)
{
    ParticleDef* def = Define("spark");
    Particle* a = EmitAt(def, 1, 2, 3);
    Particle* b = EmitAt(def, -1, 0, 0);
    // The offset is added to each position: (1, 2, 3) becomes (11, 22, 33) and (-1, 0, 0) becomes
    // (9, 20, 30).
    particles_->MoveParticles(10, 20, 30);
    EXPECT_FLOAT_EQ(a->position.x, 11);
    EXPECT_FLOAT_EQ(a->position.y, 22);
    EXPECT_FLOAT_EQ(a->position.z, 33);
    EXPECT_FLOAT_EQ(b->position.x, 9);
    EXPECT_FLOAT_EQ(b->position.z, 30);
}

TEST_F(PoolTest, ClearGivesEverythingBackAndClearDefinitionsTakesTheParticlesAlong)
{
    ParticleDef* def = Define("spark");
    ParticleDef* other = Define("smoke");
    EmitAt(def, 0, 0, 0);
    EmitAt(other, 0, 0, 0);
    particles_->NewBlast();
    // Both cursors point into the definition that ClearDefinitions is about to free.
    particles_->currentDefinition = other;
    particles_->currentSpawn = &other->spawns[0];

    // The particles' definitions are freed, so the particles must go with them, and the
    // script cursors may not keep pointing at them.
    particles_->ClearDefinitions();
    EXPECT_EQ(particles_->childCount, 0);
    EXPECT_EQ(particles_->liveParticles, nullptr);
    EXPECT_EQ(particles_->liveParticleCount, 0u);
    EXPECT_EQ(particles_->currentDefinition, nullptr);
    EXPECT_EQ(particles_->currentSpawn, nullptr);
    EXPECT_EQ(particles_->particleCapacity, 128u);  // the pool stays
    particles_->Update(0.1f);                       // nothing left to run

    def = Define("spark");
    EmitAt(def, 0, 0, 0);
    // Clear goes further than ClearDefinitions and also releases both pools, so every capacity
    // drops to zero. The emit afterwards shows that the pool grows again from nothing.
    particles_->Clear();
    EXPECT_EQ(particles_->childCount, 0);
    EXPECT_EQ(particles_->particleCapacity, 0u);
    EXPECT_EQ(particles_->liveParticleCount, 0u);
    EXPECT_EQ(particles_->blastCapacity, 0u);
    EXPECT_EQ(particles_->liveBlastCount, 0u);
    EXPECT_EQ(particles_->liveBlasts, nullptr);
    EXPECT_NE(EmitAt(Define("again"), 0, 0, 0), nullptr);
}

TEST_F(PoolTest, DefinitionsAreFoundByNameInAnyCaseNewestFirst)
{
    ParticleDef* older = Define("Spark");
    ParticleDef* newer = Define("SPARK");
    Define("smoke");
    // Lookup ignores case and returns the newest match, so "spark" finds "SPARK" ahead of "Spark".
    // An unknown name or a null name gives null.
    EXPECT_EQ(particles_->FindDefinition("spark"), newer);
    EXPECT_EQ(particles_->FindDefinition("Smoke"), particles_->FindDefinition("smoke"));
    EXPECT_EQ(particles_->FindDefinition("fire"), nullptr);
    EXPECT_EQ(particles_->FindDefinition(nullptr), nullptr);
    particles_->Kill(newer);
    // Once the newer definition is killed, the older one with the same name is found again.
    EXPECT_EQ(particles_->FindDefinition("spark"), older);
}

TEST_F(PoolTest, ADefinitionThatSpawnsItselfStopsAtTheParticleLimitWithOneWarning)
{
    ParticleDef* def = Define("cascade", 100.0f);
    def->spawnCount = 1;
    // The definition's one spawn emits the definition itself. With a life of 100 seconds nothing
    // dies during the eight frames, so the count keeps growing until it meets kParticleLimit.
    def->spawns[0] = {kSpawnTriggerNormal, def, "cascade", 1.0f, 8, 0, spawn_rand_sphere};
    EmitAt(def, 0, 0, 0);
    for (int frame = 0; frame < 8; ++frame) {
        particles_->Update(0.01f);
    }
    EXPECT_EQ(particles_->liveParticleCount, kParticleLimit);
    // The pool grows to exactly the limit and no further.
    EXPECT_EQ(particles_->particleCapacity, kParticleLimit);
    EXPECT_EQ(particles_->Emit(def, nullptr, nullptr, 1.0f, nullptr), nullptr);
    // The warning appears only once, although many emits are refused after the limit is reached.
    EXPECT_EQ(LogCount("Particle limit of 65536 reached, no further particles"), 1);
}

TEST_F(PoolTest, TargetsFollowTheirInstanceAndAreClearedWhenItGoes)
{
    ParticleDef* def = Define("homing", 100.0f);
    // force_targ pushes toward the target at a strength of Thrust. move_none leaves the force
    // field alone, so the test can read it back after a frame.
    def->force = force_targ;
    def->move = move_none;
    def->Thrust = 2.0f;
    const Vector3 at = {0, 0, 0};
    InstanceClass* going = scene_->NewInstance(nullptr);
    InstanceClass* staying = scene_->NewInstance(nullptr);
    ASSERT_NE(going, nullptr);
    ASSERT_NE(staying, nullptr);
    Particle* a = particles_->Emit(def, &at, &at, 1.0f, going);
    Particle* b = particles_->Emit(def, &at, &at, 1.0f, staying);
    // a and c share the instance that will be deleted, while b has its own, so the deletion should
    // clear only a's and c's targets.
    Particle* c = particles_->Emit(def, &at, &at, 1.0f, going);

    // The thrust points at where the instance stands now, not where it stood at the emit.
    going->SetPosition(0.0f, 0.0f, 5.0f);
    a->force = {0, 0, 0};  // move_none leaves the force; read one frame's push
    particles_->Update(0.01f);
    // The target moved to (0, 0, 5) from a particle at the origin gives a push of (0, 0, 2). The
    // push has Thrust's size, not the distance of 5.
    EXPECT_NEAR(a->force.z, 2.0f, 1e-5);
    EXPECT_NEAR(a->force.x, 0.0f, 1e-5);
    going->SetPosition(-5.0f, 0.0f, 0.0f);
    a->force = {0, 0, 0};
    particles_->Update(0.01f);
    EXPECT_NEAR(a->force.x, -2.0f, 1e-5);
    EXPECT_NEAR(a->force.z, 0.0f, 1e-5);

    // Deleting the instance through the scene lets its particles go on without a target.
    scene_->DeleteInstance(going);
    EXPECT_EQ(a->target, nullptr);
    EXPECT_EQ(b->target, staying);
    EXPECT_EQ(c->target, nullptr);
    a->force = {0, 0, 0};
    particles_->Update(0.01f);
    // With no target, force_targ adds no push.
    EXPECT_NEAR(a->force.x, 0.0f, 1e-5);
}

TEST_F(PoolTest, TheEngineMakesPublishesAndForgetsTheManager)
{
    EXPECT_EQ(particles_->typeId, kTypeIdParticleManager);
    EXPECT_STREQ(particles_->GetName(), "Particle Manager");
    // The manager's parent is the engine, and its scale starts at 1.
    EXPECT_EQ(particles_->parent, engine_);
    EXPECT_FLOAT_EQ(particles_->scale, 1.0f);
    ParticleDef* def = Define("spark");
    EXPECT_EQ(def->typeId, kTypeIdParticleDef);
    EXPECT_EQ(def->parent, particles_);
    // A new definition is parented to the manager and runs DefaultParticleUpdate unless something
    // replaces it.
    EXPECT_EQ(def->run, &DefaultParticleUpdate);
    EmitAt(def, 0, 0, 0);
    // A particle is left live on purpose, and destroying the engine must still clear the global
    // manager pointer.
    DestroyEngine();
    EXPECT_EQ(g_particleManager, nullptr);
}

}  // namespace
}  // namespace particles_test
