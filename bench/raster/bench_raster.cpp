// Fill-rate benchmarks of the software pipeline at 800 x 600, pre-transformed vertices.
// After the Google Benchmark output the binary prints one summary line per case with the
// median over its repetitions, in the form the benchmark script collects.
//
// Each case runs on one thread (every draw rasterized before it returns) and on all cores:
// there a frame of several layers is queued and then flushed, as the device does at Present.
// QUORVEX_RASTER_THREADS sets what "all cores" means.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/median_summary_reporter.h"
#include "platform/d3d8/raster/pipeline.h"

namespace {

constexpr UINT kWidth = 800;
constexpr UINT kHeight = 600;
constexpr int kLayersPerFrame = 8;  // full-screen quads a frame when drawn on all cores

struct ScreenVertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class Scene {
public:
    explicit Scene(int threads = 1)
        : colour_(kWidth * kHeight, 0xFF204060), depth_(kWidth * kHeight, 1.0f), texture_(256 * 256)
    {
        for (UINT y = 0; y < 256; ++y) {
            for (UINT x = 0; x < 256; ++x) {
                texture_[y * 256 + x] = ((x ^ y) << 24) | (x << 16) | (y << 8) | ((x + y) & 0xFF);
            }
        }
        target_ =
            raster::RenderTargetView{colour_.data(), kWidth, kHeight, static_cast<INT>(kWidth * 4), D3DFMT_X8R8G8B8};
        depthView_ = raster::DepthBufferView{depth_.data(), kWidth, kHeight, static_cast<INT>(kWidth * 4)};
        raster::ResetPipelineState(&state, kWidth, kHeight);
        DWORD* rs = state.renderStates;
        rs[D3DRS_CULLMODE] = D3DCULL_NONE;
        rs[D3DRS_LIGHTING] = FALSE;
        rs[D3DRS_ZWRITEENABLE] = FALSE;  // 2D layers test depth but never write it
        raster::ThreadingOptions threading;
        threading.threads = threads;
        pipeline_.SetThreading(threading);
    }

    void Flush() { pipeline_.Flush(); }

    void Untextured()
    {
        DWORD* ts = state.stageStates[0];
        ts[D3DTSS_COLOROP] = D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
    }

    void Textured(DWORD filter)
    {
        raster::TextureView& t = state.textures[0];
        t.levelCount = 1;
        t.levels[0] = raster::TextureLevelView{texture_.data(), 256, 256, 1024, D3DFMT_A8R8G8B8};
        DWORD* ts = state.stageStates[0];
        ts[D3DTSS_COLOROP] = D3DTOP_MODULATE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
        ts[D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_DIFFUSE;
        ts[D3DTSS_MAGFILTER] = ts[D3DTSS_MINFILTER] = filter;
    }

    void Blend(DWORD src, DWORD dest)
    {
        state.renderStates[D3DRS_ALPHABLENDENABLE] = TRUE;
        state.renderStates[D3DRS_SRCBLEND] = src;
        state.renderStates[D3DRS_DESTBLEND] = dest;
    }

    void Draw(D3DPRIMITIVETYPE type, UINT count, const ScreenVertex* v, UINT vertexCount)
    {
        raster::DrawCall call;
        call.type = type;
        call.primitiveCount = count;
        call.fvf = kScreenFvf;
        call.vertices = v;
        call.stride = sizeof(ScreenVertex);
        call.vertexCount = vertexCount;
        pipeline_.Draw(state, target_, &depthView_, call);
    }

    // A full-screen quad, texture repeated about three times across.
    void FullScreenQuad()
    {
        const float w = kWidth, h = kHeight;
        ScreenVertex q[6] = {{0, 0, 0.5f, 1, 0xFFFF8040, 0, 0},       {w, 0, 0.5f, 1, 0xC040FF80, 3.1f, 0},
                             {w, h, 0.5f, 1, 0x808040FF, 3.1f, 2.3f}, {0, 0, 0.5f, 1, 0xFFFF8040, 0, 0},
                             {w, h, 0.5f, 1, 0x808040FF, 3.1f, 2.3f}, {0, h, 0.5f, 1, 0xE0FFFFFF, 0, 2.3f}};
        Draw(D3DPT_TRIANGLELIST, 2, q, 6);
    }

    raster::PipelineState state;

private:
    std::vector<uint32_t> colour_;
    std::vector<float> depth_;
    std::vector<uint32_t> texture_;
    raster::RenderTargetView target_;
    raster::DepthBufferView depthView_;
    raster::Pipeline pipeline_;
};

// Threads of the "all cores" cases.
int AllCores()
{
    return raster::RasterThreadsFromEnvironment();
}

void RunFill(benchmark::State& st, Scene& scene, int threads)
{
    const int layers = threads > 1 ? kLayersPerFrame : 1;
    for (auto _ : st) {
        for (int i = 0; i < layers; ++i) {
            scene.FullScreenQuad();
        }
        scene.Flush();
        benchmark::ClobberMemory();
    }
    st.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(st.iterations()) * layers * kWidth * kHeight / 1e6,
                                               benchmark::Counter::kIsRate);
}

void FillOpaqueGouraud(benchmark::State& st, int threads)
{
    Scene scene(threads);
    scene.Untextured();
    RunFill(st, scene, threads);
}

void FillTexturedBlend(benchmark::State& st, int threads)
{
    Scene scene(threads);
    scene.Textured(D3DTEXF_LINEAR);
    scene.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    RunFill(st, scene, threads);
}

void FillAdditiveSprite(benchmark::State& st, int threads)
{
    Scene scene(threads);
    scene.Textured(D3DTEXF_POINT);
    scene.Blend(D3DBLEND_ONE, D3DBLEND_ONE);
    RunFill(st, scene, threads);
}

void SmallTriangles(benchmark::State& st, int threads)
{
    Scene scene(threads);
    scene.Untextured();
    // Right triangles with legs of 5.657 pixels (area 16) tiled over the screen.
    std::vector<ScreenVertex> v;
    const float leg = 5.656854f;
    for (float y = 0; y + leg <= kHeight; y += leg) {
        for (float x = 0; x + leg <= kWidth; x += leg) {
            DWORD c = 0xFF000000u | (static_cast<DWORD>(x) << 16) | static_cast<DWORD>(y);
            v.push_back({x + 0.3f, y + 0.2f, 0.5f, 1, c, 0, 0});
            v.push_back({x + leg + 0.3f, y + 0.2f, 0.5f, 1, c ^ 0xFF00, 0, 0});
            v.push_back({x + 0.3f, y + leg + 0.2f, 0.5f, 1, c ^ 0xFF, 0, 0});
        }
    }
    UINT triangles = static_cast<UINT>(v.size() / 3);
    for (auto _ : st) {
        scene.Draw(D3DPT_TRIANGLELIST, triangles, v.data(), static_cast<UINT>(v.size()));
        scene.Flush();
        benchmark::ClobberMemory();
    }
    st.counters["Mtri/s"] =
        benchmark::Counter(static_cast<double>(st.iterations()) * triangles / 1e6, benchmark::Counter::kIsRate);
}

// Rates over wall-clock time: the drawing threads' work is not in the calling thread's CPU
// time, and the peer's figures are wall-clock ones.
void Register(const char* name, void (*run)(benchmark::State&, int))
{
    benchmark::RegisterBenchmark(name, run, 1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
    const std::string allCores = std::string(name) + " (all cores)";
    benchmark::RegisterBenchmark(allCores.c_str(), run, AllCores())
        ->Repetitions(5)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    Register("fill opaque-gouraud", FillOpaqueGouraud);
    Register("fill textured-blend", FillTexturedBlend);
    Register("fill additive-sprite", FillAdditiveSprite);
    Register("small-triangles", SmallTriangles);
    RateReporter reporter;
    const int result = RunWithSummary(argc, argv, reporter);
    std::printf("raster threads (all cores): %d\n", AllCores());
    return result;
}
