// Sprites, rectangles and lines on the overlay batches: corner positions and texture corners,
// the view scale, and the fixed capacity of the batches.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_fixture.h"

namespace scene_test {
namespace {

// Each case starts with an 800 x 600 device and two white sprites, one 64 x 32 and one 32 x 32.
class ShapesTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        MakeDevice();
        wide_ = MakeSprite("wide.tga", 64, 32, 255, 255, 255);
        square_ = MakeSprite("square.tga", 32, 32, 255, 255, 255);
    }

    // Corner k (TL, TR, BR, BL) of queued quad i.
    const ScreenVertex& Corner(uint32_t quad, int k) const
    {
        // Quad i starts at vertex i * 6, two triangles of three; the table picks TL, TR and BR
        // from slots 0 to 2 and BL from slot 4.
        static const int kSlot[4] = {0, 1, 2, 4};
        return scene_->screenTriangles->vertices[quad * 6 + kSlot[k]];
    }

    // Triangles queued in the screen batch, two per quad.
    uint32_t Triangles() const { return scene_->screenTriangles->count; }

    MaterialClass* wide_ = nullptr;
    MaterialClass* square_ = nullptr;
};

TEST_F(ShapesTest, SpritesCoverTheirImageOrTheirWidth)
{
    struct Case {
        float width;
        float right, bottom;
    };
    // The height for a given width is width x image width / image height.
    const Case cases[] = {{-1.0f, 74.0f, 52.0f}, {32.0f, 42.0f, 84.0f}};
    // With width -1 the sprite takes the image size: 10 + 64 = 74 and 20 + 32 = 52. With width 32
    // it is 32 wide and 32 x 64 / 32 = 64 high, giving 42 and 84.
    for (const Case& c : cases) {
        scene_->DrawSprite(10.0f, 20.0f, 0.0f, wide_, 255, 255, 255, 255, 0, c.width);
        ASSERT_EQ(Triangles(), 2u);
        EXPECT_FLOAT_EQ(Corner(0, 0).x, 10.0f);
        EXPECT_FLOAT_EQ(Corner(0, 0).y, 20.0f);
        EXPECT_FLOAT_EQ(Corner(0, 2).x, c.right);
        EXPECT_FLOAT_EQ(Corner(0, 2).y, c.bottom);
        EXPECT_EQ(scene_->screenTriangles->materials[0], wide_);
        // The batch is emptied by hand so the next case is again quad 0.
        scene_->screenTriangles->count = 0;
    }
    // The colour arguments 1, 2, 3, 4 come out as 0x04010203, so they are red, green, blue, alpha;
    // depth 5 is stored as 5 / 65536.
    scene_->DrawSpriteRect(10.0f, 20.0f, 5.0f, 100.0f, 50.0f, wide_, 1, 2, 3, 4, 0);
    EXPECT_FLOAT_EQ(Corner(0, 2).x, 110.0f);
    EXPECT_FLOAT_EQ(Corner(0, 2).y, 70.0f);
    EXPECT_EQ(Corner(0, 0).diffuse, 0x04010203u);
    EXPECT_FLOAT_EQ(Corner(0, 0).z, 5.0f / 65536.0f);
}

TEST_F(ShapesTest, SpriteModesTurnTheImageAndBadModesShowItUpright)
{
    // Texture corners u, v for TL, TR, BR, BL in modes 0 to 3; in mode 0, v runs from 1 at the top
    // to 0 at the bottom.
    const float table[4][4][2] = {
        {{0, 1}, {1, 1}, {1, 0}, {0, 0}},
        {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
        {{1, 0}, {0, 0}, {0, 1}, {1, 1}},
        {{1, 1}, {1, 0}, {0, 0}, {0, 1}},
    };
    const int modes[] = {0, 1, 2, 3, 4, -1, 1000};
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        scene_->DrawSprite(0.0f, 0.0f, 0.0f, square_, 255, 255, 255, 255, mode, -1.0f);
        // Modes outside 0 to 3 (4, -1 and 1000 here) are expected to give the mode 0 corners.
        const int row = mode >= 0 && mode < 4 ? mode : 0;
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(Corner(0, k).u, table[row][k][0]) << k;
            EXPECT_FLOAT_EQ(Corner(0, k).v, table[row][k][1]) << k;
        }
        scene_->screenTriangles->count = 0;
    }
}

TEST_F(ShapesTest, RotatedSpritesMatchTheUprightAndHalfTurnedSprites)
{
    struct Case {
        float dirX, dirY;
        int mode;
    };
    // Direction (0, -1) is compared with mode 0, and (0, 1) with mode 2, whose corners are mode
    // 0's turned half round.
    const Case cases[] = {{0.0f, -1.0f, 0}, {0.0f, 1.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        scene_->DrawRotatedSprite(100.0f, 100.0f, 0.0f, square_, c.dirX, c.dirY, 255, 255, 255, 255, -1.0f);
        // A 32 x 32 sprite centred on (100, 100) has its top left at 100 - 16 = 84, so the upright
        // sprite is drawn there to line up.
        scene_->DrawSprite(84.0f, 84.0f, 0.0f, square_, 255, 255, 255, 255, c.mode, -1.0f);
        ASSERT_EQ(Triangles(), 4u);
        // Same corners as a set, position with its texture corner.
        for (int k = 0; k < 4; ++k) {
            // The rotated quad may list its corners in another order, so each upright corner is
            // looked for among all four, matching position within 1e-4 and texture corner exactly.
            bool found = false;
            for (int j = 0; j < 4; ++j) {
                const ScreenVertex& r = Corner(0, j);
                const ScreenVertex& s = Corner(1, k);
                found =
                    found || (std::fabs(r.x - s.x) < 1e-4f && std::fabs(r.y - s.y) < 1e-4f && r.u == s.u && r.v == s.v);
            }
            EXPECT_TRUE(found) << k;
        }
        scene_->screenTriangles->count = 0;
    }
    // (1, 0) puts the image's top to the right: its top-left texture corner is at the top right.
    scene_->DrawRotatedSprite(100.0f, 100.0f, 0.0f, square_, 1.0f, 0.0f, 255, 255, 255, 255, -1.0f);
    // Only the vertex with texture corner (0, 1) is checked: 100 + 16 = 116 across and 100 - 16 =
    // 84 down.
    for (int k = 0; k < 4; ++k) {
        const ScreenVertex& v = Corner(0, k);
        if (v.u == 0.0f && v.v == 1.0f) {
            EXPECT_FLOAT_EQ(v.x, 116.0f);
            EXPECT_FLOAT_EQ(v.y, 84.0f);
        }
    }
}

TEST_F(ShapesTest, SpritesNeedAnImage)
{
    // A material made with no texture counts as having no image, as does a null material; none of
    // the four calls queues a quad.
    MaterialClass* empty = engine_->materialManager->CreateMaterial(nullptr);
    scene_->DrawSprite(0.0f, 0.0f, 0.0f, nullptr, 255, 255, 255, 255, 0, -1.0f);
    scene_->DrawSprite(0.0f, 0.0f, 0.0f, empty, 255, 255, 255, 255, 0, -1.0f);
    scene_->DrawSpriteRect(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, empty, 255, 255, 255, 255, 0);
    scene_->DrawRotatedSprite(0.0f, 0.0f, 0.0f, empty, 0.0f, -1.0f, 255, 255, 255, 255, -1.0f);
    EXPECT_EQ(Triangles(), 0u);
}

TEST_F(ShapesTest, RectanglesAndThickLines)
{
    // The overlay depth goes into z as 3 / 65536, the same scale as a sprite's depth.
    scene_->OverlayDepth = 3.0f;
    scene_->DrawRect(10.0f, 20.0f, 30.0f, 40.0f, 1, 2, 3, 4, false);
    scene_->DrawRect(10.0f, 20.0f, 30.0f, 40.0f, 1, 2, 3, 4, true);
    scene_->DrawRectBlank(10.0f, 20.0f, 30.0f, 40.0f, 1, 2, 3, 4);
    scene_->DrawThickLine(10.0f, 10.0f, 50.0f, 10.0f, 4.0f, 255, 255, 255, 255, false);
    scene_->DrawThickLine(10.0f, 10.0f, 10.0f, 10.0f, 4.0f, 255, 255, 255, 255, true);
    // Five calls of one quad each make ten triangles, queued as quads 0 to 4 in call order.
    ASSERT_EQ(Triangles(), 10u);
    // Materials are kept per triangle, so quad q starts at index 2q: false gives no material, true
    // the glow blank, and DrawRectBlank the blank material.
    EXPECT_EQ(scene_->screenTriangles->materials[0], nullptr);
    EXPECT_EQ(scene_->screenTriangles->materials[2], engine_->materialManager->GLOWBLANK);
    EXPECT_EQ(scene_->screenTriangles->materials[4], engine_->materialManager->BLANK);
    // The bottom right is 10 + 30 = 40 across and 20 + 40 = 60 down.
    EXPECT_FLOAT_EQ(Corner(0, 2).x, 40.0f);
    EXPECT_FLOAT_EQ(Corner(0, 2).y, 60.0f);
    // Rectangles use mode 0's top-left texture corner, (0, 1).
    EXPECT_FLOAT_EQ(Corner(0, 0).u, 0.0f);
    EXPECT_FLOAT_EQ(Corner(0, 0).v, 1.0f);
    EXPECT_FLOAT_EQ(Corner(0, 0).z, 3.0f / 65536.0f);
    // A left-to-right segment has o = (0, 2): corners P1 + o, P1 - o, P2 - o, P2 + o.
    EXPECT_FLOAT_EQ(Corner(3, 0).x, 10.0f);
    EXPECT_FLOAT_EQ(Corner(3, 0).y, 12.0f);
    EXPECT_FLOAT_EQ(Corner(3, 1).y, 8.0f);
    // The far end is P2 = (50, 10), so P2 - o = (50, 8).
    EXPECT_FLOAT_EQ(Corner(3, 2).x, 50.0f);
    EXPECT_FLOAT_EQ(Corner(3, 2).y, 8.0f);
    EXPECT_FLOAT_EQ(Corner(3, 3).y, 12.0f);
    // Equal ends: a quad of no width, still queued.
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(Corner(4, k).x, 10.0f);
        EXPECT_FLOAT_EQ(Corner(4, k).y, 10.0f);
    }
    // The true flag on a thick line gives the glow blank, as on DrawRect; quad 4 starts at
    // triangle 8.
    EXPECT_EQ(scene_->screenTriangles->materials[8], engine_->materialManager->GLOWBLANK);
}

TEST_F(ShapesTest, OutlinesAreFourLinesInOrder)
{
    // A rectangle at 10, 20 of size 30 x 40 gives top, left, right and bottom edges, each queued
    // as one line of two vertices.
    scene_->DrawRectOutline(10.0f, 20.0f, 30.0f, 40.0f, 255, 0, 0, 255);
    ASSERT_EQ(scene_->screenLines->count, 4u);
    const float expect[4][4] = {{10, 20, 40, 20}, {10, 20, 10, 60}, {40, 20, 40, 60}, {10, 60, 40, 60}};
    for (int i = 0; i < 4; ++i) {
        const ScreenVertex* v = &scene_->screenLines->vertices[i * 2];
        EXPECT_FLOAT_EQ(v[0].x, expect[i][0]) << i;
        EXPECT_FLOAT_EQ(v[0].y, expect[i][1]) << i;
        EXPECT_FLOAT_EQ(v[1].x, expect[i][2]) << i;
        EXPECT_FLOAT_EQ(v[1].y, expect[i][3]) << i;
        // Lines carry u = 0.5, and colour 255, 0, 0, 255 packs to 0xFFFF0000.
        EXPECT_FLOAT_EQ(v[0].u, 0.5f);
        EXPECT_EQ(v[0].diffuse, 0xFFFF0000u);
    }
}

TEST_F(ShapesTest, BatchesDropWhatDoesNotFit)
{
    // With one triangle slot left, a two-triangle quad is refused whole rather than half queued,
    // while a single triangle still fits; once full, further triangles are dropped.
    scene_->screenTriangles->count = kSceneBatchSize - 1;
    scene_->DrawRect(0.0f, 0.0f, 1.0f, 1.0f, 255, 255, 255, 255, false);
    EXPECT_EQ(Triangles(), kSceneBatchSize - 1);
    const ScreenVertex v = {};
    scene_->AddScreenTriangle(&v, &v, &v, nullptr);
    EXPECT_EQ(Triangles(), kSceneBatchSize);
    scene_->AddScreenTriangle(&v, &v, &v, nullptr);
    EXPECT_EQ(Triangles(), kSceneBatchSize);

    // With exactly two slots left the quad fits and fills the batch.
    scene_->screenTriangles->count = kSceneBatchSize - 2;
    scene_->DrawRect(0.0f, 0.0f, 1.0f, 1.0f, 255, 255, 255, 255, false);
    EXPECT_EQ(Triangles(), kSceneBatchSize);
    scene_->SetFont(nullptr);
    scene_->AddScreenQuad(&v, &v, &v, nullptr, nullptr);
    EXPECT_EQ(Triangles(), kSceneBatchSize);
    scene_->screenTriangles->count = 0;
    // With null for its last two arguments AddScreenQuad queues nothing, even on an empty batch.
    scene_->AddScreenQuad(&v, &v, &v, nullptr, nullptr);
    EXPECT_EQ(Triangles(), 0u);

    // kSceneBatchSize + 1 lines are drawn and the last is dropped, so the last kept line is i =
    // kSceneBatchSize - 1, whose end is vertex 2 * kSceneBatchSize - 1.
    for (uint32_t i = 0; i <= kSceneBatchSize; ++i) {
        scene_->DrawLine(0.0f, 0.0f, 1.0f, static_cast<float>(i), 255, 255, 255, 255);
    }
    EXPECT_EQ(scene_->screenLines->count, kSceneBatchSize);
    EXPECT_FLOAT_EQ(scene_->screenLines->vertices[kSceneBatchSize * 2 - 1].y, (float)(kSceneBatchSize - 1));
    // A full line batch also refuses a direct AddScreenLine.
    scene_->AddScreenLine(&v, nullptr);
    EXPECT_EQ(scene_->screenLines->count, kSceneBatchSize);
}

// Has no SetUp of its own, so each case makes its device at the size it needs.
class ScaledShapesTest : public SceneFixture {};

TEST_F(ScaledShapesTest, TheVirtualScreenIsScaledToTheBackBuffer)
{
    // Drawing coordinates are on an 800 x 600 screen; a 1024 x 768 back buffer scales both axes by
    // 1.28.
    MakeDevice(1024, 768);
    MaterialClass* sprite = MakeSprite("s.tga", 32, 32, 255, 255, 255);
    scene_->DrawRect(100.0f, 100.0f, 50.0f, 25.0f, 255, 255, 255, 255, false);
    scene_->DrawSprite(10.0f, 20.0f, 0.0f, sprite, 255, 255, 255, 255, 0, -1.0f);
    scene_->DrawLine(0.0f, 0.0f, 800.0f, 600.0f, 255, 255, 255, 255);
    const ScreenVertex* v = scene_->screenTriangles->vertices;
    // The rectangle starts at 100 x 1.28 = 128 on both axes; its bottom right, vertex 2, is at 150
    // x 1.28 = 192 and 125 x 1.28 = 160.
    EXPECT_FLOAT_EQ(v[0].x, 128.0f);
    EXPECT_FLOAT_EQ(v[0].y, 128.0f);
    EXPECT_FLOAT_EQ(v[2].x, 192.0f);
    EXPECT_FLOAT_EQ(v[2].y, 160.0f);
    // The sprite is the second quad, from vertex 6: its left is 10 x 1.28 = 12.8, and its 32-pixel
    // width is scaled too, so vertex 8 is at 12.8 + 40.96.
    EXPECT_FLOAT_EQ(v[6].x, 12.8f);
    EXPECT_FLOAT_EQ(v[8].x, 12.8f + 32.0f * 1.28f);
    // The line's end (800, 600) lands on the back buffer's corner.
    EXPECT_FLOAT_EQ(scene_->screenLines->vertices[1].x, 1024.0f);
    EXPECT_FLOAT_EQ(scene_->screenLines->vertices[1].y, 768.0f);
}

}  // namespace
}  // namespace scene_test
