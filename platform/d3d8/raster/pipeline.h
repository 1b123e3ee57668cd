#pragma once
// The software pipeline behind the Direct3D 8 device: the fixed-function vertex pipeline
// (transform, lighting, fog, clipping), rasterization and the pixel pipeline (texture
// stages, specular, fog, alpha test, depth, blending).
//
// The device keeps its state in a PipelineState, owns every pixel buffer and hands the
// pipeline views of them; the pipeline only reads the state and the views, and writes the
// render target and the depth buffer. A draw call derives what it needs from the state
// each time (combined matrix, the span routine for the current pixel state), so the
// device just stores what it is given, with no dirty tracking.
//
// With more than one thread, a draw's primitives are queued after the vertex stage and
// binned to bands of rows, which a pool of threads rasterizes when the queue is flushed;
// see Pipeline::Flush for when the owner must flush.
#include <cstdint>

#include "platform/d3d8/raster/raster_threads.h"
#include "platform/d3d8/raster/span_path.h"
#include "platform/types/d3d8_types.h"

namespace raster {

constexpr int kMaxStages = 8;      // texture stages 0..7
constexpr int kMaxLights = 8;      // light slots; the device reports MaxActiveLights = 8
constexpr int kMaxMipLevels = 16;  // enough for 32768 texels a side

// One mip level as the device stores it: rows top-down in memory (row 0 is v = 0), pitch
// in bytes. Formats read: A8R8G8B8, X8R8G8B8, A4R4G4B4, R5G6B5, X1R5G5B5, A1R5G5B5.
struct TextureLevelView {
    const void* bits = nullptr;
    UINT width = 0;
    UINT height = 0;
    INT pitch = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

// A texture bound to a stage. levelCount 0 means no texture bound: TEXTURE arguments of
// that stage read opaque white, so an unbound stage leaves the colour as it is.
struct TextureView {
    UINT levelCount = 0;
    TextureLevelView levels[kMaxMipLevels];
};

// Everything a draw reads. Render states are indexed by D3DRENDERSTATETYPE value and stage
// states by D3DTEXTURESTAGESTATETYPE value; float states (FOGSTART, FOGEND, FOGDENSITY)
// hold their bit patterns, as SetRenderState passes them.
struct PipelineState {
    DWORD renderStates[D3DRS_STATE_COUNT];
    DWORD stageStates[kMaxStages][D3DTSS_STATE_COUNT];
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DVIEWPORT8 viewport;
    D3DMATERIAL8 material;
    D3DLIGHT8 lights[kMaxLights];
    BOOL lightEnabled[kMaxLights];
    TextureView textures[kMaxStages];
};

// Fills a state with the platform's documented defaults for a device whose back buffer is
// width x height: identity matrices, a full-target viewport with depth 0..1, the default
// material (all zero), no lights, no textures, and every documented render-state and
// stage-state default (stage 0 MODULATE / SELECTARG1, other stages DISABLE, ...).
void ResetPipelineState(PipelineState* state, UINT width, UINT height);

// The 32-bit back buffer (X8R8G8B8 or A8R8G8B8), rows top-down, pitch in bytes.
struct RenderTargetView {
    uint32_t* bits = nullptr;
    UINT width = 0;
    UINT height = 0;
    INT pitch = 0;
    D3DFORMAT format = D3DFMT_X8R8G8B8;
};

// The depth buffer: one float per pixel in 0..1 whatever depth format the device was asked
// for (D16, D24S8, D32...), pitch in bytes (normally width * 4). The device allocates it
// with DepthBufferBytes. Stencil is not kept: the engine never enables it.
struct DepthBufferView {
    float* bits = nullptr;
    UINT width = 0;
    UINT height = 0;
    INT pitch = 0;
};

constexpr UINT DepthBufferBytes(UINT width, UINT height)
{
    return width * height * static_cast<UINT>(sizeof(float));
}

// One draw as the device's Draw* calls give it. `vertices` points at the first vertex the
// primitives use (the device adds the start vertex and the stream offset); `vertexCount`
// is how many vertices lie readable from there, so out-of-range indices or counts are
// dropped instead of read. `indices` (16-bit, may be null) index from `vertices`.
struct DrawCall {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT primitiveCount = 0;
    DWORD fvf = 0;
    const void* vertices = nullptr;
    UINT stride = 0;
    UINT vertexCount = 0;
    const WORD* indices = nullptr;
    UINT indexCount = 0;  // readable indices, checked like vertexCount
};

// Vertices (or indices) that `primitiveCount` primitives of `type` read; false for an
// unknown type. The device checks its buffers with the same rule the pipeline draws by.
bool ElementsFor(D3DPRIMITIVETYPE type, uint64_t primitiveCount, uint64_t* elements);

struct PipelineScratch;  // vertex and clip buffers reused between draws, the queue, the workers

// How a pipeline spreads its work. With one thread every draw is rasterized before Draw
// returns, on the calling thread.
struct ThreadingOptions {
    int threads = 1;
    int bandRows = 16;  // rows of the target per band
    // A draw that may touch fewer pixels than this, with nothing queued, is drawn at once on
    // the calling thread (but a large draw without indices is always queued, to be transformed
    // and set up on every thread); a flush of fewer pixels in all wakes no worker either.
    uint64_t inlinePixels = 16384;
};

// The pipeline: keeps scratch buffers between draws so a draw allocates nothing once warm.
// Called from one thread only; the device owns one.
class Pipeline {
public:
    Pipeline();
    ~Pipeline();  // flushes: the views of queued draws must still be valid
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Flushes, then uses the options from the next draw on. Thread counts are clamped to
    // 1..kMaxRasterThreads.
    void SetThreading(const ThreadingOptions& options);
    const ThreadingOptions& Threading() const;

    // Flushes, then shades later draws' specialised spans with `path`'s vector code; the
    // process's path (SpanPathFromEnvironment) until set.
    void SetSpanPath(SpanPath path);
    SpanPath Path() const;

    // Rasterizes every queued draw and returns when their pixels are written. The owner
    // flushes before it reads or changes the target or depth buffer, changes or frees a
    // texture's pixels that a queued draw samples, or frees any of them.
    void Flush();
    bool HasQueuedDraws() const;

    // Flushes, then clears the viewport, or each rectangle of `rects` clipped to it. flags: D3DCLEAR_TARGET
    // (colour), D3DCLEAR_ZBUFFER (z, clamped to 0..1), D3DCLEAR_STENCIL (ignored). A null
    // depth view skips the depth part. Returns D3D_OK or D3DERR_INVALIDCALL.
    HRESULT Clear(const PipelineState& state, const RenderTargetView& target, const DepthBufferView* depth,
                  DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil);

    // Draws primitives (or queues them: see Flush). The vertices are read before it returns.
    // A null depth view draws with the depth test and write off. Returns D3D_OK, or
    // D3DERR_INVALIDCALL for an FVF, stride or type it cannot read.
    HRESULT Draw(const PipelineState& state, const RenderTargetView& target, const DepthBufferView* depth,
                 const DrawCall& call);

private:
    PipelineScratch* scratch_;
};

}  // namespace raster
