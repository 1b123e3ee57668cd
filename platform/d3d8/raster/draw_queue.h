#pragma once
// Draws waiting to be rasterized on several threads. Each draw's state is copied when it is
// queued (pixel setup, the textures its stages read, the target and clip), so nothing of
// the caller's is read later but the pixels those views point at. Its screen-space
// primitives are binned to horizontal bands of the target; a band is then drawn by one
// thread, with its primitives in the order they were queued and the clip narrowed to the
// band. A band spans the whole width, so every span starts where the one-thread path
// starts it and the pixels are the same bit for bit.
//
// Primitives are kept in runs of bins, drawn in turn: the queue's own run takes the
// primitives handed to it one at a time, and a large draw can bin its primitives on several
// threads at once, each part of the draw into a run of its own that lies after the runs of
// the parts before it, so the order within every band stays that of the draw. A run is
// sorted into its bands when it is closed (a part when its thread is done with it, the
// queue's own run when a part or the flush follows it), so binning a primitive is only
// appending it, and a triangle goes only to the bands its rows fall in.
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

// What binning needs of the draw begun last; fixed while its primitives are binned.
struct BinTarget {
    uint32_t draw = 0;
    int vertexFloats = 0;  // floats a vertex of the draw takes
    const RasterContext* context = nullptr;
    int bandRows = 16;
    size_t bandCount = 0;
};

// One run of binned primitives: their vertices, and per band the primitives that may touch it.
// A run is filled by one thread at a time and then closed, which sorts its primitives into
// their bands; closed runs are only read, by any number of threads. Runs are aligned to
// cache lines, so that threads filling neighbouring runs do not share one.
class alignas(64) BinRun {
public:
    void Add(const BinTarget& target, uint8_t kind, const ClipVertex* const* vertices, int count,
             const ClipVertex* flat);
    // Sorts the primitives added into their bands; nothing may be added after it until Reset.
    void Close();
    // Draws the run's primitives of band `band` (rows [bandY0, bandY0 + rows)); the run is closed.
    void RunBand(const std::vector<std::unique_ptr<QueuedDraw>>& draws, int band, int bandY0, int rows) const;
    void Reset();

    size_t Floats() const { return floatCount_; }
    size_t Primitives() const { return primitives_.size(); }
    uint64_t PendingPixels() const { return pendingPixels_; }

private:
    struct Primitive {
        uint32_t draw;
        uint32_t offset;  // first float of its vertices
        uint32_t firstBand;
        uint32_t lastBand;  // inclusive
        uint8_t kind;
        bool hasFlat;  // a flat-shading vertex follows the others
    };

    void Append(const ClipVertex& v, int floats);

    std::vector<float> floats_;  // floats_[0..floatCount_) are live; grown, never shrunk
    size_t floatCount_ = 0;
    std::vector<Primitive> primitives_;
    size_t bandsUsed_ = 0;      // bands below this may hold primitives of the run
    uint64_t bandEntries_ = 0;  // primitives summed over the bands they touch
    // Once closed: band b's primitive indices, in order, are bandList_[bandStart_[b] ..
    // bandStart_[b + 1]).
    std::vector<uint32_t> bandStart_;
    std::vector<uint32_t> bandList_;
    uint64_t pendingPixels_ = 0;
};

class DrawQueue {
public:
    DrawQueue() = default;
    DrawQueue(const DrawQueue&) = delete;
    DrawQueue& operator=(const DrawQueue&) = delete;

    // Rows per band; takes effect when the queue is next empty.
    void SetBandRows(int rows) { bandRows_ = rows < 1 ? 1 : rows; }

    bool Empty() const { return drawCount_ == 0; }
    bool HasPrimitives() const;
    // Pixels the queued primitives may touch (their clipped bounding boxes), to tell whether
    // waking the workers is worth it.
    uint64_t PendingPixels() const;
    // True once the queue holds so much that it should be drawn before taking more.
    bool Full() const;
    // True when `floats` more floats and `primitives` more primitives leave it short of full.
    bool HasRoomFor(uint64_t floats, uint64_t primitives) const;
    // The target and depth buffer the queued draws write.
    const void* TargetBits() const { return targetBits_; }
    const void* DepthBits() const { return depthBits_; }

    // Starts a draw with `context` and `setup` (copied, with the textures they sample);
    // `targetHeight` is the height of the target the context writes. False when memory for
    // it cannot be had.
    bool BeginDraw(const RasterContext& context, const PixelSetup& setup, int targetHeight);
    // Floats a vertex of the draw begun last takes in the queue.
    int VertexFloats() const { return current_.vertexFloats; }
    // Primitives of the draw begun last, in screen space, as the rasterizer takes them.
    void AddTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& flat);
    void AddLine(const ClipVertex& a, const ClipVertex& b, const ClipVertex* flat);
    void AddPoint(const ClipVertex& p, const ClipVertex* flat);

    // Splits the draw begun last into `count` parts binned apart, each in its own run after
    // everything queued so far; false when memory for them cannot be had. Part i's
    // primitives go through AddTriangleTo and the others with `part` i, from any thread
    // (one thread per part at a time), then EndParts closes them; later primitives go after.
    bool BeginParts(int count);
    void AddTriangleTo(int part, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& flat);
    void AddLineTo(int part, const ClipVertex& a, const ClipVertex& b, const ClipVertex* flat);
    void AddPointTo(int part, const ClipVertex& p, const ClipVertex* flat);
    // Closes part `part` once its last primitive is in (on the thread that binned it).
    void EndPart(int part);
    void EndParts();

    int BandCount() const { return static_cast<int>(bandCount_); }
    // Sorts the primitives handed one at a time into their bands; before RunBand.
    void EndBinning();
    // Draws everything queued that falls in band `band`. Bands may be drawn concurrently.
    void RunBand(int band) const;
    // Forgets what was queued (after it was drawn).
    void Reset();

private:
    BinRun* OpenRun();  // the run that primitives handed one at a time go to
    BinRun* PartRun(int part) const { return runs_[firstPart_ + static_cast<size_t>(part)].get(); }

    int bandRows_ = 16;
    int activeBandRows_ = 16;
    size_t bandCount_ = 0;
    std::vector<std::unique_ptr<QueuedDraw>> draws_;  // reused: draws_[0..drawCount_) are live
    size_t drawCount_ = 0;
    BinTarget current_;
    std::vector<std::unique_ptr<BinRun>> runs_;  // reused: runs_[0..runCount_) are live
    size_t runCount_ = 0;
    bool lastRunOpen_ = false;  // runs_[runCount_ - 1] still takes primitives one at a time
    size_t firstPart_ = 0;      // the runs of the parts being binned
    // Floats and primitives in every live run but the open one.
    uint64_t closedFloats_ = 0;
    uint64_t closedPrimitives_ = 0;
    const void* targetBits_ = nullptr;
    const void* depthBits_ = nullptr;
};

}  // namespace raster
