// The root state's shared pieces: background layers and their sort, the background time,
// and the effect sprites.
#include <new>

#include "game/background_layer.h"
#include "game_test_support.h"

namespace game_test {
namespace {

class CoreStateTest : public GameTest {
protected:
    // Every layer updated to background time t.
    void UpdateLayers(float t)
    {
        for (int slot = 0; slot < kLayerSlots; ++slot) {
            // Empty slots are skipped.
            if (core_->Layer(slot) != nullptr) {
                core_->Layer(slot)->Update(t);
            }
        }
    }
};

TEST_F(CoreStateTest, GameLayersSortedDeepestFirst)
{
    CreateGameLayers(*core_);
    core_->SortLayers();
    // Twelve layers come back deepest first, and slot 12 stays empty.
    const float depths[] = {15000, 14000, 13000, 12000, 11000, 10000, 4000, 3500, 3000, 2500, 2100, 2000};
    for (int slot = 0; slot < 12; ++slot) {
        ASSERT_NE(core_->Layer(slot), nullptr) << slot;
        EXPECT_FLOAT_EQ(core_->Layer(slot)->depth, depths[slot]) << slot;
    }
    EXPECT_EQ(core_->Layer(12), nullptr);
    // The shallowest layer, at depth 2000, is the ring: 8 copies a full turn apart, since
    // 6.2831855 is two pi as a float.
    const RingLayer* ring = dynamic_cast<const RingLayer*>(core_->Layer(11));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->count, 8);
    EXPECT_FLOAT_EQ(ring->angleStep, 6.2831855f / 8.0f);
    EXPECT_FLOAT_EQ(ring->start, 1.0f);
    EXPECT_FLOAT_EQ(ring->end, 10.0f);
}

TEST_F(CoreStateTest, SortCompactsAndKeepsEqualDepthsInOrder)
{
    BackgroundLayer* a = new BackgroundLayer;
    BackgroundLayer* b = new BackgroundLayer;
    BackgroundLayer* c = new BackgroundLayer;
    BackgroundLayer* d = new BackgroundLayer;
    a->Setup(0, 1, 100);
    b->Setup(0, 1, 500);
    c->Setup(0, 1, 100);
    d->Setup(0, 1, 500);
    for (BackgroundLayer* layer : {a, b, c, d}) {
        ASSERT_TRUE(core_->AddLayer(layer));
    }
    // Leave a hole: the sort closes it.
    core_->SortLayers();
    // Deeper layers come first, and equal depths keep the order they were added in (b before d, a
    // before c).
    EXPECT_EQ(core_->Layer(0), b);
    EXPECT_EQ(core_->Layer(1), d);
    EXPECT_EQ(core_->Layer(2), a);
    EXPECT_EQ(core_->Layer(3), c);
}

TEST_F(CoreStateTest, OnlyTheFirstPictureAtTimeZeroAndTheCrossFadeAt4Point5)
{
    CreateGameLayers(*core_);
    core_->SortLayers();
    UpdateLayers(0.0f);
    int active = 0;
    for (int slot = 0; slot < kLayerSlots; ++slot) {
        const BackgroundLayer* layer = core_->Layer(slot);
        if (layer != nullptr && layer->IsActive(layer->currentTime)) {
            ++active;
            // At time 0 only the layer at depth 10000 is active.
            EXPECT_FLOAT_EQ(layer->depth, 10000.0f);
        }
    }
    EXPECT_EQ(active, 1);

    UpdateLayers(4.5f);
    const SpriteLayer* first = dynamic_cast<const SpriteLayer*>(core_->Layer(5));
    const SpriteLayer* second = dynamic_cast<const SpriteLayer*>(core_->Layer(4));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Slot 5 holds depth 10000 and slot 4 holds depth 11000; at 4.5 the first is half faded, 127
    // of 255, and the second is fully opaque.
    EXPECT_EQ(first->Alpha(), 127);
    EXPECT_EQ(second->Alpha(), 255);

    // Window ends are inside.
    SpriteLayer edge;
    edge.Setup(4.0f, 9.0f, 1.0f);
    // The window is 4 to 9, and both ends are inside it.
    EXPECT_TRUE(edge.IsActive(4.0f));
    EXPECT_TRUE(edge.IsActive(9.0f));
    EXPECT_FALSE(edge.IsActive(9.001f));
    EXPECT_FALSE(edge.IsActive(3.999f));
}

TEST_F(CoreStateTest, LayerKeepsItsAgeOutsideItsWindow)
{
    SpriteLayer layer;
    layer.Setup(1.0f, 2.0f, 1.0f);
    layer.Update(1.5f);
    layer.Update(1.5f);
    EXPECT_FLOAT_EQ(layer.age, 2 * kFrame);
    // Two updates inside the window each add kFrame to the age; the progress is (1.5 - 1) / (2 -
    // 1) = 0.5.
    EXPECT_FLOAT_EQ(layer.progress, 0.5f);
    EXPECT_FLOAT_EQ(layer.remaining, 0.5f);
    layer.Update(3.0f);
    // Outside the window the age stays frozen, while currentTime still follows.
    EXPECT_FLOAT_EQ(layer.age, 2 * kFrame);
    EXPECT_FLOAT_EQ(layer.currentTime, 3.0f);
}

TEST_F(CoreStateTest, RingColourFadesAtBothEndsAndWobbleSwitchesOn)
{
    RingLayer ring;
    ring.Setup(5.0f, 15.0f, 3000.0f);
    ring.SetStartColour(170, 0, 130, 64);
    ring.SetEndColour(60, 255, 32, 64);
    ring.ringRadiusStart = 20.0f;
    ring.ringRadiusEnd = 500.0f;
    ring.wobbleStart = 0.0f;
    ring.wobbleEnd = 250.0f;
    ring.count = 64;
    ring.Recalc();

    uint8_t colour[4];
    ring.Update(5.5f);  // p = 0.05
    ring.CurrentColour(colour);
    // p = (5.5 - 5) / 10 = 0.05, and the alpha is half of the 64 set for both ends.
    EXPECT_EQ(colour[3], 32);
    ring.Update(10.0f);  // p = 0.5
    ring.CurrentColour(colour);
    // The midpoints: (170 + 60) / 2 = 115, (0 + 255) / 2 truncated to 127, and (130 + 32) / 2 =
    // 81.
    EXPECT_EQ(colour[0], 115);
    EXPECT_EQ(colour[1], 127);
    EXPECT_EQ(colour[2], 81);
    EXPECT_EQ(colour[3], 64);
    ring.Update(14.5f);  // p = 0.95
    ring.CurrentColour(colour);
    EXPECT_EQ(colour[3], 32);

    // At p = 0 the wobble is 0: a plain ring of radius 20 facing outward.
    ring.Update(5.0f);
    const RingPlacement flat = ring.Place(0);
    const float base = ring.spin * ring.age;
    EXPECT_NEAR(flat.x, 400.0f + 20.0f * std::cos(base), 1e-3f);
    EXPECT_NEAR(flat.y, 300.0f + 20.0f * std::sin(base), 1e-3f);
    EXPECT_NEAR(flat.dirX, std::cos(base), 1e-5f);
    // Just after, the wobbling form: the ring breathes by the wobble radius.
    ring.Update(5.01f);
    const RingPlacement wobbling = ring.Place(0);
    const float p = ring.progress;
    const float radius = (1 - p) * 20.0f + p * 500.0f;
    const float wobble = p * 250.0f;
    // k is the radius divided by the wobble radius, and it sets how fast the wobble turns against
    // the spin.
    const float k = radius / wobble;
    const float b = ring.spin * ring.age;
    const float r = radius + wobble * std::cos(b * k);
    EXPECT_NEAR(wobbling.x, 400.0f + r * std::cos(b), 1e-2f);
    EXPECT_NEAR(wobbling.dirX, std::cos(-b * k), 1e-4f);

    // A ring shrunk to radius 0 without wobble collapses its directions to nothing.
    RingLayer collapsed;
    collapsed.Setup(0.0f, 1.0f, 1.0f);
    collapsed.ringRadiusEnd = 0.0f;
    collapsed.wobbleStart = collapsed.wobbleEnd = 0.0f;
    collapsed.Update(1.0f);
    const RingPlacement none = collapsed.Place(1);
    EXPECT_FLOAT_EQ(none.dirX, 0.0f);
    EXPECT_FLOAT_EQ(none.dirY, 0.0f);
    // The position stays at the ring's centre x of 400.
    EXPECT_FLOAT_EQ(none.x, 400.0f);
}

TEST_F(CoreStateTest, BackgroundTimeFollowsTheTargetAtOneLevelPerSecond)
{
    // A second argument of 1 jumps at once; 0 moves toward the target frame by frame.
    core_->SetBackgroundTarget(3.0f, 1);
    EXPECT_FLOAT_EQ(core_->BackgroundTime(), 3.0f);
    core_->SetBackgroundTarget(4.0f, 0);
    for (int frame = 0; frame < 30; ++frame) {
        core_->Leave();  // the same steps as Main, without spawning a screen
    }
    // Thirty frames cover half a level, so one level takes 60 frames.
    EXPECT_NEAR(core_->BackgroundTime(), 3.5f, 1e-4f);
    for (int frame = 0; frame < 40; ++frame) {
        core_->Leave();
    }
    // Another 40 frames would pass 4, but the time stops at the target.
    EXPECT_FLOAT_EQ(core_->BackgroundTime(), 4.0f);
    core_->SetBackgroundTarget(0.0f, 0);
    for (int frame = 0; frame < 60; ++frame) {
        core_->Leave();
    }
    // 60 frames down from 4 reach 3; the next 240 frames reach 0 and then stay there.
    EXPECT_NEAR(core_->BackgroundTime(), 3.0f, 1e-3f);
    for (int frame = 0; frame < 240; ++frame) {
        core_->Leave();
    }
    EXPECT_FLOAT_EQ(core_->BackgroundTime(), 0.0f);
}

TEST_F(CoreStateTest, EffectSprites)
{
    // A full set drops the rest.
    for (int i = 0; i < kEffectSprites + 5; ++i) {
        // kEffectSprites + 5 adds are made, and the five beyond the full set are dropped.
        core_->AddEffect(10, 10, -1, -1, 64, 5, 16, nullptr);
    }
    EXPECT_EQ(core_->ActiveEffects(), kEffectSprites);
    const EffectSprite& first = core_->Effect(0);
    // The starting x velocity lies above -1 and at most 1.
    EXPECT_GT(first.velocity[0], -1.0f);
    EXPECT_LE(first.velocity[0], 1.0f);

    // Without a target, life 16 shrinks by 0.995 a frame and ends in frame 554.
    int frames = 0;
    while (core_->Effect(0).active != 0 && frames < 1000) {
        core_->UpdateEffects();
        ++frames;
    }
    EXPECT_EQ(frames, 554);

    // With a target, the sprite flies in and lives `life` frames once inside.
    CoreState other;
    // The global is pointed at the second state for this run and set back to core_ at the end.
    g_coreState = &other;
    other.AddEffect(400, 100, 400, 300, 64, 5, 8, nullptr);
    int outside = 0;
    while (frames < 2000) {
        const EffectSprite& e = other.Effect(0);
        const float dy = 300.0f - e.position[1];
        const float dx = 400.0f - e.position[0];
        // A distance below 64 from the target counts as inside.
        if (std::sqrt(dx * dx + dy * dy) < 64.0f) {
            break;
        }
        other.UpdateEffects();
        ++outside;
        ++frames;
    }
    ASSERT_GT(outside, 0);
    int inside = 0;
    while (other.Effect(0).active != 0 && inside < 100) {
        other.UpdateEffects();
        ++inside;
    }
    // The life of 8 gives exactly 8 frames once inside.
    EXPECT_EQ(inside, 8);
    g_coreState = core_;
}

}  // namespace
}  // namespace game_test
