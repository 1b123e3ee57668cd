// One particle update of 10,000 live 2D particles, each pushed by a random force, moved and
// queued as a rotated sprite for the scene. Ends with "particles 10000: N us" (the median).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/support/bench_engine.h"
#include "bench/support/median_summary_reporter.h"
#include "engine/game_engine.h"
#include "foundation/random.h"
#include "materials/material_manager.h"
#include "particles/particle_def.h"
#include "particles/particle_functions.h"
#include "particles/particle_manager.h"
#include "particles/particle_vocabulary.h"
#include "scene/scene_manager.h"

namespace {

// The number of particles emitted once at setup and updated on every iteration.
constexpr int kParticles = 10000;

struct ParticleWorld {
    GameEngine* engine = nullptr;
    ParticleManager* particles = nullptr;
};

ParticleWorld& World()
{
    // Built once per process. The 10,000 particles are emitted here, and every repetition updates
    // the same population.
    static ParticleWorld world = [] {
        const BenchEngine bench = CreateBenchEngine("quorvex-bench-particles");
        ParticleWorld w;
        w.engine = bench.engine;
        w.particles = new ParticleManager();
        // The global manager pointer is set to this manager before any definition is made or
        // emitted from.
        g_particleManager = w.particles;
        ParticleDef* def = w.particles->NewDefinition();
        def->material = w.engine->materialManager->CreateSolidMaterial(8, 8, "spark.tga", 255, 200, 100, 255);
        def->Is2D = 1;
        def->Life = 1.0e9f;  // they live through every repetition
        def->SetInitRad(2.0f);
        def->SetDestRad(1.0f);
        def->SetInitColour({1.0f, 0.8f, 0.4f, 1.0f});
        def->SetDestColour({1.0f, 0.0f, 0.0f, 0.0f});
        def->ForceChaos = {0.05f, 0.05f, 0.0f};
        def->Drag = 0.1f;
        def->force = force_basic;
        def->move = move_basic;
        def->DirSource = kDirSourceVel;
        // A fixed seed gives every process the same random state at emission.
        Random::ResetSeed(17, 29);
        for (int i = 0; i < kParticles; ++i) {
            // A grid of 100 columns × 100 rows. x runs from 20 to 20 + 99 × 7.6 = 772.4 and y from
            // 20 to 574.4, inside the 800 × 600 screen.
            const Vector3 at = {20.0f + static_cast<float>(i % 100) * 7.6f, 20.0f + static_cast<float>(i / 100) * 5.6f,
                                0.0f};
            const Vector3 heading = {1.0f, 0.5f, 0.0f};
            // Every particle starts with the same heading, (1, 0.5, 0). The loop only varies the
            // position.
            def->Emit(&at, &heading, 1.0f, nullptr);
        }
        return w;
    }();
    return world;
}

void UpdateAndQueue(benchmark::State& state)
{
    ParticleWorld& w = World();
    SceneManager* scene = w.engine->sceneManager;
    for (auto _ : state) {
        // Nothing flushes the queue here, so the count is reset by hand. Each update then queues
        // into a queue that starts at zero triangles.
        scene->screenTriangles->count = 0;
        w.particles->Update(1.0f / 60.0f);
        // Keeps the compiler from discarding the update's effect on the queue.
        benchmark::DoNotOptimize(scene->screenTriangles->count);
    }
    state.counters["live"] = static_cast<double>(w.particles->liveParticleCount);
    // The triangle count of the last update halved, taking two triangles per sprite.
    state.counters["sprites"] = static_cast<double>(scene->screenTriangles->count / 2);
}

BENCHMARK(UpdateAndQueue)->Name("particles 10000")->Repetitions(5)->Unit(benchmark::kMicrosecond);

// "NAME: N us": the benchmark's name already says what a frame is.
class ParticleReporter : public FrameTimeReporter {
protected:
    // Prints the benchmark name as is, with no " frame" suffix, and rounds to whole units.
    void PrintLine(const std::string& name, double median, const std::string& unit) const override
    {
        std::printf("%s: %.0f %s\n", name.c_str(), median, unit.c_str());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    ParticleReporter reporter;
    return RunWithSummary(argc, argv, reporter);
}
