#pragma once
// Draws waiting to be rasterized on several threads. Each draw's state is copied when it is
// queued (pixel setup, the textures its stages read, the target and clip), so nothing of
// the caller's is read later but the pixels those views point at. Its screen-space
// primitives are binned to horizontal bands of the target; a band is then drawn by one
// thread, with its primitives in the order they were queued and the clip narrowed to the
// band. A band spans the whole width, so every span starts where the one-thread path
// starts it and the pixels are the same bit for bit.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/raster/rasterizer.h"

namespace raster {

struct QueuedDraw {
    PixelSetup setup;
    TextureView textures[kMaxStages];
    RasterContext context;  // context.setup points at setup
};

class DrawQueue {
public:
    DrawQueue() = default;
    DrawQueue(const DrawQueue&) = delete;
    DrawQueue& operator=(const DrawQueue&) = delete;

    // Rows per band; takes effect when the queue is next empty.
    void SetBandRows(int rows) { bandRows_ = rows < 1 ? 1 : rows; }

    bool Empty() const { return drawCount_ == 0; }
    bool HasPrimitives() const { return !primitives_.empty(); }
    // Pixels the queued primitives may touch (their clipped bounding boxes), to tell whether
    // waking the workers is worth it.
    uint64_t PendingPixels() const { return pendingPixels_; }
    // True once the queue holds so much that it should be drawn before taking more.
    bool Full() const;
    // The target and depth buffer the queued draws write.
    const void* TargetBits() const { return targetBits_; }
    const void* DepthBits() const { return depthBits_; }

    // Starts a draw with `context` and `setup` (copied, with the textures they sample);
    // `targetHeight` is the height of the target the context writes. False when memory for
    // it cannot be had.
    bool BeginDraw(const RasterContext& context, const PixelSetup& setup, int targetHeight);
    // Primitives of the draw begun last, in screen space, as the rasterizer takes them.
    void AddTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& flat);
    void AddLine(const ClipVertex& a, const ClipVertex& b, const ClipVertex* flat);
    void AddPoint(const ClipVertex& p, const ClipVertex* flat);

    int BandCount() const { return static_cast<int>(bandCount_); }
    // Draws everything queued that falls in band `band`. Bands may be drawn concurrently.
    void RunBand(int band) const;
    // Forgets what was queued (after it was drawn).
    void Reset();

private:
    enum Kind : uint8_t {
        kTriangle,
        kLine,
        kPoint
    };
    struct Primitive {
        uint32_t draw;
        uint32_t offset;  // first float of its vertices
        Kind kind;
        bool hasFlat;  // a flat-shading vertex follows the others
    };

    void Append(const ClipVertex& v);
    void Bin(Kind kind, const ClipVertex* const* vertices, int count, const ClipVertex* flat);

    int bandRows_ = 16;
    int activeBandRows_ = 16;
    size_t bandCount_ = 0;
    std::vector<std::unique_ptr<QueuedDraw>> draws_;  // reused: draws_[0..drawCount_) are live
    size_t drawCount_ = 0;
    int vertexFloats_ = 0;  // floats a vertex of the current draw takes
    std::vector<float> floats_;
    std::vector<Primitive> primitives_;
    std::vector<std::vector<uint32_t>> bands_;  // primitive indices per band, in order
    uint64_t pendingPixels_ = 0;
    const void* targetBits_ = nullptr;
    const void* depthBits_ = nullptr;
};

}  // namespace raster
