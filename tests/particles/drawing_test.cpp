// What the default run function draws: 2D particles as rotated sprites on the mapped screen,
// 3D ones as billboards, with the radius and colour of their point in life; the direction
// sources; the spawns it fires; and the manager's debug panel.
#include <cmath>
#include <limits>

#include "particle_fixture.h"
#include "particles/particle_functions.h"
#include "particles/particle_records.h"
#include "particles/particle_vocabulary.h"
#include "scene/camera.h"
#include "scene/camera_manager.h"
#include "scene/models/instance_class.h"
#include "scene/view_scale.h"

namespace particles_test {
namespace {

// Checks what the particle manager's Update queues for drawing, by reading its screen and world
// triangle batches back. DrawingTest sets up a 2D definition "glow" with life 2, a radius growing
// from 1 to 3 and a colour running between two values. Step empties both batches and runs one
// Update, and LastSprite reads the newest screen quad's centre, width, depth, colour and material.
// The tests trace radius and colour through a life, the screen mapping and culling of 2D sprites,
// 3D billboards, colour byte conversion, direction sources, spawn triggers and the selected
// manager's debug panel.
class DrawingTest : public ParticleFixture {
protected:
    void SetUp() override
    {
        ParticleFixture::SetUp();
        // With view scale 1, the widths checked below come only from radius, amount and the screen
        // mapping's scale.
        engine_->viewScaleX = 1.0f;
        engine_->viewScaleY = 1.0f;
        dot_ = engine_->materialManager->CreateSolidMaterial(8, 8, "dot.tga", 255, 255, 255, 255);
        ASSERT_NE(dot_, nullptr);
        def_ = Define("glow", 2.0f);
        def_->material = dot_;
        def_->Is2D = 1;
        def_->depth = 0.5f;
        def_->SetInitRad(1.0f);
        def_->SetDestRad(3.0f);
        def_->SetInitColour({0.0f, 1.0f, 0.2f, 1.0f});
        def_->SetDestColour({1.0f, 0.0f, 0.2f, 0.0f});
    }

    // One update, with the batches emptied before it.
    void Step(float dt)
    {
        // Emptying the counts first means QueuedSprites and LastSprite see only this update's
        // triangles.
        scene_->screenTriangles->count = 0;
        scene_->worldTriangles->count = 0;
        particles_->Update(dt);
    }

    // The last queued sprite's centre, width (along a unit x direction) and colour.
    struct Sprite {
        float cx, cy, width, depth;
        uint32_t colour;
        MaterialClass* material;
    };
    Sprite LastSprite() const
    {
        // A sprite is two triangles of three vertices each, so the last sprite starts at triangle
        // count - 2.
        const uint32_t index = scene_->screenTriangles->count - 2;
        const ScreenVertex* v = &scene_->screenTriangles->vertices[index * 3];
        // The quad's corners are v[0], v[1], v[2] and v[4].
        const float minX = std::fmin(std::fmin(v[0].x, v[1].x), std::fmin(v[2].x, v[4].x));
        const float maxX = std::fmax(std::fmax(v[0].x, v[1].x), std::fmax(v[2].x, v[4].x));
        const float minY = std::fmin(std::fmin(v[0].y, v[1].y), std::fmin(v[2].y, v[4].y));
        const float maxY = std::fmax(std::fmax(v[0].y, v[1].y), std::fmax(v[2].y, v[4].y));
        // With a unit x direction the quad is not rotated, so its x extent is the full width.
        return {(minX + maxX) / 2, (minY + maxY) / 2,
                maxX - minX,       v[0].z,
                v[0].diffuse,      scene_->screenTriangles->materials[index]};
    }

    Particle* EmitMoving(float x, float y, float amount = 1.0f)
    {
        Particle* p = EmitAt(def_, x, y, 0.0f, amount);
        // A unit x direction keeps the sprite unrotated, as LastSprite expects.
        p->direction = {1.0f, 0.0f, 0.0f};
        return p;
    }

    MaterialClass* dot_ = nullptr;
    ParticleDef* def_ = nullptr;
};

TEST_F(DrawingTest, RadiusAndColourRunOverTheDefinitionsLife)
{
    Particle* p = EmitMoving(100.0f, 200.0f);
    struct Frame {
        float lifeBefore;  // the remaining life the particle is drawn at
        float width;
        uint32_t colour;
    };
    // Life 2, InitRad 1, DestRad 3: t = 1 - life / 2, held to [0, 1].
    const Frame frames[] = {
        {2.0f, 1.0f, 0xFF00FF33u}, {1.0f, 2.0f, 0x7F7F7F33u},  // 0.5 x 255 = 127.5, truncated
        {0.0f, 3.0f, 0x00FF0033u}, {-1.0f, 3.0f, 0x00FF0033u}, {3.0f, 1.0f, 0xFF00FF33u},
    };
    // Colours pack as A, R, G, B bytes. At life 2 the start colour (0, 1, 0.2, 1) gives
    // 0xFF00FF33, since 0.2 × 255 = 51 is 0x33. Life 3 is held at t = 0 and life -1 at t = 1.
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.lifeBefore);
        p->life = f.lifeBefore;
        Step(0.0f);
        ASSERT_EQ(QueuedSprites(), 1u);
        const Sprite s = LastSprite();
        EXPECT_NEAR(s.cx, 100.0f, 1e-4);
        EXPECT_NEAR(s.cy, 200.0f, 1e-4);
        EXPECT_NEAR(s.width, f.width, 1e-4);
        EXPECT_FLOAT_EQ(p->radius, f.width);
        EXPECT_FLOAT_EQ(s.depth, 0.5f * kOverlayDepthScale);
        EXPECT_EQ(s.colour, f.colour);
        EXPECT_EQ(s.material, dot_);
        // A particle at life 0 or below is drawn once and then removed, so a new one is emitted
        // for the next frame.
        EXPECT_EQ(particles_->liveParticleCount, f.lifeBefore > 0.0f ? 1u : 0u);
        if (particles_->liveParticleCount == 0) {
            p = EmitMoving(100.0f, 200.0f);
        }
    }
    // Stepped through its life: the previous life follows, and it goes when none is left.
    p->life = 2.0f;
    Step(1.5f);
    EXPECT_FLOAT_EQ(p->previousLife, 2.0f);
    // 2 - 1.5 = 0.5, and the life before the step is kept in previousLife.
    EXPECT_FLOAT_EQ(p->life, 0.5f);
    Step(0.5f);
    // 0.5 - 0.5 leaves no life, so the particle is removed.
    EXPECT_EQ(particles_->liveParticleCount, 0u);
}

TEST_F(DrawingTest, ALifeLongerThanTheDefinitionsKeepsTheStartAndNoLifeShowsTheEnd)
{
    // With kAmountAge, the particle's life is multiplied by its amount.
    def_->AmountUse = kAmountAge;
    EmitMoving(100.0f, 100.0f, 2.0f);  // life 4 of the definition's 2
    for (int frame = 0; frame < 3; ++frame) {
        // The steps draw at the life before each one (4, 3 and 2), which all give t at most 0 and
        // so radius 1.
        Step(1.0f);
        EXPECT_NEAR(LastSprite().width, 1.0f, 1e-4) << frame;  // t held at 0 until life < 2
    }
    // The fourth step draws at life 1: t = 1 - 1 / 2 = 0.5, so the width is 1 + 0.5 × 2 = 2.
    Step(1.0f);
    EXPECT_NEAR(LastSprite().width, 2.0f, 1e-4);

    // A definition without a life would divide by zero; it draws its end state and goes.
    particles_->Clear();
    ParticleDef* brief = Define("brief", 0.0f);
    brief->material = dot_;
    brief->Is2D = 1;
    brief->SetInitRad(1.0f);
    brief->SetDestRad(5.0f);
    brief->SetDestColour({1.0f, 1.0f, 1.0f, 1.0f});
    Particle* p = EmitAt(brief, 50.0f, 50.0f, 0.0f);
    p->direction = {1.0f, 0.0f, 0.0f};
    Step(0.016f);
    ASSERT_EQ(QueuedSprites(), 1u);
    // The width of DestRad 5 and the white DestColour show that t = 1 is used with Life 0, and the
    // particle goes in that same step.
    EXPECT_NEAR(LastSprite().width, 5.0f, 1e-4);
    EXPECT_EQ(LastSprite().colour, 0xFFFFFFFFu);
    EXPECT_EQ(particles_->liveParticleCount, 0u);
}

TEST_F(DrawingTest, TheScreenMappingPlacesAndScales2DParticlesAndAmountSizeWidensThem)
{
    def_->SetInitRad(4.0f);  // a steady radius
    def_->SetDestRad(4.0f);
    struct Case {
        float originX, originY, screenX, screenY, scale;
        uint8_t amountUse;
        float x, y, amount;
        float cx, cy, width;
    };
    // The first two rows keep the identity mapping, and kAmountNone ignores the amount of 2. The
    // third maps (15, 25), with origin (10, 20), centre (400, 300) and scale 2, to 400 + 5 × 2 =
    // 410 and 300 + 5 × 2 = 310, and turns radius 4 into width 8.
    const Case cases[] = {
        {0, 0, 0, 0, 1, kAmountSize, 100, 100, 2, 100, 100, 8},  // radius 4 x amount 2
        {0, 0, 0, 0, 1, kAmountNone, 100, 100, 2, 100, 100, 4},
        {10, 20, 400, 300, 2, kAmountNone, 15, 25, 1, 410, 310, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cx);
        particles_->SetScreenMapping(c.originX, c.originY, c.screenX, c.screenY, c.scale);
        def_->AmountUse = c.amountUse;
        Particle* p = EmitMoving(c.x, c.y, c.amount);
        Step(0.1f);
        ASSERT_EQ(QueuedSprites(), 1u);
        const Sprite s = LastSprite();
        EXPECT_NEAR(s.cx, c.cx, 1e-3);
        EXPECT_NEAR(s.cy, c.cy, 1e-3);
        EXPECT_NEAR(s.width, c.width, 1e-3);
        // Freeing each case's particle keeps the next case's batch to one sprite.
        particles_->FreeParticle(p);
    }
}

TEST_F(DrawingTest, A2DParticleIsDrawnOnlyWhenItReachesTheScreen)
{
    def_->SetInitRad(4.0f);
    def_->SetDestRad(4.0f);
    struct Case {
        float x, y;
        bool drawn;
    };
    // The reach test uses the full radius of 4 around the centre, strictly within 800 × 600. So x
    // = -3 reaches -3 + 4 = 1 and is drawn, while x = -4 reaches exactly 0 and is not; likewise
    // 803 - 4 = 799 is drawn and 804 - 4 = 800 is not.
    const Case cases[] = {
        {-5, 300, false}, {-3, 300, true},    {-4, 300, false},  {804, 300, false}, {803, 300, true},
        {400, -4, false}, {400, -3.5f, true}, {400, 604, false}, {400, 603, true},  {400, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Particle* p = EmitMoving(c.x, c.y);
        Step(0.1f);
        EXPECT_EQ(QueuedSprites(), c.drawn ? 1u : 0u);
        particles_->FreeParticle(p);
    }
    // Without a material there is no sprite to draw.
    def_->material = nullptr;
    EmitMoving(400, 300);
    Step(0.1f);
    EXPECT_EQ(QueuedSprites(), 0u);
}

TEST_F(DrawingTest, A3DParticleIsABillboardOfItsRadiusInItsColour)
{
    def_->Is2D = 0;
    def_->AmountUse = kAmountSize;
    // Emitted at (1, 2, 3) with amount 1.5. kAmountSize applies the amount to the billboard's size
    // but not to p->radius.
    Particle* p = EmitAt(def_, 1.0f, 2.0f, 3.0f, 1.5f);
    Step(0.0f);
    ASSERT_EQ(QueuedBillboards(), 1u);
    EXPECT_EQ(QueuedSprites(), 0u);
    const WorldVertex* v = scene_->worldTriangles->vertices;
    const Camera* camera = g_cameraManager->currentCamera;
    ASSERT_NE(camera, nullptr);
    // The first corner is the position plus right and up, each times radius 1 x amount 1.5.
    EXPECT_NEAR(v[0].x, 1.0f + 1.5f * (camera->rightDir.x + camera->upDir.x), 1e-4);
    EXPECT_NEAR(v[0].y, 2.0f + 1.5f * (camera->rightDir.y + camera->upDir.y), 1e-4);
    EXPECT_NEAR(v[0].z, 3.0f + 1.5f * (camera->rightDir.z + camera->upDir.z), 1e-4);
    // At full life the vertex colour is the start colour, packed the same way as for sprites.
    EXPECT_EQ(v[0].diffuse, 0xFF00FF33u);
    EXPECT_EQ(scene_->worldTriangles->materials[0], dot_);
    EXPECT_FLOAT_EQ(p->radius, 1.0f);
}

TEST_F(DrawingTest, ColourBytesAreDefinedForEveryValue)
{
    struct Case {
        float value;
        uint8_t byte;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Values are scaled by 255 and truncated, so 0.5 gives 127. Some out-of-range values keep
    // their low 8 bits: -0.5 gives -127, which becomes 129. Huge and infinite values go to 255 or
    // 0, and NaN gives 0.
    const Case cases[] = {
        {0.0f, 0},    {0.5f, 127},  {1.0f, 255},  {1.2f, 50},  // 306 keeps its low 8 bits
        {-0.5f, 129}, {-0.001f, 0}, {1e10f, 255}, {-1e10f, 0}, {inf, 255}, {-inf, 0}, {std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParticleColourByte(c.value), c.byte) << c.value;
    }
}

TEST_F(DrawingTest, TheDirectionFollowsItsSource)
{
    InstanceClass instance(nullptr);
    instance.SetPosition(0.0f, 10.0f, 0.0f);
    InstanceClass* target = &instance;
    struct Case {
        uint8_t source;
        InstanceClass* target;
        Vector3 expected;
    };
    // Vel normalises the velocity (3, 4, 0) to (0.6, 0.8, 0). Force normalises a zero force, which
    // stays zero. Targ points at the target at (0, 10, 0), or follows the velocity when there is
    // no target. Dir and an unknown source keep the direction as it was.
    const Case cases[] = {
        {kDirSourceVel, nullptr, {0.6f, 0.8f, 0.0f}}, {kDirSourceForce, nullptr, {0.0f, 0.0f, 0.0f}},
        {kDirSourceTarg, target, {0.0f, 1.0f, 0.0f}}, {kDirSourceTarg, nullptr, {0.6f, 0.8f, 0.0f}},
        {kDirSourceDir, nullptr, {0.0f, 0.0f, 1.0f}}, {255, nullptr, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.source));
        def_->DirSource = c.source;
        Particle* p = EmitAt(def_, 0.0f, 0.0f, 0.0f);
        p->velocity = {3.0f, 4.0f, 0.0f};
        p->direction = {0.0f, 0.0f, 1.0f};
        p->target = c.target;
        Step(0.0f);  // no force and no move: only the direction changes
        EXPECT_NEAR(p->direction.x, c.expected.x, 1e-6);
        EXPECT_NEAR(p->direction.y, c.expected.y, 1e-6);
        EXPECT_NEAR(p->direction.z, c.expected.z, 1e-6);
        particles_->FreeParticle(p);
    }
}

TEST_F(DrawingTest, NormalSpawnsFireEveryUpdateDeathOnceAndHitNever)
{
    ParticleDef* trail = Define("trail", 100.0f);
    ParticleDef* burst = Define("burst", 100.0f);
    ParticleDef* hit = Define("hit", 100.0f);
    // Each entry fires on a different trigger. The child definitions live for 100, so every child
    // stays through the five frames.
    def_->spawnCount = 3;
    def_->spawns[0] = {kSpawnTriggerNormal, trail, "trail", 1.0f, 1, 0, spawn_dir};
    def_->spawns[1] = {kSpawnTriggerDeath, burst, "burst", 1.0f, 5, 0, spawn_rand_sphere};
    def_->spawns[2] = {kSpawnTriggerHit, hit, "hit", 1.0f, 7, 0, spawn_rand_sphere};
    def_->Life = 0.25f;
    EmitMoving(100.0f, 100.0f);
    auto count = [this](const ParticleDef* d) {
        uint32_t n = 0;
        for (Particle* p = particles_->liveParticles; p != nullptr; p = p->next) {
            n += p->definition == d ? 1 : 0;
        }
        return n;
    };
    // The parent's life of 0.25 falls by 0.1 a step: to 0.15, then 0.05, then -0.05 in the third
    // step. In that step it spawns one last trail and its death burst of 5 and is removed, and
    // after that nothing more is spawned.
    const uint32_t trails[] = {1, 2, 3, 3, 3};
    const uint32_t bursts[] = {0, 0, 5, 5, 5};
    for (int frame = 0; frame < 5; ++frame) {
        Step(0.1f);
        EXPECT_EQ(count(trail), trails[frame]) << frame;
        EXPECT_EQ(count(burst), bursts[frame]) << frame;
        EXPECT_EQ(count(hit), 0u) << frame;
        EXPECT_EQ(count(def_), frame < 2 ? 1u : 0u) << frame;
    }
}

TEST_F(DrawingTest, TheSelectedManagerShowsAPanelOfItsCounts)
{
    EmitMoving(1.0f, 1.0f);
    scene_->screenTriangles->count = 0;
    // DrawTreeRow returns the y of the next row, and an unselected manager queues no sprites.
    const float plain = particles_->DrawTreeRow(10.0f, 100.0f);
    EXPECT_EQ(QueuedSprites(), 0u);
    particles_->SetFlag(kNodeSelected, true);
    // Selection adds a 45-pixel panel below the row.
    EXPECT_FLOAT_EQ(particles_->DrawTreeRow(10.0f, 100.0f), plain + 45.0f);
    ASSERT_GE(QueuedSprites(), 1u);  // the panel's rectangle first, then the texts
    const ScreenVertex* v = scene_->screenTriangles->vertices;
    EXPECT_EQ(v[0].diffuse, 0xFF000030u);
    float minX = v[0].x, minY = v[0].y, maxX = v[0].x, maxY = v[0].y;
    for (int i = 1; i < 6; ++i) {
        minX = std::fmin(minX, v[i].x);
        maxX = std::fmax(maxX, v[i].x);
        minY = std::fmin(minY, v[i].y);
        maxY = std::fmax(maxY, v[i].y);
    }
    // The panel's rectangle spans x from 31 to 281, and y from 1 to 44 below the plain row, within
    // its 45 pixels.
    EXPECT_FLOAT_EQ(minX, 31.0f);
    EXPECT_FLOAT_EQ(maxX, 281.0f);
    EXPECT_FLOAT_EQ(minY, plain + 1.0f);
    EXPECT_FLOAT_EQ(maxY, plain + 44.0f);
    EXPECT_EQ(scene_->textColour, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace particles_test
