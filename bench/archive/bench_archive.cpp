// Archive save and load of 5 MB of mixed data (text, zeros, noise): MB/s and ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "archive/gfs.h"
#include "foundation/random.h"

namespace {

constexpr size_t kSize = 5000000;

// Built once on the first call and kept for every benchmark: 4096-byte stretches cycling through
// repeated text, zeros and noise, so compression sees easy, trivial and hard input in about equal
// shares.
const std::vector<uint8_t>& MixedData()
{
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(kSize);
        const char* text = "Graphics { StartUp { Width 800 ; Height 600 ; Title \"Quorvex\" ; } } ";
        const size_t textLength = std::strlen(text);
        // A fixed start state: the noise, and so the ratio, is the same on every run.
        uint32_t state = 1;
        for (size_t i = 0; i < kSize; ++i) {
            state = state * 1664525u + 1013904223u;
            // Bytes 0 to 4095 are text, 4096 to 8191 zeros, 8192 to 12287 noise, then the cycle
            // repeats.
            switch ((i / 4096) % 3) {
            case 0:
                bytes[i] = static_cast<uint8_t>(text[i % textLength]);
                break;
            case 1:
                bytes[i] = 0;
                break;
            default:
                bytes[i] = static_cast<uint8_t>(state >> 24);
                break;
            }
        }
        return bytes;
    }();
    return data;
}

// One full save; the result is empty when Process does not report 1, and Destroy(true) ends each
// archive before the next Prepare.
std::vector<uint8_t> SaveImage(bool scramble, bool compress)
{
    const std::vector<uint8_t>& data = MixedData();
    GFS::Prepare(GFS::kModeSave, scramble, compress, false);
    GFS::Serialize(const_cast<uint8_t*>(data.data()), static_cast<uint32_t>(data.size()), 0.0f);
    std::vector<uint8_t> image;
    if (GFS::Process() == 1) {
        const uint8_t* block = static_cast<const uint8_t*>(GFS::Block());
        image.assign(block, block + GFS::FileSize());
    }
    GFS::Destroy(true);
    return image;
}

void Save(benchmark::State& state, bool scramble, bool compress)
{
    // Runs before timing starts; the timed loop covers Prepare, Serialize, Process and the copy of
    // the image.
    Random::Init();
    size_t imageSize = 0;
    for (auto _ : state) {
        imageSize = SaveImage(scramble, compress).size();
    }
    // Throughput counts the 5 MB input, not the image; the ratio is the last image over the input,
    // so 2,500,000 bytes would give 0.5.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    state.counters["ratio"] = static_cast<double>(imageSize) / kSize;
}

void Load(benchmark::State& state, bool scramble, bool compress)
{
    Random::Init();
    // The image is made once, outside the timed loop, so only loading is measured.
    const std::vector<uint8_t> image = SaveImage(scramble, compress);
    std::vector<uint8_t> out(kSize);
    for (auto _ : state) {
        GFS::Prepare(GFS::kModeLoad, false, false, false);
        std::memcpy(GFS::Block(), image.data(), image.size());
        // Tells the archive how many bytes of the block hold the file, as a load from disk would.
        GFS::SetLoadedSize(static_cast<uint32_t>(image.size()));
        if (GFS::Process() == 1) {
            GFS::Serialize(out.data(), static_cast<uint32_t>(out.size()), 0.0f);
        }
        GFS::Destroy(true);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    state.counters["ratio"] = static_cast<double>(image.size()) / kSize;
}

// The flags are scramble, then compress.
void BM_SavePlain(benchmark::State& state)
{
    Save(state, false, false);
}
void BM_SaveCompressed(benchmark::State& state)
{
    Save(state, false, true);
}
void BM_SaveScrambled(benchmark::State& state)
{
    Save(state, true, false);
}
void BM_SaveCompressedScrambled(benchmark::State& state)
{
    Save(state, true, true);
}
void BM_LoadCompressed(benchmark::State& state)
{
    Load(state, false, true);
}
void BM_LoadScrambled(benchmark::State& state)
{
    Load(state, true, false);
}
void BM_LoadCompressedScrambled(benchmark::State& state)
{
    Load(state, true, true);
}

}  // namespace

BENCHMARK(BM_SavePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveScrambled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCompressedScrambled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScrambled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCompressedScrambled)->Unit(benchmark::kMillisecond);
// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
