// The field's drawing as queued triangles, the score bands without a font, and the waits on
// the music when nothing plays.
#include "game/manager_lookups.h"
#include "game/play_state.h"
#include "game_test_support.h"
#include "scene/scene_manager.h"

namespace game_test {
namespace {

class FieldDrawTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        scene_ = new SceneManager;
        g_sceneManager = scene_;
    }
    void TearDown() override
    {
        g_sceneManager = nullptr;
        delete scene_;
        GameTest::TearDown();
    }
    uint32_t Triangles() const { return scene_->screenTriangles->count; }
    void Empty() { scene_->screenTriangles->count = 0; }

    SceneManager* scene_ = nullptr;
};

TEST_F(FieldDrawTest, ArcPiecesBySpan)
{
    GameField field;
    const struct {
        float a0;
        float a1;
        uint32_t leastQuads;
    } cases[] = {{0.0f, 0.1f, 0}, {10.0f, 10.05f, 0}, {0.0f, 90.0f, 20}, {0.0f, 180.0f, 20}, {0.0f, 200.0f, 40}};
    for (const auto& c : cases) {
        Empty();
        field.DrawArc(400, 300, 40, 60, c.a0, c.a1, 255, 255, 255);
        // A sum that lands exactly on the end adds one piece of no width.
        EXPECT_GE(Triangles(), 2 * c.leastQuads) << c.a1;
        EXPECT_LE(Triangles(), 2 * c.leastQuads + 2) << c.a1;
    }
    // Vertices are scaled, carry the depth and the colour, and lie on the two radii.
    Empty();
    scene_->OverlayDepth = 200.0f;
    field.DrawArc(400, 300, 40, 60, 0.0f, 90.0f, 167, 169, 241);
    const ScreenVertex& v = scene_->screenTriangles->vertices[0];
    EXPECT_FLOAT_EQ(v.z, 200.0f / 65536.0f);
    EXPECT_FLOAT_EQ(v.rhw, 1.0f - v.z);
    EXPECT_EQ(v.diffuse, 0xFFA7A9F1u);
    const ScreenVertex& inner = scene_->screenTriangles->vertices[1];  // inner radius at 0 degrees
    EXPECT_NEAR(inner.x, 400.0f, 1e-3f);
    EXPECT_NEAR(inner.y, 340.0f, 1e-3f);
}

TEST_F(FieldDrawTest, BandsWithoutAFontEndAndTheFieldStillDraws)
{
    // Without a font every text is 0 wide: the bands are skipped instead of looping.
    GameField field;
    StartGame(field);
    for (int i = 0; i < 5; ++i) {
        field.SetCommand(kFieldOutward);
        field.Update();
        field.Draw();
    }
    EXPECT_GT(Triangles(), 0u);  // the trail and the gauge
}

TEST_F(FieldDrawTest, TrailInsideTheCentreCircleAndPausedGaugeAreNotDrawn)
{
    GameField field;
    StartGame(field);
    RunFrames(field, 1);
    RunFrames(field, 1, kFieldOutward);
    RunFrames(field, 10);
    Empty();
    field.Draw();
    const uint32_t playing = Triangles();

    Empty();
    field.SetViewOffset(60.0f);  // the trail's inner edge now lies within the 30-unit circle
    field.Draw();
    const uint32_t hiddenTrail = Triangles();
    EXPECT_LT(hiddenTrail, playing);

    Empty();
    field.SetViewOffset(0.0f);
    field.SetPaused(1);
    field.Draw();
    EXPECT_LT(Triangles(), playing);  // no gauge, no marker
}

TEST_F(FieldDrawTest, MusicWaitsEndWhenNothingPlays)
{
    EXPECT_FLOAT_EQ(CurrentMusicVolume(), 0.0f);
    PlayState play;
    play.EnterOnce();
    EXPECT_EQ(play.Enter(), 0);
    ASSERT_NE(play.Field(), nullptr);
    // The first game of a run without a table opens paused with the help.
    EXPECT_TRUE(play.Field()->IsPaused());
    EXPECT_TRUE(play.HelpShown());
    EXPECT_EQ(core_->firstGame, 0);
    play.LeaveOnce();
}

}  // namespace
}  // namespace game_test
