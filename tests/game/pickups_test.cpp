// Pickups: the weight table and the draw order, placement, spacing and slots, drift, timers,
// the sweep under the cut-off, the eight effects and the bonus popup.
#include <cmath>

#include "game_test_support.h"

namespace game_test {
namespace {

// Fixture for pickup tests, adding two helpers to GameTest: one starts a field at a chosen level,
// and one places a pickup on the head, collects it and plays out its animation.
class PickupTest : public GameTest {
protected:
    // A started game whose level is the given one (the level is taken in the update).
    static void StartAtLevel(GameField& field, int32_t level)
    {
        StartGame(field);
        // The level is taken from the score in the next update, so level*5000+1 lands just inside
        // the wanted level; level 3 gives a score of 15001. The assert below confirms the field
        // agrees.
        field.SetScore(level * 5000 + 1);
        field.SetCommand(kFieldHold);
        field.Update();
        ASSERT_EQ(field.Level(), level);
    }

    // A pickup right on the head, collected at once; its animation is then played out, so
    // that the next one can take the same place.
    Pickup* Collect(GameField& field, uint32_t type)
    {
        // The pickup is placed at the field's own radius and at the head angle cut to whole
        // degrees, so CheckCollisions finds it at once.
        Pickup* p = field.AddPickup(type, field.Radius(), static_cast<int32_t>(field.HeadAngle()));
        EXPECT_NE(p, nullptr);
        if (p != nullptr) {
            field.CheckCollisions();
            EXPECT_EQ(p->collected, 1);
            EXPECT_FLOAT_EQ(p->timer, 2.0f);
            // A collected pickup lives 2 s, about 120 frames at kFrame. The cap of 200 keeps a
            // pickup that never ends from hanging the test; the pickup is returned either way.
            for (int frame = 0; frame < 200 && p->active != 0; ++frame) {
                field.UpdatePickup(p);
            }
        }
        return p;
    }
};

TEST_F(PickupTest, WeightTableRowsAndTotals)
{
    GameField field;
    // Expected sum of the weights over every type, for each of the kWeightLevels rows.
    const int32_t totals[kWeightLevels] = {6, 6, 7, 10, 15, 13, 14, 10, 8, 14};
    for (int32_t row = 0; row < kWeightLevels; ++row) {
        int32_t total = 0;
        for (uint32_t type = 0; type < kPickupTypeCount; ++type) {
            total += field.Weight(row, type);
        }
        EXPECT_EQ(total, totals[row]) << row;
    }
    EXPECT_EQ(field.Weight(0, kPickupEnergy), 5);
    EXPECT_EQ(field.Weight(0, kPickupSpawner), 1);
    EXPECT_EQ(field.Weight(8, kPickupSlowDown), 4);
    EXPECT_EQ(field.Weight(7, kPickupSpeedUp), 5);
    EXPECT_STREQ(PickupDisplayName(kPickupPoints), "1000 Points");
    EXPECT_STREQ(PickupIconName(kPickupSpawner), "Pickup_E.tga");
}

TEST_F(PickupTest, SpawnDrawsTypeRadiusAngleThenDrift)
{
    // Row 3 is {2, 2, 1, 1, 3, 0, 0, 1}; a draw r picks the first type whose running sum
    // exceeds it.
    const uint32_t typeOfDraw[10] = {0, 0, 1, 1, 2, 3, 4, 4, 4, 7};
    int placed = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Random::ResetSeed(1000 + seed, 2000 + seed);
        GameField field;
        StartAtLevel(field, 3);
        Random::ResetSeed(77 + seed, 99 + seed);
        // The draws are made in the order the spawn makes them: a type draw over the row total of
        // 10, a unit for the radius, an angle in whole degrees, and a unit for the drift.
        // Reseeding at 484 makes SpawnRandomPickup replay exactly these values. Tracing row 3, the
        // running sums are 2,4,5,6,9,9,9,10. So r=4 gives type 2, and r=9 gives type 7, skipping
        // the two zero-weight types.
        const uint32_t r = Random::Int(10);
        const double u = Random::Unit(0);
        const uint32_t angle = Random::Int(360);
        const double drift = Random::Unit(0);
        Random::ResetSeed(77 + seed, 99 + seed);
        Pickup* p = field.SpawnRandomPickup(200.0f);
        if (p == nullptr) {
            continue;  // refused by the spacing
        }
        ++placed;
        EXPECT_EQ(p->type, typeOfDraw[r]);
        // With u = 0.5 and a range of 200, the expected radius is 100 + 50 + 10 + 50 = 210.
        EXPECT_FLOAT_EQ(p->radius, (float)u * 200.0f + 50.0f + 10.0f + 50.0f);
        EXPECT_DOUBLE_EQ(p->angle, (double)angle);
        // 3 * 0.2 is the level-3 drift limit; DriftByLevel checks the same rule at other levels.
        EXPECT_DOUBLE_EQ(p->drift, drift * 3 * 0.2);
    }
    // Some seeds are refused by spacing. More than half must still place, so a broken draw cannot
    // pass by skipping.
    EXPECT_GT(placed, 20);
}

TEST_F(PickupTest, TypesWithoutWeightNeverComeUp)
{
    const struct {
        int32_t level;
        uint32_t never[4];
        int count;
    } cases[] = {
        {0, {kPickupDeath, kPickupSpeedUp, kPickupSlowDown, kPickupPoints}, 4},
        {5, {kPickupSlowDown, kPickupSpawner}, 2},
        {12, {}, 0},  // row 9: every type can come
    };
    // Each case runs 400 spawns over a 4000 range, so spacing seldom refuses. Freeing each slot at
    // once keeps all slots available.
    for (const auto& c : cases) {
        GameField field;
        StartAtLevel(field, c.level);
        int seen[kPickupTypeCount] = {};
        for (int i = 0; i < 400; ++i) {
            Pickup* p = field.SpawnRandomPickup(4000.0f);
            if (p != nullptr) {
                ++seen[p->type];
                p->active = 0;  // keep slots free
            }
        }
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(seen[c.never[i]], 0) << c.level << " " << c.never[i];
        }
        // Only the row-9 case also requires every type to appear at least once.
        if (c.level >= 9) {
            for (uint32_t type = 0; type < kPickupTypeCount; ++type) {
                EXPECT_GT(seen[type], 0) << type;
            }
        }
    }
}

TEST_F(PickupTest, DriftByLevel)
{
    const struct {
        int32_t level;
        double limit;
    } cases[] = {{0, 0.0}, {1, 0.0}, {2, 0.4}, {10, 2.0}, {14, 2.0}};
    for (const auto& c : cases) {
        GameField field;
        StartAtLevel(field, c.level);
        double largest = 0.0;
        // Four degrees at radius 4000 is about 279 units, so none of the 45 pickups is refused by
        // spacing.
        for (int angle = 0; angle < 180; angle += 4) {
            Pickup* p = field.AddPickup(kPickupEnergy, 4000.0f, angle);
            ASSERT_NE(p, nullptr);
            EXPECT_GE(p->drift, 0.0);
            EXPECT_LT(p->drift, c.limit + 1e-12);
            largest = std::fmax(largest, p->drift);
        }
        // The largest drift must pass 80% of the limit, showing the limit is reached and not only
        // respected.
        if (c.limit > 0.0) {
            EXPECT_GT(largest, c.limit * 0.8) << c.level;
        } else {
            EXPECT_EQ(largest, 0.0);
        }
    }
}

TEST_F(PickupTest, SpacingAndSlots)
{
    GameField field;  // not started: no pickups placed yet
    // At radius 2000 one degree is about 35 screen units.
    Pickup* first = field.AddPickup(kPickupEnergy, 2000.0f, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(field.AddPickup(kPickupEnergy, 2000.0f, 1), nullptr);
    GameField::MarkCollected(first);  // collected ones still count
    EXPECT_EQ(field.AddPickup(kPickupEnergy, 2000.0f, 1), nullptr);
    EXPECT_NE(field.AddPickup(kPickupEnergy, 2000.0f, 2), nullptr);

    // Fill every slot at radius 3000, a degree (53 units) apart.
    GameField full;
    // kPickupSlots pickups at 52-unit steps all fit. After that, even a far-away place or a random
    // spawn gets nullptr, because no slot is free.
    for (int i = 0; i < kPickupSlots; ++i) {
        ASSERT_NE(full.AddPickup(kPickupEnergy, 3000.0f, i), nullptr) << i;
    }
    EXPECT_EQ(full.ActivePickups(), kPickupSlots);
    EXPECT_EQ(full.AddPickup(kPickupEnergy, 6000.0f, 300), nullptr);
    EXPECT_EQ(full.SpawnRandomPickup(100.0f), nullptr);

    // A place hidden under the cut-off is refused; hidden pickups take no part in spacing.
    GameField hidden;
    hidden.SetViewOffset(500.0f);
    EXPECT_EQ(hidden.AddPickup(kPickupEnergy, 400.0f, 0), nullptr);
    hidden.SetViewOffset(0.0f);
    ASSERT_NE(hidden.AddPickup(kPickupEnergy, 400.0f, 0), nullptr);
    // At an offset of 400 the pickup at radius 400 counts as hidden, so a new one a single unit
    // away is not blocked by it.
    hidden.SetViewOffset(400.0f);
    EXPECT_NE(hidden.AddPickup(kPickupEnergy, 401.0f, 0), nullptr);
}

TEST_F(PickupTest, DriftWrapsAndTimersCountDown)
{
    GameField field;
    Pickup* p = field.AddPickup(kPickupEnergy, 3000.0f, 359);
    ASSERT_NE(p, nullptr);
    p->drift = 1.5;
    // 359 + 1.5 wraps to 0.5. The timer started at 0.5 and loses one kFrame per update.
    field.UpdatePickup(p);
    EXPECT_NEAR(p->angle, 0.5, 1e-12);
    EXPECT_NEAR(p->timer, 0.5f - kFrame, 1e-6f);
    // 60 more updates drive the timer past zero. It stops at 0, and an uncollected pickup stays
    // active.
    for (int i = 0; i < 60; ++i) {
        field.UpdatePickup(p);
    }
    EXPECT_FLOAT_EQ(p->timer, 0.0f);
    EXPECT_EQ(p->active, 1);  // alive pickups stay

    // A null pointer is ignored. The first real mark sets the 2 s timer, and a repeat mark keeps
    // the timer that is already running.
    GameField::MarkCollected(nullptr);
    GameField::MarkCollected(p);
    EXPECT_FLOAT_EQ(p->timer, 2.0f);
    p->timer = 1.0f;
    GameField::MarkCollected(p);  // already collected: unchanged
    EXPECT_FLOAT_EQ(p->timer, 1.0f);
    int frames = 0;
    // From timer 1.0, deactivation takes about 60 frames. After that, marking changes nothing.
    while (p->active != 0 && frames < 1000) {
        field.UpdatePickup(p);
        ++frames;
    }
    EXPECT_NEAR(frames, 60, 1);
    EXPECT_EQ(field.ActivePickups(), 0);
    GameField::MarkCollected(p);  // inactive: nothing
    EXPECT_EQ(p->collected, 1);
    EXPECT_EQ(p->active, 0);
}

TEST_F(PickupTest, SweptUnderTheCutOffSilentlyAndAnimatedForTwoSeconds)
{
    GameField field;
    field.SetEnergy(500.0f);
    Pickup* p = field.AddPickup(kPickupEnergy, 200.0f, 90);
    ASSERT_NE(p, nullptr);
    // An offset of 210 lies beyond radius 200, so the update collects the pickup without effect.
    // Energy is unchanged and no sound plays, but the 2 s animation (≈120 frames) still runs.
    field.SetViewOffset(210.0f);
    const float energy = field.Energy();
    field.UpdatePickup(p);
    EXPECT_EQ(p->collected, 1);
    EXPECT_FLOAT_EQ(p->timer, 2.0f);
    EXPECT_FLOAT_EQ(field.Energy(), energy);
    EXPECT_EQ(core_->SoundPlays(kSoundPickup), 0);
    int frames = 0;
    while (p->active != 0 && frames < 1000) {
        field.UpdatePickup(p);
        ++frames;
    }
    EXPECT_NEAR(frames, 120, 1);
}

TEST_F(PickupTest, EffectsOfEachType)
{
    {
        // Each block clears the effects and sound counters and uses a fresh field, so the counts
        // below start at zero.
        core_->ClearFields();
        GameField field;
        StartGame(field);
        Collect(field, kPickupEnergy);
        // Each energy pickup adds 100: 500 becomes 600, and 20000 becomes 20100.
        EXPECT_FLOAT_EQ(field.Energy(), 600.0f);
        EXPECT_EQ(core_->ActiveEffects(), 5);
        EXPECT_FLOAT_EQ(core_->Effect(0).target[0], 400.0f);
        EXPECT_FLOAT_EQ(core_->Effect(0).life, 8.0f);
        EXPECT_EQ(core_->SoundPlays(kSoundPickup), 1);
        field.SetEnergy(20000.0f);
        Collect(field, kPickupEnergy);
        EXPECT_FLOAT_EQ(field.Energy(), 20100.0f);  // no upper limit
    }
    {
        core_->ClearFields();
        GameField field;
        StartGame(field);
        Collect(field, kPickupSpeedUp);
        EXPECT_EQ(field.SpeedStreak(), 1);
        // Speed-up adds 0.1f, widened to double, and starts a 250-point bonus with a 5 s timer.
        // Slow-down resets the streak and takes 0.1 off, never going below 1.0, so 1.3 becomes
        // about 1.2.
        EXPECT_DOUBLE_EQ(field.Speed(), 1.0 + (double)0.1f);
        EXPECT_EQ(field.BonusPoints(), 250);
        EXPECT_FLOAT_EQ(field.BonusTimer(), 5.0f);
        Collect(field, kPickupSlowDown);
        EXPECT_EQ(field.SpeedStreak(), 0);
        EXPECT_DOUBLE_EQ(field.Speed(), 1.0);
        Collect(field, kPickupSlowDown);  // at 1.0 it stays; the streak stays at 0
        EXPECT_DOUBLE_EQ(field.Speed(), 1.0);
        EXPECT_EQ(field.SpeedStreak(), 0);
        EXPECT_EQ(core_->SoundPlays(kSoundBadPickup), 2);
        field.SetSpeed(1.3);
        Collect(field, kPickupSlowDown);
        EXPECT_NEAR(field.Speed(), 1.2, 1e-6);
    }
    {
        core_->ClearFields();
        GameField field;
        StartGame(field);
        field.SetWidth(4.0f);
        // Width moves in steps of 2 and stays within [2, 32]: 4 goes to 2 and stays there, while
        // 30 goes to 32 and stays there.
        Collect(field, kPickupThinner);
        EXPECT_FLOAT_EQ(field.Width(), 2.0f);
        Collect(field, kPickupThinner);
        EXPECT_FLOAT_EQ(field.Width(), 2.0f);
        field.SetWidth(30.0f);
        field.SetRadius(200.0f);  // room for the wider trail
        Collect(field, kPickupFattener);
        EXPECT_FLOAT_EQ(field.Width(), 32.0f);
        Collect(field, kPickupFattener);
        EXPECT_FLOAT_EQ(field.Width(), 32.0f);
    }
    {
        core_->ClearFields();
        GameField field;
        StartGame(field);
        const int32_t before = field.ActivePickups();
        const int32_t spawnSounds = core_->SoundPlays(kSoundSpawn);
        Pickup* spawner = Collect(field, kPickupSpawner);
        int children = 0;
        // Every non-null child must be an active pickup other than the spawner. Each child is
        // added to ActivePickups.
        for (Pickup* child : spawner->children) {
            if (child != nullptr) {
                ++children;
                EXPECT_EQ(child->active, 1);
                EXPECT_NE(child, spawner);
            }
        }
        EXPECT_GE(children, 1);
        EXPECT_EQ(field.ActivePickups(), before + children);
        EXPECT_EQ(core_->SoundPlays(kSoundSpawn), spawnSounds + 1);
        EXPECT_EQ(core_->SoundPlays(kSoundPickup), 1);
    }
    {
        core_->ClearFields();
        GameField field;
        StartGame(field);
        Collect(field, kPickupPoints);
        EXPECT_EQ(field.BonusPoints(), 1000);
        EXPECT_EQ(field.BonusCount(), 1);
    }
    {
        core_->ClearFields();
        GameField field;
        StartGame(field);
        // A death pickup ends the game and starts 10 effects.
        Collect(field, kPickupDeath);
        EXPECT_TRUE(field.IsGameOver());
        EXPECT_EQ(core_->ActiveEffects(), 10);
        EXPECT_FLOAT_EQ(core_->Effect(9).target[0], -1.0f);
        EXPECT_FLOAT_EQ(core_->Effect(9).life, 16.0f);
        EXPECT_EQ(core_->SoundPlays(kSoundBadhit), 1);
    }
}

// A width taken earlier in the same call is the width the later slots are reached with.
TEST_F(PickupTest, TheReachFollowsAWidthChangedEarlierInTheSameCall)
{
    const struct {
        uint32_t first;     // taken on the head, in the earlier slot
        float distance;     // of the 1000 Points pickup from the head, outward
        uint8_t collected;  // with the reach of the width after the first
    } cases[] = {
        {kPickupFattener, 13.5f, 1},  // width 10 -> 12: reach 13 -> 14
        {kPickupThinner, 12.5f, 0},   // width 10 -> 8: reach 13 -> 12
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        core_->ClearFields();
        GameField field;
        StartGame(field);
        field.SetRadius(200.0f);  // room for the wider trail
        for (int32_t slot = 0; slot < kPickupSlots; ++slot) {
            // The start's own pickups are switched off, so only the two placed here can collide.
            field.GetPickup(slot)->active = 0;  // none of the start's own in the way
        }
        ASSERT_FLOAT_EQ(field.Width(), 10.0f);
        const int32_t angle = static_cast<int32_t>(field.HeadAngle());
        Pickup* first = field.AddPickup(c.first, field.Radius(), angle);
        // Placed apart (pickups keep their distance), then moved beside the head.
        Pickup* points = field.AddPickup(kPickupPoints, field.Radius() + 60.0f, angle);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(points, nullptr);
        // The first pickup must be in the earlier slot, so CheckCollisions handles it before the
        // points pickup. Each distance sits between the reach before and after the width change,
        // so only the changed width decides the outcome.
        ASSERT_LT(first, points);
        points->radius = field.Radius() + c.distance;
        field.CheckCollisions();
        EXPECT_EQ(first->collected, 1);
        EXPECT_EQ(points->collected, c.collected);
    }
}

TEST_F(PickupTest, BonusPopupSumsAndPaysPointsTimesCount)
{
    GameField field;
    StartGame(field);
    Collect(field, kPickupSpeedUp);
    // The second speed-up comes 120 frames later with a streak of 2 and is worth 500. So the total
    // is 250 + 500 + 1000 = 1750 over 3 bonuses, and the score stays unpaid while the popup is
    // open.
    RunFrames(field, 120, kFieldHold);
    Collect(field, kPickupSpeedUp);
    Collect(field, kPickupPoints);
    EXPECT_EQ(field.BonusPoints(), 1750);
    EXPECT_EQ(field.BonusCount(), 3);
    EXPECT_EQ(field.GetScore(), 0);
    int frames = 0;
    while (field.BonusTimer() > 0.0f && frames < 1000) {
        field.SetCommand(kFieldHold);
        field.Update();
        ++frames;
    }
    // The popup closes 300 frames after the first bonus and pays 1750 × 3 = 5250.
    EXPECT_NEAR(120 + frames, 300, 1);  // five seconds from the first bonus, not restarted
    EXPECT_EQ(field.GetScore(), 5250);
    EXPECT_EQ(field.BonusCount(), 1);
    EXPECT_EQ(field.BonusPoints(), 0);

    // A zero or negative bonus does not open the popup.
    field.AddBonus(0);
    field.AddBonus(-50);
    EXPECT_FLOAT_EQ(field.BonusTimer(), 0.0f);
}

TEST_F(PickupTest, PopupOpenAtGameOverIsNeverPaid)
{
    GameField field;
    StartGame(field);
    Collect(field, kPickupPoints);
    Collect(field, kPickupDeath);
    int frames = 0;
    // Updates run until the field finishes, capped at 10000. The 1000-point popup open at death
    // must never reach the score.
    while (!field.IsFinished() && frames < 10000) {
        field.Update();
        ++frames;
    }
    EXPECT_EQ(field.GetScore(), 0);
}

}  // namespace
}  // namespace game_test
