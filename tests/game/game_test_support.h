#pragma once
// A root game state and a fixed frame time of 1/60 s for each test, with the random
// generator seeded, and nothing left behind for the next test.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/frame_clock.h"
#include "foundation/random.h"
#include "game/core_state.h"
#include "game/game_field.h"
#include "game/score_save_outcome.h"

namespace game_test {

constexpr float kFrame = 1.0f / 60.0f;

class GameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousSource_ = GetFrameTimeSource();
        SetFrameTimeSource(&frameTime_);
        Random::Init();
        Random::ResetSeed(12345, 67890);
        core_ = new CoreState;
        g_coreState = core_;
        RecordScoresSaved();
    }

    void TearDown() override
    {
        delete core_;
        g_coreState = nullptr;
        GameField::SetHistNodeAllocator(nullptr);
        SetFrameTimeSource(previousSource_);
    }

    // A field as the play state starts it.
    static void StartGame(GameField& field)
    {
        field.SetRates(1.0f, 10.0f);
        field.Start(50.0f, 1.0, 500.0f);
    }

    static void RunFrames(GameField& field, int frames, int32_t command = kFieldAdvance)
    {
        for (int i = 0; i < frames; ++i) {
            field.SetCommand(command);
            field.Update();
        }
    }

    float frameTime_ = kFrame;
    const float* previousSource_ = nullptr;
    CoreState* core_ = nullptr;
};

}  // namespace game_test
