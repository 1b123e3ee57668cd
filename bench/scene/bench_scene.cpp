// A frame of the scene flushed to an 800 x 600 software back buffer: the overlay (400 text
// glyphs, 200 sprites, 100 lines) and the world (2,000 lit triangles under fog), each queued
// and drawn by SceneManager::Frame. Ends with one "NAME frame: N us" line each (medians).
#include <benchmark/benchmark.h>

#include "bench/support/bench_engine.h"
#include "bench/support/median_summary_reporter.h"
#include "engine/game_engine.h"
#include "materials/material_manager.h"
#include "scene/scene_manager.h"

namespace {

// Engine and materials shared by both scene benchmarks.
struct SceneWorld {
    GameEngine* engine = nullptr;
    MaterialClass* font = nullptr;
    MaterialClass* sprite = nullptr;
};

SceneWorld& World()
{
    // Built once per process, so the world benchmark reuses the engine the overlay benchmark set
    // up.
    static SceneWorld world = [] {
        const BenchEngine bench = CreateBenchEngine("quorvex-bench-scene");
        SceneWorld w;
        w.engine = bench.engine;
        w.font = bench.font;
        w.sprite = w.engine->materialManager->CreateSolidMaterial(32, 32, "sprite.tga", 255, 128, 0, 128);
        return w;
    }();
    return world;
}

void OverlayFrame(benchmark::State& state)
{
    SceneWorld& w = World();
    SceneManager* scene = w.engine->sceneManager;
    scene->SetFont(w.font);
    for (auto _ : state) {
        for (int line = 0; line < 20; ++line) {
            scene->DrawTextLiteral(10.0f, 10.0f + static_cast<float>(line) * 18.0f, 16.0f, "Score 0012345 Lives3");
        }
        for (int i = 0; i < 200; ++i) {
            // Ten rows of 20 sprites: x runs from 0 to 722 in steps of 38, y from 300 to 552 in
            // steps of 28.
            scene->DrawSprite(static_cast<float>(i % 20) * 38.0f, 300.0f + static_cast<float>(i / 20) * 28.0f, 0.0f,
                              w.sprite, 255, 255, 255, 255, i % 4, -1.0f);
        }
        for (int i = 0; i < 100; ++i) {
            // Each line crosses the screen from the left edge at y = 6i to the right edge at y =
            // 600 − 6i.
            scene->DrawLine(0.0f, static_cast<float>(i) * 6.0f, 800.0f, 600.0f - static_cast<float>(i) * 6.0f, 0, 255,
                            0, 255);
        }
        // Text, sprites and lines are queued above and drawn only here, inside BeginScene and
        // EndScene.
        w.engine->device->BeginScene();
        scene->Frame();
        w.engine->device->EndScene();
    }
}

void WorldFrame(benchmark::State& state)
{
    SceneWorld& w = World();
    SceneManager* scene = w.engine->sceneManager;
    // Fog is set once, before the loop. The lights and triangles are re-added on every iteration.
    scene->SetFog(40, 40, 80, 3, 10.0f, 30.0f);
    for (auto _ : state) {
        scene->AddPointLight(0.0f, 3.0f, 0.0f, 1.0f, 0.8f, 0.6f, 40.0f);
        scene->AddPointLight(4.0f, 3.0f, 4.0f, 0.2f, 0.4f, 1.0f, 40.0f);
        for (int i = 0; i < 2000; ++i) {
            // 50 columns × 40 rows of 0.4-unit cells: x runs from −10 to 9.6 and z from −8 to 7.6.
            const float x = static_cast<float>(i % 50) * 0.4f - 10.0f;
            const float z = static_cast<float>(i / 50) * 0.4f - 8.0f;
            // Each cell gives one triangle of its quad, with a normal of (0, 1, 0) and white
            // vertex colour.
            WorldVertex a = {x, 0.0f, z, 0, 1, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0};
            WorldVertex b = {x + 0.4f, 0.0f, z + 0.4f, 0, 1, 0, 0xFFFFFFFFu, 0, 1, 1, 0, 0};
            WorldVertex c = {x + 0.4f, 0.0f, z, 0, 1, 0, 0xFFFFFFFFu, 0, 1, 0, 0, 0};
            scene->AddWorldTriangle(&a, &b, &c, nullptr, &Matrix4::kIdentity);
        }
        w.engine->device->BeginScene();
        scene->Frame();
        w.engine->device->EndScene();
    }
}

BENCHMARK(OverlayFrame)->Name("overlay")->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorldFrame)->Name("world")->Repetitions(5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    FrameTimeReporter reporter;
    return RunWithSummary(argc, argv, reporter);
}
