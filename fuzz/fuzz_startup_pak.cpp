// Loads arbitrary bytes as the game's "Graphics.Pak" the way the start-up screen does: the
// logo in place as the start-up script leaves it, the pack begun once the logo is in, one
// entry a frame behind the progress bar, every frame drawn. Then the same file is loaded
// whole, as a script's "LoadPak" would, and the screen draws again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/manager_hooks.h"
#include "fuzz/fuzz_engine_run.h"
#include "game/startup_state.h"
#include "materials/material_manager.h"
#include "materials/material_manager_hooks.h"
#include "scene/scene_manager.h"
#include "scene/scene_manager_hooks.h"

namespace {

// An entry takes a frame and each frame draws the bar, so the input is kept small; the wait
// for the logo takes about 150 frames at the frame time below.
constexpr size_t kMaxPackBytes = 1u << 16;
constexpr int kMaxFrames = 200 + static_cast<int>(kMaxPackBytes / 24);
constexpr float kFrameSeconds = 0.1f;

void DrawFrame(StartupState& state, bool run)
{
    g_sceneManager->screenTriangles->count = 0;
    if (run) {
        state.Run();
    }
    state.Draw();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxPackBytes) {
        return 0;
    }
    static const bool joined = [] {
        InstallMaterialManagerHooks(g_managerHooks);
        InstallSceneManagerHooks(g_managerHooks);
        return true;
    }();
    (void)joined;
    fuzz::TreeRoot();
    fuzz::ClearTreeDir("Data");
    fuzz::ClearTreeDir("config");
    fuzz::WriteTreeFile("Data/Graphics/Textures/Graphics.Pak", data, size);
    fuzz::WithEngine([](GameEngine& engine) {
        if (engine.materialManager == nullptr || engine.sceneManager == nullptr) {
            std::abort();
        }
        engine.AddPath("Data\\Graphics\\Textures", kPathTextures, "Textures");
        engine.materialManager->CreateSolidMaterial(8, 8, "Thornquillery.tga", 255, 255, 255, 255);
        engine.frameTime = kFrameSeconds;
        StartupState state;
        for (int frame = 0; frame < kMaxFrames && state.Stage() < 2; ++frame) {
            DrawFrame(state, true);
        }
        // The screen never waits on a pack for longer than its file can hold entries.
        if (state.Stage() < 2) {
            std::abort();
        }
        engine.materialManager->LoadPak("Graphics.Pak");
        DrawFrame(state, false);
        g_sceneManager->screenTriangles->count = 0;
    });
    return 0;
}
