// Loading a generated 3DS model of 20,000 faces (a 100 x 100 grid of textured quads) through
// the Scene Manager: the file read, the chunk walk, the groups, collision records and vertex
// buffers. Ends with the line "3ds load: N MB/s" (the median of the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_engine.h"
#include "bench/support/median_summary_reporter.h"
#include "engine/game_engine.h"
#include "materials/material_manager.h"
#include "scene/models/group_class.h"
#include "scene/models/model_class.h"
#include "scene/scene_manager.h"
#include "tests/support/chunk_writer_3ds.h"

namespace {

// 100 × 100 quads give 101 × 101 = 10,201 vertices and 20,000 faces. The largest index, 10,200,
// fits the 16-bit face indices.
constexpr int kGridSide = 100;  // quads a side: two faces each

std::vector<uint8_t> GridModel()
{
    const uint8_t grey[3] = {64, 64, 64};
    const uint8_t white[3] = {255, 255, 255};
    // The whole file is generated in memory. The lambda writes one material and one named object
    // holding the mesh.
    return chunks_3ds::EditorFile([&](chunks_3ds::ChunkWriter& w) {
        w.Material("Grid", "grid.tga", grey, white, grey);
        w.Begin(0x4000).Name("Grid").Begin(0x4100);
        std::vector<chunks_3ds::ChunkWriter::Xyz> vertices;
        std::vector<chunks_3ds::ChunkWriter::Uv> coords;
        for (int y = 0; y <= kGridSide; ++y) {
            for (int x = 0; x <= kGridSide; ++x) {
                vertices.push_back(
                    {static_cast<float>(x), static_cast<float>(y), static_cast<float>((x * y) % 7) * 0.1f});
                coords.push_back({static_cast<float>(x) / kGridSide, static_cast<float>(y) / kGridSide});
            }
        }
        std::vector<chunks_3ds::ChunkWriter::Face> faces;
        std::vector<uint16_t> all;
        for (int y = 0; y < kGridSide; ++y) {
            for (int x = 0; x < kGridSide; ++x) {
                // For x = 0, y = 0: a = 0, b = 1, c = 101, d = 102. This gives the faces (0, 1,
                // 102) and (0, 102, 101).
                const uint16_t a = static_cast<uint16_t>(y * (kGridSide + 1) + x);
                const uint16_t b = static_cast<uint16_t>(a + 1);
                const uint16_t c = static_cast<uint16_t>(a + kGridSide + 1);
                const uint16_t d = static_cast<uint16_t>(c + 1);
                faces.push_back({a, b, d, 7});
                faces.push_back({a, d, c, 7});
            }
        }
        // Face indices 0 to 19,999 all go into the single "Grid" material group.
        for (size_t i = 0; i < faces.size(); ++i) {
            all.push_back(static_cast<uint16_t>(i));
        }
        w.VertexList(vertices);
        w.MapCoords(coords);
        w.FaceList(faces, {{"Grid", all}});
        // Each End closes one of the two Begin calls, innermost first.
        w.End().End();
    });
}

struct ModelBench {
    GameEngine* engine = nullptr;
    std::string file;
    double megabytes = 0.0;
};

ModelBench& Bench()
{
    // Built once. It makes the engine and the texture, writes the 3DS file to the working
    // directory, and records its size.
    static ModelBench bench = [] {
        ModelBench b;
        b.engine = CreateBenchEngine("quorvex-bench-models").engine;
        // The map is found loaded, so every load makes its material the same way.
        b.engine->materialManager->CreateSolidTexture(4, 4, "grid.tga", 255, 255, 255, 255);
        const std::vector<uint8_t> bytes = GridModel();
        b.file = (std::filesystem::current_path() / "grid.3ds").string();
        chunks_3ds::WriteFile(b.file, bytes);
        // Megabytes of the 3DS file on disk. Each load is counted against this figure.
        b.megabytes = static_cast<double>(bytes.size()) / 1e6;
        return b;
    }();
    return bench;
}

void Load3ds(benchmark::State& state)
{
    ModelBench& bench = Bench();
    SceneManager* scene = bench.engine->sceneManager;
    MaterialManager* materials = bench.engine->materialManager;
    int64_t faces = 0;
    for (auto _ : state) {
        ModelClass* model = scene->LoadModel(bench.file.c_str(), 1.0f, true, 50.0f);
        if (model == nullptr) {
            // After SkipWithError the loop must be left. Breaking stops further loads of a file
            // that does not load.
            state.SkipWithError("the model did not load");
            break;
        }
        // The teardown is untimed so only the load is measured. Every group's material is deleted
        // and the model killed and purged, so the next load builds all of it again.
        state.PauseTiming();
        faces = 0;
        for (GroupClass* g = FirstGroup(model); g != nullptr; g = NextGroup(g)) {
            faces += g->triangleCount;
            materials->DeleteMaterial(g->material, 0);
        }
        scene->Kill(model);
        // Kill only marks the model. The PurgeDead calls that follow are what free it and the
        // deleted materials before the next load.
        scene->PurgeDead();
        materials->PurgeDead();
        state.ResumeTiming();
    }
    state.counters["MB/s"] = benchmark::Counter(bench.megabytes, benchmark::Counter::kIsIterationInvariantRate);
    // The face count of the last load, which should be 20,000 for this grid.
    state.counters["faces"] = static_cast<double>(faces);
}

BENCHMARK(Load3ds)->Name("3ds load")->Repetitions(5)->Unit(benchmark::kMillisecond);

// "3ds load: N MB/s" from the run's "MB/s" counter.
class LoadRateReporter : public MedianSummaryReporter {
protected:
    // Runs without an "MB/s" counter return false and are left out of the summary. Otherwise the
    // counter's value is taken as the measure.
    bool Measure(const Run& run, double* value, std::string* unit) const override
    {
        const auto found = run.counters.find("MB/s");
        if (found == run.counters.end()) {
            return false;
        }
        *value = found->second.value;
        *unit = "MB/s";
        return true;
    }
    void PrintLine(const std::string& name, double median, const std::string& unit) const override
    {
        std::printf("%s: %.1f %s\n", name.c_str(), median, unit.c_str());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    LoadRateReporter reporter;
    return RunWithSummary(argc, argv, reporter);
}
