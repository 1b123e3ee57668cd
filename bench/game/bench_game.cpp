// A frame of play: the root state's background (twelve layers, spinners, effects), one game
// field updated and drawn, and the Scene Manager's flush into an 800 x 600 software back
// buffer. Ends with "play frame: N us" (the median).
#include <benchmark/benchmark.h>

#include "bench/support/bench_engine.h"
#include "bench/support/median_summary_reporter.h"
#include "engine/game_engine.h"
#include "foundation/random.h"
#include "game/core_state.h"
#include "game/game_field.h"
#include "materials/material_class.h"
#include "materials/material_manager.h"
#include "scene/scene_manager.h"

namespace {

// Texture names that Engine() turns into 64 x 64 solid materials. Every entry gets the same colour
// and alpha blending, so only the name differs between them.
const char* const kTextures[] = {
    "Background1.tga", "Background2.tga", "Background3.tga", "Background4.tga", "Background5.tga", "Background6.tga",
    "Cross.tga",       "Surface1.TGA",    "Centre.tga",      "Player.tga",      "Surround.tga",    "Highlight.tga",
    "Spinner1.tga",    "SmallLogo.tga",   "Pickup_S.tga",    "Pickup_M.tga",    "Pickup_FA.tga",   "Pickup_SL.tga",
    "Pickup_E.tga",    "Pickup_T.tga",    "Pickup_W.tga",    "Pickup_P.tga",
};

GameEngine* Engine()
{
    // A function-local static is built once per process on the first call. Every repetition of
    // PlayFrame then shares this engine, its font and its materials, and the setup stays out of
    // the timings.
    static GameEngine* engine = [] {
        const BenchEngine bench = CreateBenchEngine("quorvex-bench-game");
        GameEngine* e = bench.engine;
        // A fixed step of 1/60 s makes each Update and timer advance equal no matter how fast the
        // loop runs.
        e->frameTime = 1.0f / 60.0f;
        e->sceneManager->SetFont(bench.font);
        for (const char* name : kTextures) {
            MaterialClass* m = e->materialManager->CreateSolidMaterial(64, 64, name, 200, 180, 160, 160);
            // When a creation returns null, that name is skipped and keeps no material, so no
            // blend mode is set on it.
            if (m != nullptr) {
                m->blendMode = kBlendAlpha;
            }
        }
        Random::Init();
        return e;
    }();
    return engine;
}

void PlayFrame(benchmark::State& state)
{
    GameEngine* engine = Engine();
    SceneManager* scene = engine->sceneManager;
    CoreState core;
    g_coreState = &core;
    core.LoadGameResources();
    core.backgroundOn = 1;
    core.spinnerOneOn = core.spinnerTwoOn = 1;
    core.RestartTimer();
    // The field is heap-allocated so it can be replaced whenever a game finishes.
    GameField* field = new GameField;
    field->SetRates(1.0f, 10.0f);
    field->Start(50.0f, 1.0, 500.0f);
    int frame = 0;
    for (auto _ : state) {
        // A finished game is deleted and a new one started inside the timed loop, so an occasional
        // iteration also pays for one teardown and one start.
        if (field->IsFinished()) {
            delete field;
            field = new GameField;
            field->SetRates(1.0f, 10.0f);
            field->Start(50.0f, 1.0, 500.0f);
        }
        // A game that keeps moving out, with the background at level 3.
        field->SetCommand(++frame % 3 == 0 ? kFieldOutward : kFieldAdvance);
        // `frame` runs 1, 2, 3, 4…, so frames 3, 6, 9… send kFieldOutward and the other two of
        // every three send kFieldAdvance.
        field->Update();
        // The background target is set again every frame, before Leave and before either Draw call
        // queues its work.
        core.SetBackgroundTarget(3.0f, 1);
        core.Leave();
        core.Draw();
        field->Draw();
        // Everything queued by core.Draw and field->Draw is flushed by scene->Frame, bracketed by
        // BeginScene and EndScene on the device.
        engine->device->BeginScene();
        scene->Frame();
        engine->device->EndScene();
    }
    delete field;
    g_coreState = nullptr;
}

// Five repetitions; FrameTimeReporter prints the median of them in microseconds.
BENCHMARK(PlayFrame)->Name("play")->Repetitions(5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    FrameTimeReporter reporter;
    return RunWithSummary(argc, argv, reporter);
}
