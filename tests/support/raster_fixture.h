#pragma once
// A small render target with a depth buffer and helpers that draw pre-transformed
// primitives, shared by the rasterizer tests.
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/d3d8/raster/pipeline.h"

namespace raster_test {

struct ScreenVertex {  // FVF 0x144
    float x, y, z, rhw;
    DWORD diffuse;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct LitVertex {  // FVF 0x2D2
    float x, y, z;
    float nx, ny, nz;
    DWORD diffuse;
    DWORD specular;
    float u0, v0, u1, v1;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

inline DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// Test targets are tiny, so with more than one thread every draw is queued and the bands
// are a few rows high: the threaded path runs even for a single small triangle.
inline raster::ThreadingOptions TestThreading(int threads)
{
    raster::ThreadingOptions options;
    options.threads = threads;
    options.bandRows = 3;
    options.inlinePixels = 0;
    return options;
}

// QUORVEX_RASTER_THREADS picks the thread count of every Target (one when unset), so the
// whole suite can be run again on several threads.
inline int TestThreadCount()
{
    const char* setting = std::getenv("QUORVEX_RASTER_THREADS");
    if (setting == nullptr) {
        return 1;
    }
    int threads = 1;
    return raster::RasterThreadsFor(setting, std::thread::hardware_concurrency(), &threads, nullptr) ? threads : 1;
}

class Target {
public:
    Target(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8)
        : width_(width), height_(height), colour_(width * height, 0), depth_(width * height, 1.0f)
    {
        view_.bits = colour_.data();
        view_.width = width;
        view_.height = height;
        view_.pitch = static_cast<INT>(width * 4);
        view_.format = format;
        depthView_.bits = depth_.data();
        depthView_.width = width;
        depthView_.height = height;
        depthView_.pitch = static_cast<INT>(width * 4);
        raster::ResetPipelineState(&state, width, height);
        // Plain 2D defaults for the tests: no culling, no lighting, untextured.
        state.renderStates[D3DRS_CULLMODE] = D3DCULL_NONE;
        state.renderStates[D3DRS_LIGHTING] = FALSE;
        state.stageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        state.stageStates[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
        state.stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
        state.stageStates[0][D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
        pipeline.SetThreading(TestThreading(TestThreadCount()));
    }
    ~Target() { pipeline.Flush(); }  // before the buffers go
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Pixel access draws what is queued first.
    uint32_t& Pixel(int x, int y)
    {
        pipeline.Flush();
        return colour_[static_cast<size_t>(y) * width_ + x];
    }
    float& Depth(int x, int y)
    {
        pipeline.Flush();
        return depth_[static_cast<size_t>(y) * width_ + x];
    }
    void Fill(uint32_t c)
    {
        pipeline.Flush();
        std::fill(colour_.begin(), colour_.end(), c);
    }
    UINT Width() const { return width_; }
    UINT Height() const { return height_; }

    HRESULT Draw(D3DPRIMITIVETYPE type, UINT count, DWORD fvf, const void* vertices, UINT stride, UINT vertexCount,
                 const WORD* indices = nullptr, UINT indexCount = 0, bool withDepth = true)
    {
        raster::DrawCall call;
        call.type = type;
        call.primitiveCount = count;
        call.fvf = fvf;
        call.vertices = vertices;
        call.stride = stride;
        call.vertexCount = vertexCount;
        call.indices = indices;
        call.indexCount = indexCount;
        return pipeline.Draw(state, view_, withDepth ? &depthView_ : nullptr, call);
    }

    HRESULT DrawScreen(D3DPRIMITIVETYPE type, UINT count, const ScreenVertex* v, UINT vertexCount)
    {
        return Draw(type, count, kScreenFvf, v, sizeof(ScreenVertex), vertexCount);
    }

    // An axis-aligned quad from (x0, y0) to (x1, y1) as two triangles, texture 0..1.
    HRESULT Quad(float x0, float y0, float x1, float y1, DWORD colour, float z = 0.5f, float u0 = 0.0f, float v0 = 0.0f,
                 float u1 = 1.0f, float v1 = 1.0f)
    {
        ScreenVertex q[6] = {{x0, y0, z, 1.0f, colour, u0, v0}, {x1, y0, z, 1.0f, colour, u1, v0},
                             {x1, y1, z, 1.0f, colour, u1, v1}, {x0, y0, z, 1.0f, colour, u0, v0},
                             {x1, y1, z, 1.0f, colour, u1, v1}, {x0, y1, z, 1.0f, colour, u0, v1}};
        return DrawScreen(D3DPT_TRIANGLELIST, 2, q, 6);
    }

    HRESULT Clear(DWORD flags, D3DCOLOR colour, float z, DWORD rectCount = 0, const D3DRECT* rects = nullptr)
    {
        return pipeline.Clear(state, view_, &depthView_, rectCount, rects, flags, colour, z, 0);
    }

    // Binds a single-level texture to a stage.
    void BindTexture(int stage, const void* bits, UINT width, UINT height, INT pitch, D3DFORMAT format)
    {
        raster::TextureView& t = state.textures[stage];
        t = raster::TextureView{};
        t.levelCount = 1;
        t.levels[0].bits = bits;
        t.levels[0].width = width;
        t.levels[0].height = height;
        t.levels[0].pitch = pitch;
        t.levels[0].format = format;
    }

    raster::PipelineState state;
    raster::Pipeline pipeline;

private:
    UINT width_;
    UINT height_;
    std::vector<uint32_t> colour_;
    std::vector<float> depth_;
    raster::RenderTargetView view_;
    raster::DepthBufferView depthView_;
};

// Channel-wise comparison with a tolerance, for readable failures.
inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xFF);
        int cb = static_cast<int>((b >> shift) & 0xFF);
        if (ca - cb > tolerance || cb - ca > tolerance) {
            return false;
        }
    }
    return true;
}

}  // namespace raster_test
