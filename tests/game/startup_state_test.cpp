// The start-up screen against the packs it loads: the logo it draws is always a live material
// (a pack of every group deletes the one it found), and the progress bar stays bounded
// whatever the entry count.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/startup_state.h"
#include "game_test_support.h"
#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "scene/scene_manager.h"
#include "tests/support/scratch_dir.h"

namespace game_test {
namespace {

class StartupStateTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Without an engine the pack is read from the working directory.
        ASSERT_TRUE(scratch_.Enter());
        materials_ = new MaterialManager;
        g_materialManager = materials_;
        scene_ = new SceneManager;
        g_sceneManager = scene_;
    }

    void TearDown() override
    {
        g_sceneManager = nullptr;
        delete scene_;
        delete materials_;
        g_materialManager = nullptr;
        scratch_.Leave();
        GameTest::TearDown();
    }

    // "Graphics.Pak" with the given count and group, then entries of no data at all
    // (each its length and an archive header of zeros).
    void WritePack(int32_t count, uint32_t group, int32_t emptyEntries) const
    {
        std::vector<uint8_t> bytes(8);
        std::memcpy(bytes.data(), &count, 4);
        std::memcpy(bytes.data() + 4, &group, 4);
        for (int32_t i = 0; i < emptyEntries; ++i) {
            const uint32_t length = 20;
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&length),
                         reinterpret_cast<const uint8_t*>(&length) + 4);
            bytes.insert(bytes.end(), length, 0);
        }
        std::ofstream(scratch_.File("Graphics.Pak"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // One frame of the state, its drawing queued afresh.
    void Frame(StartupState& state)
    {
        scene_->screenTriangles->count = 0;
        state.Run();
        state.Draw();
    }

    // Runs frames until the state has begun the pack (stage 1 or later).
    void RunToThePack(StartupState& state)
    {
        for (int frame = 0; frame < 600 && state.Stage() == 0; ++frame) {
            Frame(state);
        }
        ASSERT_GE(state.Stage(), 1);
    }

    // Every quad queued this frame uses a live material of the manager.
    void ExpectOnlyLiveMaterials(const char* when) const
    {
        const ScreenTriangleBatch* batch = scene_->screenTriangles;
        for (uint32_t i = 0; i < batch->count; ++i) {
            const MaterialClass* m = batch->materials[i];
            EXPECT_TRUE(m == nullptr || materials_->IsLiveChild(m)) << when << ": triangle " << i;
        }
    }

    ScratchDir scratch_{std::string("quorvex-startup-") +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    MaterialManager* materials_ = nullptr;
    SceneManager* scene_ = nullptr;
};

TEST_F(StartupStateTest, TheLogoIsDrawnOnlyWhileItsMaterialLives)
{
    struct Case {
        const char* what;
        uint32_t group;
        bool logoAfter;  // the logo is still there after the pack
    };
    const Case cases[] = {
        {"a pack of one group keeps the logo", 5, true},
        {"a pack of every group deletes it", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        materials_->DeleteGroup(0);
        materials_->currentGroup = 1;
        ASSERT_NE(materials_->CreateSolidMaterial(8, 8, "Thornquillery.tga", 10, 20, 30, 255), nullptr);
        WritePack(0, c.group, 0);
        StartupState state;
        Frame(state);
        EXPECT_EQ(scene_->screenTriangles->count, 2u);  // the logo, still transparent
        RunToThePack(state);
        for (int frame = 0; frame < 5; ++frame) {
            Frame(state);
            ExpectOnlyLiveMaterials(c.what);
            EXPECT_EQ(scene_->screenTriangles->count, c.logoAfter ? 2u : 0u);
        }
    }
}

TEST_F(StartupStateTest, TheProgressBarIsBoundedAndFollowsTheLoad)
{
    struct Case {
        int32_t entries;
        int32_t cells;
    };
    const Case cases[] = {{3, 3}, {kMaxProgressCells, kMaxProgressCells}, {1000, kMaxProgressCells}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        WritePack(c.entries, 7, c.entries);
        StartupState state;
        RunToThePack(state);
        ASSERT_EQ(state.Stage(), 1);
        ASSERT_EQ(materials_->packEntryIndex, 0);
        scene_->screenTriangles->count = 0;
        state.Draw();
        // No logo here: the bar's cells alone, two triangles each, none of no width.
        const ScreenTriangleBatch* batch = scene_->screenTriangles;
        ASSERT_EQ(batch->count, static_cast<uint32_t>(2 * c.cells));
        const ScreenVertex* first = &batch->vertices[0];
        const ScreenVertex* last = &batch->vertices[(batch->count - 1) * 3];
        EXPECT_EQ(first->diffuse & 0x00FFFFFFu, 0u);          // the entry loading next is black
        EXPECT_EQ(last->diffuse & 0x00FFFFFFu, 0x00E1E1E1u);  // the rest light grey
        // The first cell has a width.
        float left = 1e9f;
        float right = -1e9f;
        for (uint32_t v = 0; v < 3 * 2; ++v) {
            left = std::min(left, batch->vertices[v].x);
            right = std::max(right, batch->vertices[v].x);
        }
        EXPECT_GT(right, left);
        // The load ends within its count of frames, and the stage moves on.
        for (int32_t frame = 0; frame <= c.entries && state.Stage() == 1; ++frame) {
            Frame(state);
        }
        EXPECT_GE(state.Stage(), 2);
        materials_->DeleteGroup(0);
    }
}

}  // namespace
}  // namespace game_test
