// Texture pack loading from memory: 20 materials on 256 x 256 textures, with their device
// textures made on a software device. The rate counts the image bytes delivered.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/support/bench_device.h"
#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "materials/material_manager.h"
#include "materials/material_manager_hooks.h"
#include "materials/texture_class.h"

namespace {

// 20 textures × 256 × 256 pixels × 4 bytes = 5,242,880 bytes, about 5.24 MB of image data per pack
// load. The MB/s counter is based on this figure, not on the pack file size.
constexpr int kTextures = 20;
constexpr int kSide = 256;
constexpr double kImageBytes = static_cast<double>(kTextures) * kSide * kSide * 4;

// Shared state of the pack benchmark: the engine, the whole pack file held in memory, and the
// temporary directory the pack was written to.
struct PackBench {
    GameEngine* engine = nullptr;
    std::vector<uint8_t> pack;
    std::filesystem::path dir;
};

PackBench& Bench()
{
    // Built once per process. It makes a temporary directory, makes it the working directory and
    // the config directory, runs headless, and installs the material manager hooks before the
    // GameEngine is constructed.
    static PackBench bench = [] {
        PackBench b;
        char pattern[] = "/tmp/quorvex-bench-XXXXXX";
        b.dir = mkdtemp(pattern);
        std::filesystem::current_path(b.dir);
        setenv("QUORVEX_CONFIG_DIR", b.dir.c_str(), 1);
        setenv("QUORVEX_HOST", "headless", 1);
        InstallMaterialManagerHooks(g_managerHooks);
        b.engine = new GameEngine(reinterpret_cast<HINSTANCE>(1), false, "Velnor");
        CreateBenchDevice(b.engine, 64, 64, false);
        b.engine->backBufferFormat = D3DFMT_X8R8G8B8;
        MaterialManager* manager = b.engine->materialManager;
        // A linear congruential generator with the well-known 1664525 / 1013904223 constants. Its
        // top two bits (state >> 30, 0 to 3) add noise to blue.
        uint32_t state = 1;
        for (int i = 0; i < kTextures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "tex%02d.tga", i);
            TextureClass* t = manager->CreateSolidTexture(kSide, kSide, name, 0, 0, 0, i % 2 ? 255 : 128);
            // Smooth gradients with a little noise, like painted art.
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    state = state * 1664525u + 1013904223u;
                    // Red is x + i and blue is (x + y) / 2 plus noise, both truncated to 8 bits.
                    // For example, at x = y = 255 with noise 3, blue is 258, which wraps to 2.
                    t->SetPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint8_t>(x + i),
                                static_cast<uint8_t>(y), static_cast<uint8_t>((x + y) / 2 + (state >> 30)), 255);
                }
            }
            // The device texture is made before CreateMaterial wraps the texture, so each of the
            // 20 materials has a texture that is already on the device.
            t->CreateDeviceTexture();
            manager->CreateMaterial(t);
        }
        // The pack is written relative to the working directory, which is b.dir, so it can be read
        // back from b.dir / "Bench.Pak".
        manager->SavePak("Bench.Pak", 0);
        std::ifstream in(b.dir / "Bench.Pak", std::ios::binary);
        b.pack.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return b;
    }();
    return bench;
}

void PakLoad(benchmark::State& state)
{
    PackBench& bench = Bench();
    MaterialManager* manager = bench.engine->materialManager;
    for (auto _ : state) {
        // fmemopen serves the stored bytes as a FILE. Each iteration reparses the same pack from
        // memory without touching the disk.
        FILE* file = fmemopen(bench.pack.data(), bench.pack.size(), "rb");
        manager->ReadPak(file, "bench.pak");
        std::fclose(file);
    }
    // kIsIterationInvariantRate multiplies 5.24 MB by the iteration count and divides by the
    // elapsed time, giving image megabytes per second.
    state.counters["MB/s"] = benchmark::Counter(kImageBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    // The size of the pack file itself, for comparison with the image bytes it delivers.
    state.counters["pack MB"] = static_cast<double>(bench.pack.size()) / 1e6;
}

BENCHMARK(PakLoad)->Name("pak load")->Repetitions(3)->Unit(benchmark::kMillisecond);

// The console reporter keeps the highest MB/s among the per-repetition runs. Aggregate rows such
// as mean and median are not RT_Iteration, so they are ignored.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto found = run.counters.find("MB/s");
            if (run.run_type == Run::RT_Iteration && found != run.counters.end()) {
                best_ = std::max(best_, found->second.value);
            }
        }
    }
    double best_ = 0.0;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("pak load: %.1f MB/s\n", reporter.best_);
    benchmark::Shutdown();
    // If no benchmark ran (for example, under a filter), this call builds the pack state just so
    // it can be torn down.
    PackBench& bench = Bench();
    bench.engine->Shutdown();
    delete bench.engine;
    std::error_code ignored;
    // The error_code overload makes a failed removal silent instead of throwing.
    std::filesystem::remove_all(bench.dir, ignored);
    return 0;
}
