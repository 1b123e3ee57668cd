// The behaviour families (force, move, spawn), their lookups, and Emit's fixed order of random
// draws, replayed from the same seed.
#include <cmath>
#include <set>

#include "particle_fixture.h"
#include "particles/particle_functions.h"
#include "particles/particle_records.h"
#include "particles/particle_vocabulary.h"
#include "scene/models/instance_class.h"

namespace particles_test {
namespace {

using FunctionsTest = ParticleFixture;

// Tests the particle behaviour functions and the random draws they make. The lookups by number are
// checked for every id. Emit, the force functions, move_basic and the spawn functions are each run
// after seeding Random with kSeedZ and kSeedW, and the same draws are replayed from that seed to
// predict their results exactly. SpawnTest emits one parent of amount 4 at (10, 0, 0) moving at
// (0, 2, 0), so that the children's amounts, positions and velocities can be checked and counted
// through Children.
constexpr uint32_t kSeedZ = 777;
constexpr uint32_t kSeedW = 4242;

// Takes one direction draw from Random; used to replay the draws that the code under test makes.
Vector3 RandomDirection()
{
    Vector3 v;
    Random::Direction(&v);
    return v;
}

void ExpectNear(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// Children are collected in live-list order, which puts the newest first.
std::vector<Particle*> Children(ParticleManager* manager, const ParticleDef* def)
{
    std::vector<Particle*> children;
    for (Particle* p = manager->liveParticles; p != nullptr; p = p->next) {
        if (p->definition == def) {
            children.push_back(p);
        }
    }
    return children;
}

TEST_F(FunctionsTest, LookupsChooseTheirDefaultsForEveryOtherId)
{
    struct Case {
        uint16_t id;
        ParticleFunction force;
        ParticleFunction move;
        SpawnFunction spawn;
    };
    // The ids are shared across the three lookups. Each lookup maps its own family's ids and sends
    // every other id, 0 and 0xFFFF included, to force_basic, move_basic or spawn_none.
    const Case cases[] = {
        {kForceNone, force_none, move_basic, spawn_none},
        {kForceBasic, force_basic, move_basic, spawn_none},
        {kForceTarg, force_targ, move_basic, spawn_none},
        {kForceDir, force_dir, move_basic, spawn_none},
        {kMoveNone, force_basic, move_none, spawn_none},
        {kMoveBasic, force_basic, move_basic, spawn_none},
        {kSpawnNone, force_basic, move_basic, spawn_none},
        {kSpawnDir, force_basic, move_basic, spawn_dir},
        {kSpawnOpDir, force_basic, move_basic, spawn_op_dir},
        {kSpawnRandSphere, force_basic, move_basic, spawn_rand_sphere},
        {kSpawnRandHemiDir, force_basic, move_basic, spawn_rand_hemi_dir},
        {kSpawnRandHemiOpDir, force_basic, move_basic, spawn_rand_hemi_op_dir},
        {0xFFFF, force_basic, move_basic, spawn_none},
        {0, force_basic, move_basic, spawn_none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ForceFunctionByNumber(c.id), c.force);
        EXPECT_EQ(MoveFunctionByNumber(c.id), c.move);
        EXPECT_EQ(SpawnFunctionByNumber(c.id), c.spawn);
    }
}

TEST_F(FunctionsTest, EmitDrawsLifeThenPositionChaosThenVelocityChaos)
{
    ParticleDef* def = Define("chaos", 2.0f);
    def->LifeVariance = 0.5f;
    def->InitRad = 1.5f;
    def->InitPosChaos = {1.0f, 2.0f, 3.0f};
    def->InitVelChaos = {10.0f, 20.0f, 30.0f};
    struct Case {
        uint8_t dirUse;
        uint8_t amountUse;
    };
    const Case cases[] = {{kDirVel, kAmountNone}, {kDirNone, kAmountAge}, {kDirVel, kAmountVel}, {255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.dirUse) << " " << int(c.amountUse));
        def->DirUse = c.dirUse;
        def->AmountUse = c.amountUse;
        // Replays the draws Emit will take: Signed for the life, then a direction for position
        // chaos and one for velocity chaos.
        Random::ResetSeed(kSeedZ, kSeedW);
        const double signedDraw = Random::Signed(0);
        const Vector3 posChaos = RandomDirection();
        const Vector3 velChaos = RandomDirection();

        // Reseeding makes Emit take those same three draws.
        Random::ResetSeed(kSeedZ, kSeedW);
        const Vector3 position = {5.0f, 6.0f, 7.0f};
        const Vector3 direction = {0.0f, 3.0f, 4.0f};
        InstanceClass instance(nullptr);
        InstanceClass* target = &instance;
        Particle* p = particles_->Emit(def, &position, &direction, 2.0f, target);
        ASSERT_NE(p, nullptr);
        // Life 2 plus the signed draw times a LifeVariance of 0.5.
        const float life = static_cast<float>(2.0 + signedDraw * 0.5);
        EXPECT_FLOAT_EQ(p->previousLife, life);
        // kAmountAge multiplies the remaining life by the amount of 2, while previousLife keeps
        // the drawn life.
        EXPECT_FLOAT_EQ(p->life, c.amountUse == kAmountAge ? life * 2.0f : life);
        EXPECT_FLOAT_EQ(p->radius, 1.5f);
        EXPECT_FLOAT_EQ(p->amount, 2.0f);
        EXPECT_EQ(p->target, target);
        // The direction (0, 3, 4) is stored normalised.
        ExpectNear(p->direction, 0.0f, 0.6f, 0.8f);
        ExpectNear(p->position, 5.0f + posChaos.x, 6.0f + posChaos.y * 2.0f, 7.0f + posChaos.z * 3.0f);
        // Under kDirVel the unnormalised direction is added to the velocity, doubled by the amount
        // of 2 only under kAmountVel. For kDirVel with kAmountVel, y = 3 × 2 + chaos.y × 20 ×
        // 0.016.
        const float base = c.dirUse == kDirVel ? (c.amountUse == kAmountVel ? 2.0f : 1.0f) : 0.0f;
        ExpectNear(p->velocity, velChaos.x * 10.0f * 0.016f, 3.0f * base + velChaos.y * 20.0f * 0.016f,
                   4.0f * base + velChaos.z * 30.0f * 0.016f);
        particles_->FreeParticle(p);
    }
}

TEST_F(FunctionsTest, ForceFunctionsAddChaosDragConstantAndThrust)
{
    ParticleDef* def = Define("pushed");
    def->ForceChaos = {1.0f, 2.0f, 4.0f};
    def->Drag = 0.5f;
    def->ForceConst = {0.0f, -10.0f, 0.0f};
    def->Thrust = 3.0f;
    InstanceClass target(nullptr);
    target.SetPosition(0.0f, 0.0f, 10.0f);
    struct Case {
        ParticleFunction force;
        Vector3 extra;  // beyond force_basic
        bool drawsChaos;
    };
    const Case cases[] = {
        {force_none, {0, 0, 0}, false},
        {force_basic, {0, 0, 0}, true},
        {force_targ, {0, 0, 3.0f}, true},  // unit(target - position) x thrust
        {force_dir, {3.0f, 0, 0}, true},   // direction x thrust
    };
    for (const Case& c : cases) {
        // Replays the single chaos draw before reseeding for the call.
        Random::ResetSeed(kSeedZ, kSeedW);
        const Vector3 chaos = RandomDirection();
        Random::ResetSeed(kSeedZ, kSeedW);
        Particle p = {};
        p.definition = def;
        p.velocity = {2.0f, 4.0f, 0.0f};
        p.direction = {1.0f, 0.0f, 0.0f};
        p.force = {1.0f, 1.0f, 1.0f};  // a blast's push, kept
        p.target = &target;
        c.force(&p, 0.1f);
        if (!c.drawsChaos) {
            ExpectNear(p.force, 1.0f, 1.0f, 1.0f);
            // Drawing again gives the seed's first direction, which shows force_none took no draw.
            EXPECT_EQ(RandomDirection().x, chaos.x);  // no draw was taken
            continue;
        }
        // force_basic adds chaos × ForceChaos, subtracts velocity × Drag and adds ForceConst to
        // the existing force, with no dt: y = 1 + 2 chaos.y - 4 × 0.5 - 10. force_targ and
        // force_dir then add a thrust of 3 along their own direction.
        ExpectNear(p.force, 1.0f + chaos.x - 1.0f + c.extra.x, 1.0f + chaos.y * 2.0f - 2.0f - 10.0f + c.extra.y,
                   1.0f + chaos.z * 4.0f + c.extra.z);
    }
    // Without a target force_targ is force_basic.
    Random::ResetSeed(kSeedZ, kSeedW);
    Particle p = {};
    p.definition = def;
    force_targ(&p, 0.1f);
    Random::ResetSeed(kSeedZ, kSeedW);
    const Vector3 chaos = RandomDirection();
    // A fresh particle at the origin has zero velocity, so drag adds nothing.
    ExpectNear(p.force, chaos.x, chaos.y * 2.0f - 10.0f, chaos.z * 4.0f);
}

TEST_F(FunctionsTest, MoveBasicAddsTheForceWithoutDtAndMovesByTheVelocity)
{
    Particle p = {};
    p.position = {1.0f, 1.0f, 1.0f};
    p.velocity = {2.0f, 0.0f, 0.0f};
    p.force = {0.0f, 4.0f, 0.0f};
    // move_none leaves the position where it was.
    move_none(&p, 0.5f);
    ExpectNear(p.position, 1.0f, 1.0f, 1.0f);
    move_basic(&p, 0.5f);
    // The force (0, 4, 0) is added whole to the velocity, not multiplied by dt 0.5.
    ExpectNear(p.velocity, 2.0f, 4.0f, 0.0f);
    // The position then moves by velocity × dt: (1, 1, 1) + (2, 4, 0) × 0.5 = (2, 3, 1).
    ExpectNear(p.position, 2.0f, 3.0f, 1.0f);
}

class SpawnTest : public FunctionsTest {
protected:
    void SetUp() override
    {
        FunctionsTest::SetUp();
        parentDef_ = Define("parent");
        // An AmountCoeff of 0.5 turns the parent's amount of 4 into children of amount 2, and a
        // DirCoeff of 2 gives their velocities length 2.
        parentDef_->AmountCoeff = 0.5f;
        parentDef_->DirCoeff = 2.0f;
        childDef_ = Define("child");
        // kDirVel makes each child's velocity take the direction it is emitted with.
        childDef_->DirUse = kDirVel;
        const Vector3 position = {10.0f, 0.0f, 0.0f};
        const Vector3 direction = {0.0f, 0.0f, 1.0f};
        parent_ = particles_->Emit(parentDef_, &position, &direction, 4.0f, nullptr);
        // Children are placed behind the parent along this velocity.
        parent_->velocity = {0.0f, 2.0f, 0.0f};
    }

    void FreeChildren()
    {
        for (Particle* child : Children(particles_, childDef_)) {
            particles_->FreeParticle(child);
        }
    }

    ParticleDef* parentDef_ = nullptr;
    ParticleDef* childDef_ = nullptr;
    Particle* parent_ = nullptr;
};

TEST_F(SpawnTest, EverySpawnFunctionEmitsItsNumberOfChildrenWithTheParentsAmount)
{
    const SpawnFunction functions[] = {spawn_dir, spawn_op_dir, spawn_rand_sphere, spawn_rand_hemi_dir,
                                       spawn_rand_hemi_op_dir};
    for (SpawnFunction spawn : functions) {
        FreeChildren();
        ASSERT_EQ(particles_->liveParticleCount, 1u);
        // A chance of 1 and a variance of 0 give exactly 3 children.
        spawn(parent_, 0.1f, childDef_, 1.0f, 3, 0);
        const std::vector<Particle*> children = Children(particles_, childDef_);
        ASSERT_EQ(children.size(), 3u);
        std::set<float> heights;
        for (Particle* child : children) {
            EXPECT_FLOAT_EQ(child->amount, 2.0f);
            EXPECT_EQ(child->target, nullptr);
            // Behind the parent along its velocity by a fraction of it.
            EXPECT_FLOAT_EQ(child->position.x, 10.0f);
            EXPECT_LE(child->position.y, 0.0f);
            EXPECT_GE(child->position.y, -2.0f);
            heights.insert(child->position.y);
            EXPECT_NEAR(child->direction.Length(), 1.0, 1e-5);
            EXPECT_NEAR(child->velocity.Length(), 2.0, 1e-5);  // DirCoeff 2, before normalising
            if (spawn == spawn_dir) {
                ExpectNear(child->direction, 0, 0, 1);
            } else if (spawn == spawn_op_dir) {
                ExpectNear(child->direction, 0, 0, -1);
                ExpectNear(child->velocity, 0, 0, -2);
            } else if (spawn == spawn_rand_hemi_dir) {
                EXPECT_GE(child->direction.z, 0.0f);
            } else if (spawn == spawn_rand_hemi_op_dir) {
                EXPECT_LE(child->direction.z, 0.0f);
            }
        }
        // The random spawns start all children from one point; the others each from its own.
        const bool onePoint = spawn != spawn_dir && spawn != spawn_op_dir;
        EXPECT_EQ(heights.size(), onePoint ? 1u : 3u);
    }
    // spawn_none emits nothing, so the 3 children from the last loop remain.
    spawn_none(parent_, 0.1f, childDef_, 1.0f, 3, 0);
    EXPECT_EQ(Children(particles_, childDef_).size(), 3u);
}

TEST_F(SpawnTest, ChanceAndVarianceDecideHowManyChildrenComeAndNoDefinitionGivesNone)
{
    struct Case {
        float chance;
        int32_t number;
        int32_t variance;
        ParticleDef* def;
        uint32_t least;
        uint32_t most;
        std::set<uint32_t> mustSee;
    };
    // Number 1 with variance 2 gives 0 to 3 children, and a chance of 0.5 gives 0 or 1. A zero or
    // negative number, or a null definition, gives none.
    const Case cases[] = {
        {1.0f, 3, 0, childDef_, 3, 3, {3}},       {0.0f, 3, 0, childDef_, 0, 0, {0}},
        {1.0f, 1, 2, childDef_, 0, 3, {0, 1, 2}}, {0.5f, 1, 0, childDef_, 0, 1, {0, 1}},
        {1.0f, 0, 0, childDef_, 0, 0, {0}},       {1.0f, -4, 0, childDef_, 0, 0, {0}},
        {1.0f, 3, 0, nullptr, 0, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chance << " " << c.number << " " << c.variance);
        std::set<uint32_t> seen;
        // 200 calls make each listed count all but certain to appear.
        for (int call = 0; call < 200; ++call) {
            FreeChildren();
            spawn_rand_sphere(parent_, 0.1f, c.def, c.chance, c.number, c.variance);
            // Subtracting one leaves the parent out of the count.
            const uint32_t emitted = particles_->liveParticleCount - 1;
            EXPECT_GE(emitted, c.least);
            EXPECT_LE(emitted, c.most);
            seen.insert(emitted);
        }
        for (uint32_t count : c.mustSee) {
            EXPECT_TRUE(seen.count(count)) << count;
        }
    }
}

TEST_F(SpawnTest, SpawnsDrawChanceThenVarianceThenPerChild)
{
    // spawn_dir: Chance, Signed, then per child Unit and Emit's three draws.
    Random::ResetSeed(kSeedZ, kSeedW);
    Random::Chance(0.0f);
    Random::Signed(0);
    // The first child's placement fraction. The position-chaos draw that follows is taken only to
    // keep the sequence in step.
    const double firstFraction = Random::Unit(0);
    Random::Signed(0);
    const Vector3 firstPositionChaos = RandomDirection();
    (void)firstPositionChaos;
    RandomDirection();
    // The second child's fraction comes after the first child's three Emit draws.
    const double secondFraction = Random::Unit(0);

    Random::ResetSeed(kSeedZ, kSeedW);
    spawn_dir(parent_, 0.1f, childDef_, 1.0f, 2, 0);
    const std::vector<Particle*> children = Children(particles_, childDef_);
    ASSERT_EQ(children.size(), 2u);
    // Position y is the parent's 0 minus its velocity of 2 times the fraction. The first child
    // emitted sits at index 1 because the live list puts the newest first.
    EXPECT_FLOAT_EQ(children[1]->position.y, (float)(-2.0 * firstFraction));  // the older child
    EXPECT_FLOAT_EQ(children[0]->position.y, (float)(-2.0 * secondFraction));
}

TEST_F(SpawnTest, EveryDrawOfTheTableIsMadeWhenNoChildCanBeEmitted)
{
    struct Case {
        SpawnFunction spawn;
        bool perChildPosition;  // a Unit per child; else one Unit and a Direction per child
    };
    const Case cases[] = {{spawn_dir, true},
                          {spawn_op_dir, true},
                          {spawn_rand_sphere, false},
                          {spawn_rand_hemi_dir, false},
                          {spawn_rand_hemi_op_dir, false}};
    const int32_t children = 3;
    // The draw after the spawn's own: Chance, Signed, then the table's draws for each child.
    auto drawAfterTheTable = [&](const Case& c) {
        Random::ResetSeed(kSeedZ, kSeedW);
        Random::Chance(0.0f);
        Random::Signed(0);
        if (!c.perChildPosition) {
            // The random spawns draw one Unit for their shared start point before the per-child
            // directions.
            Random::Unit(0);
        }
        for (int32_t i = 0; i < children; ++i) {
            if (c.perChildPosition) {
                Random::Unit(0);
            } else {
                RandomDirection();
            }
        }
        return Random::Unit(0);
    };
    // An entry whose "Define" named no definition.
    for (const Case& c : cases) {
        Random::ResetSeed(kSeedZ, kSeedW);
        // With no definition no child is emitted, yet every draw is still taken, so the next Unit
        // matches the one after the replayed sequence.
        c.spawn(parent_, 0.1f, nullptr, 1.0f, children, 0);
        const double next = Random::Unit(0);
        EXPECT_EQ(next, drawAfterTheTable(c));
        EXPECT_EQ(particles_->liveParticleCount, 1u);
    }
    // Pools at their limit: every Emit fails before its own draws.
    const Vector3 origin = {0.0f, 0.0f, 0.0f};
    // Emits until the pool refuses, leaving no room for children.
    while (particles_->Emit(childDef_, &origin, &origin, 1.0f, nullptr) != nullptr) {
    }
    const uint32_t full = particles_->liveParticleCount;
    for (const Case& c : cases) {
        Random::ResetSeed(kSeedZ, kSeedW);
        // Each Emit fails before its own draws, so only the spawn's own draws are consumed and the
        // count stays at full.
        c.spawn(parent_, 0.1f, childDef_, 1.0f, children, 0);
        const double next = Random::Unit(0);
        EXPECT_EQ(next, drawAfterTheTable(c));
        EXPECT_EQ(particles_->liveParticleCount, full);
    }
}

}  // namespace
}  // namespace particles_test
