// The field's movement, energy, scoring, levels, collisions, view and trail, frame by frame.
#include <vector>

#include "game_test_support.h"

namespace game_test {
namespace {

class GameFieldTest : public GameTest {};

TEST_F(GameFieldTest, StartValues)
{
    GameField field;
    StartGame(field);
    EXPECT_DOUBLE_EQ(field.HeadAngle(), 0.0);
    EXPECT_DOUBLE_EQ(field.Spin(), 180.0);
    EXPECT_DOUBLE_EQ(field.Speed(), 1.0);
    EXPECT_FLOAT_EQ(field.Radius(), 50.0f);
    EXPECT_FLOAT_EQ(field.Energy(), 500.0f);
    EXPECT_FLOAT_EQ(field.Width(), 10.0f);
    EXPECT_EQ(field.GetScore(), 0);
    EXPECT_EQ(field.Level(), 0);
    EXPECT_TRUE(field.IsRunning());

    float x = 0, y = 0;
    // Radius 50 at angle 0 lands 80 units above the centre (400, 300). This matches the 30-unit
    // circle plus the radius, less the view offset of 0.
    ASSERT_TRUE(field.PolarToScreen(field.Radius(), field.HeadAngle(), &x, &y));
    EXPECT_NEAR(x, 400.0f, 1e-3f);
    EXPECT_NEAR(y, 220.0f, 1e-3f);

    // Ten places at spread 400, some of which the spacing may refuse; level 0 gives only
    // "Energy" and "Spawner".
    EXPECT_GE(field.ActivePickups(), 1);
    EXPECT_LE(field.ActivePickups(), 10);
    for (int slot = 0; slot < kPickupSlots; ++slot) {
        const Pickup* p = field.GetPickup(slot);
        if (p->active == 0) {
            continue;
        }
        EXPECT_TRUE(p->type == kPickupEnergy || p->type == kPickupSpawner) << p->type;
        // The pickup radii lie between 110 and 510, a spread of 400.
        EXPECT_GE(p->radius, 110.0f);
        EXPECT_LT(p->radius, 510.0f);
        EXPECT_DOUBLE_EQ(p->drift, 0.0);
        EXPECT_FLOAT_EQ(p->timer, 0.5f);
    }
}

struct CommandCase {
    const char* name;
    std::vector<int32_t> commands;  // one a frame
    double head;
    double spin;
    float radius;
    float energy;
    int32_t score;
};

TEST_F(GameFieldTest, CommandSequences)
{
    // The command codes are 0 advance, 1 hold, 2 spawn, 3 outward and 4 inward. Only an advance
    // moves the head, by the speed of 1 degree, and each frame other than an advance or a spawn
    // adds one degree of spin.
    const CommandCase cases[] = {
        {"advance", {0}, 1.0, 180.0, 50.0f, 500.0f, 0},
        {"outward before any advance", {3}, 0.0, 181.0, 50.02f, 499.98f, 500},
        {"outward after an advance", {0, 3}, 1.0, 181.0, 60.02f, 489.98f, 600},
        {"second outward frame", {0, 3, 3}, 1.0, 182.0, 60.54f, 489.46f, 605},
        {"advance jumps the width again", {0, 3, 3, 0, 3}, 2.0, 183.0, 70.56f, 479.44f, 705},
        {"inward pays and scores nothing", {0, 4}, 1.0, 181.0, 39.98f, 489.98f, 0},
        {"inward then outward below the best", {0, 3, 4, 3}, 1.0, 183.0, 60.02f, 469.94f, 600},
        {"hold spins the view", {1, 1}, 0.0, 182.0, 50.0f, 500.0f, 0},
        {"spawn stands still", {2, 0}, 1.0, 180.0, 50.0f, 500.0f, 0},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed is reset so every case starts with the same pickups.
        Random::ResetSeed(12345, 67890);
        GameField field;
        StartGame(field);
        for (int32_t command : c.commands) {
            field.SetCommand(command);
            field.Update();
            ASSERT_FALSE(field.IsGameOver());
        }
        EXPECT_NEAR(field.HeadAngle(), c.head, 1e-9);
        EXPECT_NEAR(field.Spin(), c.spin, 1e-9);
        EXPECT_NEAR(field.Radius(), c.radius, 1e-3f);
        EXPECT_NEAR(field.Energy(), c.energy, 1e-3f);
        EXPECT_EQ(field.GetScore(), c.score);
        EXPECT_EQ(field.Level(), 0);
        // After Update the carried command is back to advance.
        EXPECT_EQ(field.Command(), kFieldAdvance);
    }
}

TEST_F(GameFieldTest, FirstCommandOfAFrameWinsAndHoldAlwaysWins)
{
    struct Case {
        std::vector<int32_t> given;
        int32_t carried;
    };
    // The first non-advance command of a frame is carried and later ones are ignored, except hold,
    // which wins in either order; advances do not occupy the slot, so {0, 0, 4} carries inward.
    const Case cases[] = {
        {{3, 2}, kFieldOutward}, {{2, 3}, kFieldSpawn}, {{4, 3}, kFieldInward},
        {{3, 1}, kFieldHold},    {{1, 3}, kFieldHold},  {{0, 0, 4}, kFieldInward},
    };
    for (const Case& c : cases) {
        GameField field;
        StartGame(field);
        for (int32_t command : c.given) {
            field.SetCommand(command);
        }
        EXPECT_EQ(field.Command(), c.carried);
    }
}

TEST_F(GameFieldTest, PausedFieldDropsCommandsAndStandsStill)
{
    GameField field;
    StartGame(field);
    // TogglePause returns the new paused state.
    EXPECT_EQ(field.TogglePause(), 1);
    RunFrames(field, 30, kFieldOutward);
    EXPECT_DOUBLE_EQ(field.HeadAngle(), 0.0);
    EXPECT_FLOAT_EQ(field.Radius(), 50.0f);
    EXPECT_FLOAT_EQ(field.PlayTime(), 0.0f);
    // Commands given while paused are dropped.
    EXPECT_EQ(field.Command(), kFieldAdvance);
    EXPECT_EQ(field.TogglePause(), 0);
}

TEST_F(GameFieldTest, ALapWithoutMovingOutDiesOnFrame360AtDegreeZero)
{
    GameField field;
    StartGame(field);
    // At speed 1 a lap is 360 frames; on the 360th the head is back at degree 0 on its own ring of
    // radius 50 and dies.
    RunFrames(field, 359);
    EXPECT_FALSE(field.IsGameOver());
    EXPECT_EQ(core_->SoundPlays(kSoundBadhit), 0);
    RunFrames(field, 1);
    EXPECT_TRUE(field.IsGameOver());
    EXPECT_NEAR(field.TurnAngle(), 0.0, 1e-9);
    EXPECT_FLOAT_EQ(field.Ring(0), 50.0f);
    EXPECT_EQ(core_->SoundPlays(kSoundBadhit), 1);
}

TEST_F(GameFieldTest, EveryStepOfAFastFrameIsChecked)
{
    // At radius 1000 a degree is about 18 screen units: a pickup at degree 1 is touched only
    // by the first one-degree step of a 2.5-degree frame, not from 0 or 2.5.
    GameField field;
    StartGame(field);
    field.SetRadius(1000.0f);
    field.SetSpeed(2.5);
    Pickup* p = field.AddPickup(kPickupPoints, 1000.0f, 1);
    ASSERT_NE(p, nullptr);
    field.Update();
    EXPECT_NEAR(field.HeadAngle(), 2.5, 1e-12);
    EXPECT_EQ(p->collected, 1);
    EXPECT_EQ(field.BonusPoints(), 1000);
}

TEST_F(GameFieldTest, EnergyLimitsTheRadialSteps)
{
    GameField field;
    StartGame(field);
    field.SetEnergy(0.3f);
    RunFrames(field, 1);
    RunFrames(field, 1, kFieldOutward);
    // The jump of 10 costs more than the 0.3 left, so the radius grows only by what the energy
    // pays for.
    EXPECT_NEAR(field.Radius(), 50.3f, 1e-4f);
    EXPECT_FLOAT_EQ(field.Energy(), 0.0f);
    RunFrames(field, 3, kFieldOutward);
    EXPECT_NEAR(field.Radius(), 50.3f, 1e-4f);
    // With no energy the outward step is 0, so further outward frames change nothing.
    EXPECT_FLOAT_EQ(field.OutwardStep(), 0.0f);
}

TEST_F(GameFieldTest, LevelIsTruncatedInDoublePrecision)
{
    const struct {
        int32_t score;
        int32_t level;
    } cases[] = {{0, 0}, {5000, 0}, {5001, 1}, {10000, 1}, {10001, 2}, {45001, 9}};
    for (const auto& c : cases) {
        GameField field;
        StartGame(field);
        field.SetScore(c.score);
        // A hold frame recomputes the level without moving the head.
        field.SetCommand(kFieldHold);
        field.Update();
        EXPECT_EQ(field.Level(), c.level) << c.score;
        // The level value is handed on as the background target.
        EXPECT_FLOAT_EQ(core_->BackgroundTarget(), field.LevelValue());
    }
}

TEST_F(GameFieldTest, ViewFollowsTheHeadOutwardAndDropsTheInnerTrail)
{
    GameField field;
    StartGame(field);
    field.AppendHistory(5.0f, 0.0);
    field.AppendHistory(15.0f, 0.0);
    field.SetRadius(250.0f);
    RunFrames(field, 1);
    EXPECT_FLOAT_EQ(field.ViewTarget(), 50.0f);
    EXPECT_FLOAT_EQ(field.ViewOffset(), 0.0f);
    // The two appended nodes plus the current head make 3.
    EXPECT_EQ(field.NodesInUse(), 3);
    RunFrames(field, 1);
    EXPECT_FLOAT_EQ(field.ViewOffset(), 10.0f);
    // The cut-off follows the view offset, and nodes below it are dropped: the node at 5 goes at
    // 10, and the node at 15 goes at 18.
    EXPECT_FLOAT_EQ(field.CutOff(), 10.0f);
    EXPECT_EQ(field.NodesInUse(), 2);  // the node at 5 went
    RunFrames(field, 1);
    // Each frame the view moves a fifth of the way to the target of 50: 0 becomes 10, then 10 + 40
    // / 5 = 18.
    EXPECT_FLOAT_EQ(field.ViewOffset(), 18.0f);
    EXPECT_EQ(field.NodesInUse(), 1);
    EXPECT_FLOAT_EQ(field.OldestNode()->radius, 250.0f);
    RunFrames(field, 40);
    EXPECT_NEAR(field.ViewOffset(), 50.0f, 0.01f);
    EXPECT_LE(field.ViewOffset(), 50.0f);

    // A point at the view offset lies on the 30-unit circle and is hidden.
    float x = 0, y = 0;
    field.SetViewOffset(100.0f);
    EXPECT_FALSE(field.PolarToScreen(100.0f, 0.0, &x, &y));
    EXPECT_TRUE(field.PolarToScreen(100.01f, 0.0, &x, &y));
}

TEST_F(GameFieldTest, DeathSequenceEmptiesTrailAndSlotsThenFinishes)
{
    GameField field;
    StartGame(field);
    for (int i = 0; i < 4; ++i) {
        RunFrames(field, 1);
        RunFrames(field, 1, kFieldOutward);
    }
    RunFrames(field, 1);
    const int32_t nodes = field.NodesInUse();
    // Four advance and outward pairs plus a final advance leave 5 nodes.
    ASSERT_EQ(nodes, 5);
    for (int frame = 0; frame < 400 && !field.IsGameOver(); ++frame) {
        RunFrames(field, 1);
    }
    ASSERT_TRUE(field.IsGameOver());
    ASSERT_EQ(field.NodesInUse(), nodes);
    const int32_t pickupSounds = core_->SoundPlays(kSoundPickup);
    // The target is set to 3 so the test can see the death sequence set it to 0.
    core_->SetBackgroundTarget(3.0f, 1);

    const float cutOff = field.CutOff();
    for (int frame = 1; frame <= nodes; ++frame) {
        field.SetCommand(kFieldOutward);
        field.Update();
        // During the death sequence the command is ignored, and each frame raises the cut-off by 5
        // and removes one node.
        EXPECT_FLOAT_EQ(field.CutOff(), cutOff + 5.0f * frame);
        EXPECT_EQ(field.NodesInUse(), nodes - frame);
        EXPECT_EQ(field.Command(), kFieldAdvance);
    }
    EXPECT_FLOAT_EQ(core_->BackgroundTarget(), 0.0f);
    EXPECT_EQ(field.OldestNode(), nullptr);

    int frames = 0;
    while (!field.IsFinished() && frames < 10000) {
        field.Update();
        ++frames;
    }
    ASSERT_TRUE(field.IsFinished());
    EXPECT_EQ(field.ActivePickups(), 0);
    // The pickups are cleared without playing the pickup sound.
    EXPECT_EQ(core_->SoundPlays(kSoundPickup), pickupSounds);  // swept silently
    const double head = field.HeadAngle();
    const float cut = field.CutOff();
    RunFrames(field, 5, kFieldOutward);
    // Once finished, commands move nothing.
    EXPECT_DOUBLE_EQ(field.HeadAngle(), head);
    EXPECT_FLOAT_EQ(field.CutOff(), cut);
}

TEST_F(GameFieldTest, TrailPoolGrowsByBlocksAndReusesNodes)
{
    GameField field;
    StartGame(field);
    for (int i = 0; i < 300; ++i) {
        ASSERT_NE(field.AppendHistory(100.0f, i), nullptr);
    }
    EXPECT_EQ(field.NodesInUse(), 300);
    // 300 nodes need a capacity of 512.
    EXPECT_EQ(field.PoolCapacity(), 512);
    for (int i = 0; i < 300; ++i) {
        field.PopOldestHistory();
    }
    EXPECT_EQ(field.OldestNode(), nullptr);
    EXPECT_EQ(field.NewestNode(), nullptr);
    for (int i = 0; i < 500; ++i) {
        ASSERT_NE(field.AppendHistory(100.0f, i), nullptr);
    }
    // After all 300 nodes are popped, 500 new ones reuse the freed nodes without growing the pool.
    EXPECT_EQ(field.PoolCapacity(), 512);
    field.Reset();
    // Reset releases the whole pool.
    EXPECT_EQ(field.PoolCapacity(), 0);
    EXPECT_EQ(field.NodesInUse(), 0);
}

TEST_F(GameFieldTest, TrailNodeThatCannotBeAllocatedEndsTheGame)
{
    // An allocator that always fails makes the first frame's trail append fail, and that ends the
    // game with an empty trail.
    GameField::SetHistNodeAllocator([]() -> HistNode* { return nullptr; });
    GameField field;
    StartGame(field);
    RunFrames(field, 1);
    EXPECT_TRUE(field.IsGameOver());
    EXPECT_EQ(field.NodesInUse(), 0);
    EXPECT_EQ(field.OldestNode(), nullptr);
    // The death sequence runs on an empty trail without touching a node.
    int frames = 0;
    while (!field.IsFinished() && frames < 10000) {
        field.Update();
        ++frames;
    }
    EXPECT_TRUE(field.IsFinished());
}

}  // namespace
}  // namespace game_test
