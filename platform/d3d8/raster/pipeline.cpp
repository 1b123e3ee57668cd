#include "platform/d3d8/raster/pipeline.h"

#include <cmath>
#include <vector>

#include "platform/d3d8/raster/clipper.h"
#include "platform/d3d8/raster/draw_queue.h"
#include "platform/d3d8/raster/pixel_pipeline.h"
#include "platform/d3d8/raster/rasterizer.h"
#include "platform/d3d8/raster/vertex_format.h"
#include "platform/d3d8/raster/vertex_processor.h"
#include "platform/d3d8/raster/worker_pool.h"

namespace raster {

struct PipelineScratch {
    std::vector<ClipVertex> vertices;
    ThreadingOptions options;
    SpanPath spanPath = SpanPathFromEnvironment();
    DrawQueue queue;
};

namespace {

// Draws reading this many vertices or more transform them on every drawing thread, in tasks
// of kVerticesPerTask; below it waking the workers costs more than it saves.
constexpr size_t kParallelVertices = 4096;
constexpr size_t kVerticesPerTask = 1024;
// Queued draws of this many primitives or more are set up and binned on every drawing thread,
// in parts of about kPrimitivesPerPart, at most kMaxParts of them: parts small enough that
// a thread slowed or woken late holds up little of the draw.
constexpr uint64_t kParallelPrimitives = 2048;
constexpr uint64_t kPrimitivesPerPart = 256;
constexpr uint64_t kMaxParts = 256;
// A part of a draw without indices transforms its own vertices, this many primitives' worth
// at a time, so they are still in the thread's cache when they are set up and binned.
constexpr uint64_t kPrimitivesPerChunk = 64;
constexpr uint64_t kChunkVertices = 3 * kPrimitivesPerChunk + 2;  // a strip's two more
// Screen-space primitives one primitive of a draw can become: a clipped triangle is a
// polygon of up to kMaxClipVertices corners, outlined or dotted as many lines or points.
constexpr uint64_t kMostPiecesPerPrimitive = kMaxClipVertices;

// The vertices of one draw, transformed by the worker pool in tasks of kVerticesPerTask;
// each task writes its own part of `out`.
struct VertexBatch {
    const VertexSetup* setup;
    const uint8_t* first;
    UINT stride;
    size_t count;
    ClipVertex* out;
};

void ProcessVertexChunk(void* context, int task)
{
    const VertexBatch& batch = *static_cast<const VertexBatch*>(context);
    const size_t begin = static_cast<size_t>(task) * kVerticesPerTask;
    const size_t end = begin + kVerticesPerTask < batch.count ? begin + kVerticesPerTask : batch.count;
    for (size_t i = begin; i < end; ++i) {
        ProcessVertex(*batch.setup, batch.first + i * static_cast<size_t>(batch.stride), &batch.out[i]);
    }
}

struct Rect {
    int x0, y0, x1, y1;
};

Rect ViewportRect(const PipelineState& state, const RenderTargetView& target, const DepthBufferView* depth)
{
    const D3DVIEWPORT8& vp = state.viewport;
    int64_t x0 = vp.X, y0 = vp.Y;
    int64_t x1 = x0 + vp.Width, y1 = y0 + vp.Height;
    int64_t w = target.width, h = target.height;
    if (depth && depth->bits) {
        if (depth->width < w) {
            w = depth->width;
        }
        if (depth->height < h) {
            h = depth->height;
        }
    }
    if (x1 > w) {
        x1 = w;
    }
    if (y1 > h) {
        y1 = h;
    }
    if (x0 > x1) {
        x0 = x1;
    }
    if (y0 > y1) {
        y0 = y1;
    }
    return Rect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
}

bool TargetUsable(const RenderTargetView& t)
{
    return t.bits && t.width > 0 && t.height > 0 && t.pitch >= static_cast<INT>(t.width * 4);
}

bool DepthUsable(const DepthBufferView* d)
{
    return d && d->bits && d->width > 0 && d->height > 0 && d->pitch >= static_cast<INT>(d->width * 4);
}

// Primitives that fit in `available` elements.
uint64_t PrimitivesIn(D3DPRIMITIVETYPE type, uint64_t available)
{
    switch (type) {
    case D3DPT_POINTLIST:
        return available;
    case D3DPT_LINELIST:
        return available / 2;
    case D3DPT_LINESTRIP:
        return available >= 2 ? available - 1 : 0;
    case D3DPT_TRIANGLELIST:
        return available / 3;
    default:
        return available >= 3 ? available - 2 : 0;
    }
}

// Where a draw's screen-space primitives go: straight to the rasterizer, or to the queue.
class ImmediateSink {
public:
    explicit ImmediateSink(const RasterContext& raster) : raster_(raster) {}
    void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& flat)
    {
        RasterizeTriangle(raster_, a, b, c, flat);
    }
    void Line(const ClipVertex& a, const ClipVertex& b, const ClipVertex* flat) { RasterizeLine(raster_, a, b, flat); }
    void Point(const ClipVertex& p, const ClipVertex* flat) { RasterizePoint(raster_, p, flat); }

private:
    const RasterContext& raster_;
};

// Queues a draw's primitives; when the queue fills up part way, what is queued is drawn
// and the draw starts over in an empty queue (or, without memory for that, is drawn here).
class QueueSink {
public:
    QueueSink(Pipeline* pipeline, DrawQueue* queue, const RasterContext& raster, const PixelSetup& pixel,
              int targetHeight)
        : pipeline_(pipeline), queue_(queue), raster_(raster), pixel_(pixel), targetHeight_(targetHeight)
    {
    }
    void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& flat)
    {
        if (Direct()) {
            RasterizeTriangle(raster_, a, b, c, flat);
        } else {
            queue_->AddTriangle(a, b, c, flat);
        }
    }
    void Line(const ClipVertex& a, const ClipVertex& b, const ClipVertex* flat)
    {
        if (Direct()) {
            RasterizeLine(raster_, a, b, flat);
        } else {
            queue_->AddLine(a, b, flat);
        }
    }
    void Point(const ClipVertex& p, const ClipVertex* flat)
    {
        if (Direct()) {
            RasterizePoint(raster_, p, flat);
        } else {
            queue_->AddPoint(p, flat);
        }
    }

private:
    bool Direct()
    {
        if (!direct_ && queue_->Full()) {
            pipeline_->Flush();
            direct_ = !queue_->BeginDraw(raster_, pixel_, targetHeight_);
        }
        return direct_;
    }

    Pipeline* pipeline_;
    DrawQueue* queue_;
    const RasterContext& raster_;
    const PixelSetup& pixel_;
    int targetHeight_;
    bool direct_ = false;
};

// Bins one part of a large draw into its own run of the queue, on a drawing thread.
class PartSink {
public:
    PartSink(DrawQueue* queue, int part) : queue_(queue), part_(part) {}
    void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& flat)
    {
        queue_->AddTriangleTo(part_, a, b, c, flat);
    }
    void Line(const ClipVertex& a, const ClipVertex& b, const ClipVertex* flat)
    {
        queue_->AddLineTo(part_, a, b, flat);
    }
    void Point(const ClipVertex& p, const ClipVertex* flat) { queue_->AddPointTo(part_, p, flat); }

private:
    DrawQueue* queue_;
    int part_;
};

template <typename Sink>
class DrawContext {
public:
    DrawContext(const PipelineState& state, const RasterContext& raster, bool pretransformed, Sink& sink)
        : state_(state), raster_(raster), pretransformed_(pretransformed), sink_(sink)
    {
        cull_ = state.renderStates[D3DRS_CULLMODE];
        fill_ = state.renderStates[D3DRS_FILLMODE];
    }

    void Triangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
    {
        if (pretransformed_) {
            ClipVertex poly[3] = {a, b, c};
            Polygon(poly, 3, a);
            return;
        }
        unsigned oa = OutCode(a.pos), ob = OutCode(b.pos), oc = OutCode(c.pos);
        if (oa & ob & oc) {
            return;
        }
        ClipVertex poly[kMaxClipVertices];
        int count;
        if ((oa | ob | oc) == 0) {
            poly[0] = a;
            poly[1] = b;
            poly[2] = c;
            count = 3;
        } else {
            ClipVertex in[3] = {a, b, c};
            count = ClipPolygon(in, 3, raster_.attrCount, poly);
        }
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            if (Project(&poly[i])) {
                poly[kept++] = poly[i];
            }
        }
        if (kept >= 3) {
            Polygon(poly, kept, a);
        }
    }

    void Line(const ClipVertex& a, const ClipVertex& b)
    {
        const ClipVertex* flat = raster_.flatShade ? &a : nullptr;
        if (pretransformed_) {
            sink_.Line(a, b, flat);
            return;
        }
        ClipVertex p = a, q = b;
        if (!ClipSegment(&p, &q, raster_.attrCount)) {
            return;
        }
        if (Project(&p) && Project(&q)) {
            sink_.Line(p, q, flat);
        }
    }

    void Point(const ClipVertex& a)
    {
        if (pretransformed_) {
            sink_.Point(a, nullptr);
            return;
        }
        if (OutCode(a.pos)) {
            return;
        }
        ClipVertex p = a;
        if (Project(&p)) {
            sink_.Point(p, nullptr);
        }
    }

private:
    // Clip space to screen space through the viewport; q = 1/w.
    bool Project(ClipVertex* v) const
    {
        float w = v->pos[3];
        if (!(w > 1e-30f)) {
            return false;
        }
        const D3DVIEWPORT8& vp = state_.viewport;
        float inv = 1.0f / w;
        v->pos[0] = static_cast<float>(vp.X) + (1.0f + v->pos[0] * inv) * static_cast<float>(vp.Width) * 0.5f;
        v->pos[1] = static_cast<float>(vp.Y) + (1.0f - v->pos[1] * inv) * static_cast<float>(vp.Height) * 0.5f;
        v->pos[2] = vp.MinZ + v->pos[2] * inv * (vp.MaxZ - vp.MinZ);
        v->pos[3] = inv;
        return true;
    }

    // A convex screen-space polygon: culled by its winding, then filled, outlined or dotted.
    void Polygon(const ClipVertex* poly, int count, const ClipVertex& flat)
    {
        double area = 0.0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& p = poly[i];
            const ClipVertex& q = poly[(i + 1) % count];
            area += static_cast<double>(p.pos[0]) * q.pos[1] - static_cast<double>(q.pos[0]) * p.pos[1];
        }
        // With y down, a positive area is clockwise on screen.
        if (cull_ == D3DCULL_CCW && area < 0.0) {
            return;
        }
        if (cull_ == D3DCULL_CW && area > 0.0) {
            return;
        }
        const ClipVertex* flatSource = raster_.flatShade ? &flat : nullptr;
        if (fill_ == D3DFILL_WIREFRAME) {
            for (int i = 0; i < count; ++i) {
                sink_.Line(poly[i], poly[(i + 1) % count], flatSource);
            }
        } else if (fill_ == D3DFILL_POINT) {
            for (int i = 0; i < count; ++i) {
                sink_.Point(poly[i], flatSource);
            }
        } else {
            for (int i = 1; i + 1 < count; ++i) {
                sink_.Triangle(poly[0], poly[i], poly[i + 1], flat);
            }
        }
    }

    const PipelineState& state_;
    const RasterContext& raster_;
    bool pretransformed_;
    Sink& sink_;
    DWORD cull_;
    DWORD fill_;
};

// Hands primitives [begin, end) of a draw to `draw`, in order; `vertices` holds the
// processed vertices first..last (inclusive).
template <typename Sink>
void DrawPrimitives(DrawContext<Sink>& draw, const DrawCall& call, uint64_t begin, uint64_t end,
                    const ClipVertex* vertices, UINT first, UINT last)
{
    // Element i of the draw, or null when its index is out of range.
    auto vertexAt = [&](uint64_t i) -> const ClipVertex* {
        UINT index = call.indices ? call.indices[i] : static_cast<UINT>(i);
        if (index >= call.vertexCount || index < first || index > last) {
            return nullptr;
        }
        return &vertices[index - first];
    };
    for (uint64_t p = begin; p < end; ++p) {
        const ClipVertex* a;
        const ClipVertex* b;
        const ClipVertex* c;
        switch (call.type) {
        case D3DPT_POINTLIST:
            if ((a = vertexAt(p))) {
                draw.Point(*a);
            }
            break;
        case D3DPT_LINELIST:
            a = vertexAt(2 * p);
            b = vertexAt(2 * p + 1);
            if (a && b) {
                draw.Line(*a, *b);
            }
            break;
        case D3DPT_LINESTRIP:
            a = vertexAt(p);
            b = vertexAt(p + 1);
            if (a && b) {
                draw.Line(*a, *b);
            }
            break;
        case D3DPT_TRIANGLELIST:
            a = vertexAt(3 * p);
            b = vertexAt(3 * p + 1);
            c = vertexAt(3 * p + 2);
            if (a && b && c) {
                draw.Triangle(*a, *b, *c);
            }
            break;
        case D3DPT_TRIANGLESTRIP:
            // Odd triangles swap their last two vertices to keep one winding; the first
            // vertex stays the one flat shading reads.
            a = vertexAt(p);
            b = vertexAt(p + ((p & 1) ? 2 : 1));
            c = vertexAt(p + ((p & 1) ? 1 : 2));
            if (a && b && c) {
                draw.Triangle(*a, *b, *c);
            }
            break;
        default:  // fan
            a = vertexAt(p + 1);
            b = vertexAt(p + 2);
            c = vertexAt(0);
            if (a && b && c) {
                draw.Triangle(*a, *b, *c);
            }
            break;
        }
    }
}

// The vertices [*first, *last] that primitives [begin, end) of a draw without indices read;
// false for a fan, whose every primitive also reads vertex 0.
bool VerticesOf(D3DPRIMITIVETYPE type, uint64_t begin, uint64_t end, UINT* first, UINT* last)
{
    uint64_t from = 0, to = 0;  // exclusive
    switch (type) {
    case D3DPT_POINTLIST:
        from = begin;
        to = end;
        break;
    case D3DPT_LINELIST:
        from = 2 * begin;
        to = 2 * end;
        break;
    case D3DPT_LINESTRIP:
        from = begin;
        to = end + 1;
        break;
    case D3DPT_TRIANGLELIST:
        from = 3 * begin;
        to = 3 * end;
        break;
    case D3DPT_TRIANGLESTRIP:
        from = begin;
        to = end + 2;
        break;
    default:
        return false;
    }
    *first = static_cast<UINT>(from);
    *last = static_cast<UINT>(to - 1);
    return true;
}

// A large queued draw whose primitives are set up and binned on the drawing threads, each
// part of `perPart` primitives into its own run of the queue. With `vertexSetup` set, each
// part transforms the vertices it reads itself (a draw without indices, not a fan), and
// `vertices`, `first` and `last` are unused.
struct PartBatch {
    const PipelineState* state;
    const RasterContext* raster;
    bool pretransformed;
    DrawQueue* queue;
    const DrawCall* call;
    uint64_t primitives;
    uint64_t perPart;
    const ClipVertex* vertices;
    UINT first;
    UINT last;
    const VertexSetup* vertexSetup;
};

void BinPart(void* context, int part)
{
    const PartBatch& batch = *static_cast<const PartBatch*>(context);
    const uint64_t begin = static_cast<uint64_t>(part) * batch.perPart;
    const uint64_t end = begin + batch.perPart < batch.primitives ? begin + batch.perPart : batch.primitives;
    PartSink sink(batch.queue, part);
    DrawContext<PartSink> draw(*batch.state, *batch.raster, batch.pretransformed, sink);
    if (batch.vertexSetup == nullptr) {
        DrawPrimitives(draw, *batch.call, begin, end, batch.vertices, batch.first, batch.last);
        batch.queue->EndPart(part);
        return;
    }
    const DrawCall& call = *batch.call;
    const uint8_t* base = static_cast<const uint8_t*>(call.vertices);
    ClipVertex vertices[kChunkVertices];
    for (uint64_t from = begin; from < end; from += kPrimitivesPerChunk) {
        const uint64_t to = from + kPrimitivesPerChunk < end ? from + kPrimitivesPerChunk : end;
        UINT first = 0, last = 0;
        VerticesOf(call.type, from, to, &first, &last);
        for (UINT i = first; i <= last; ++i) {
            ProcessVertex(*batch.vertexSetup, base + static_cast<size_t>(i) * call.stride, &vertices[i - first]);
        }
        DrawPrimitives(draw, call, from, to, vertices, first, last);
    }
    batch.queue->EndPart(part);
}

// Splits the draw begun last in the queue into parts and sets them up and bins them on the
// drawing threads; false, with nothing binned, when the queue has no room for them.
bool BinInParts(PartBatch* batch, int threads)
{
    DrawQueue& queue = *batch->queue;
    const uint64_t primitives = batch->primitives;
    if (!queue.HasRoomFor(primitives * kMostPiecesPerPrimitive * 4 * static_cast<uint64_t>(queue.VertexFloats()),
                          primitives * kMostPiecesPerPrimitive)) {
        return false;
    }
    uint64_t parts = (primitives + kPrimitivesPerPart - 1) / kPrimitivesPerPart;
    parts = parts < kMaxParts ? parts : kMaxParts;
    if (!queue.BeginParts(static_cast<int>(parts))) {
        return false;
    }
    batch->perPart = (primitives + parts - 1) / parts;
    SharedWorkerPool(threads)->Run(static_cast<int>(parts), &BinPart, batch);
    queue.EndParts();
    return true;
}

// An upper bound on the pixels a draw may touch: the bounds of its vertices on screen,
// cut to the clip rectangle; the whole rectangle when a vertex lies outside the view volume.
uint64_t EstimatePixels(const ClipVertex* vertices, size_t count, bool pretransformed, const PipelineState& state,
                        const Rect& clip)
{
    const uint64_t whole = static_cast<uint64_t>(clip.x1 - clip.x0) * static_cast<uint64_t>(clip.y1 - clip.y0);
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    const D3DVIEWPORT8& vp = state.viewport;
    for (size_t i = 0; i < count; ++i) {
        const float* pos = vertices[i].pos;
        float x = pos[0], y = pos[1];
        if (!pretransformed) {
            if (OutCode(pos) != 0 || !(pos[3] > 1e-30f)) {
                return whole;
            }
            const float inv = 1.0f / pos[3];
            x = static_cast<float>(vp.X) + (1.0f + x * inv) * static_cast<float>(vp.Width) * 0.5f;
            y = static_cast<float>(vp.Y) + (1.0f - y * inv) * static_cast<float>(vp.Height) * 0.5f;
        }
        if (!(std::fabs(x) < 4194304.0f && std::fabs(y) < 4194304.0f)) {
            continue;  // dropped when drawn
        }
        if (i == 0 || x < minX) {
            minX = x;
        }
        if (i == 0 || x > maxX) {
            maxX = x;
        }
        if (i == 0 || y < minY) {
            minY = y;
        }
        if (i == 0 || y > maxY) {
            maxY = y;
        }
    }
    int64_t x0 = static_cast<int64_t>(std::floor(minX)) - 1, x1 = static_cast<int64_t>(std::floor(maxX)) + 2;
    int64_t y0 = static_cast<int64_t>(std::floor(minY)) - 1, y1 = static_cast<int64_t>(std::floor(maxY)) + 2;
    x0 = x0 > clip.x0 ? x0 : clip.x0;
    x1 = x1 < clip.x1 ? x1 : clip.x1;
    y0 = y0 > clip.y0 ? y0 : clip.y0;
    y1 = y1 < clip.y1 ? y1 : clip.y1;
    if (x0 >= x1 || y0 >= y1) {
        return 0;
    }
    return static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
}

}  // namespace

bool ElementsFor(D3DPRIMITIVETYPE type, uint64_t primitiveCount, uint64_t* elements)
{
    switch (type) {
    case D3DPT_POINTLIST:
        *elements = primitiveCount;
        return true;
    case D3DPT_LINELIST:
        *elements = primitiveCount * 2;
        return true;
    case D3DPT_LINESTRIP:
        *elements = primitiveCount + 1;
        return true;
    case D3DPT_TRIANGLELIST:
        *elements = primitiveCount * 3;
        return true;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        *elements = primitiveCount + 2;
        return true;
    default:
        return false;
    }
}

Pipeline::Pipeline() : scratch_(new PipelineScratch) {}

Pipeline::~Pipeline()
{
    Flush();
    delete scratch_;
}

void Pipeline::SetThreading(const ThreadingOptions& options)
{
    Flush();
    ThreadingOptions& o = scratch_->options;
    o = options;
    o.threads = o.threads < 1 ? 1 : (o.threads > kMaxRasterThreads ? kMaxRasterThreads : o.threads);
    o.bandRows = o.bandRows < 1 ? 1 : o.bandRows;
    scratch_->queue.SetBandRows(o.bandRows);
}

const ThreadingOptions& Pipeline::Threading() const
{
    return scratch_->options;
}

void Pipeline::SetSpanPath(SpanPath path)
{
    Flush();
    scratch_->spanPath = path;
}

SpanPath Pipeline::Path() const
{
    return scratch_->spanPath;
}

bool Pipeline::HasQueuedDraws() const
{
    return !scratch_->queue.Empty();
}

void Pipeline::Flush()
{
    DrawQueue& queue = scratch_->queue;
    if (queue.Empty()) {
        return;
    }
    const ThreadingOptions& o = scratch_->options;
    queue.EndBinning();
    if (queue.HasPrimitives()) {
        auto band = [](void* context, int index) {
            static_cast<const DrawQueue*>(context)->RunBand(index);
        };
        WorkerPool* pool =
            o.threads > 1 && queue.PendingPixels() >= o.inlinePixels ? SharedWorkerPool(o.threads) : nullptr;
        if (pool != nullptr) {
            pool->Run(queue.BandCount(), band, &queue);
        } else {
            for (int i = 0; i < queue.BandCount(); ++i) {
                band(&queue, i);
            }
        }
    }
    queue.Reset();
}

HRESULT Pipeline::Clear(const PipelineState& state, const RenderTargetView& target, const DepthBufferView* depth,
                        DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD)
{
    if (!TargetUsable(target)) {
        return D3DERR_INVALIDCALL;
    }
    if (rectCount > 0 && !rects) {
        return D3DERR_INVALIDCALL;
    }
    Flush();
    bool clearDepth = (flags & D3DCLEAR_ZBUFFER) && DepthUsable(depth);
    bool clearColour = (flags & D3DCLEAR_TARGET) != 0;
    if (!std::isfinite(z)) {
        z = 1.0f;
    }
    z = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
    uint32_t value = target.format == D3DFMT_A8R8G8B8 ? colour : (colour | 0xFF000000u);
    Rect view = ViewportRect(state, target, clearDepth ? depth : nullptr);
    DWORD count = rectCount > 0 ? rectCount : 1;
    for (DWORD i = 0; i < count; ++i) {
        Rect r = view;
        if (rectCount > 0) {
            const D3DRECT& d = rects[i];
            if (d.x1 > r.x0) {
                r.x0 = d.x1;
            }
            if (d.y1 > r.y0) {
                r.y0 = d.y1;
            }
            if (d.x2 < r.x1) {
                r.x1 = d.x2;
            }
            if (d.y2 < r.y1) {
                r.y1 = d.y2;
            }
        }
        for (int y = r.y0; y < r.y1; ++y) {
            if (clearColour) {
                uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.bits) +
                                                            static_cast<ptrdiff_t>(y) * target.pitch);
                for (int x = r.x0; x < r.x1; ++x) {
                    row[x] = value;
                }
            }
            if (clearDepth) {
                float* row = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(depth->bits) +
                                                      static_cast<ptrdiff_t>(y) * depth->pitch);
                for (int x = r.x0; x < r.x1; ++x) {
                    row[x] = z;
                }
            }
        }
    }
    return D3D_OK;
}

HRESULT Pipeline::Draw(const PipelineState& state, const RenderTargetView& target, const DepthBufferView* depth,
                       const DrawCall& call)
{
    if (!TargetUsable(target)) {
        return D3DERR_INVALIDCALL;
    }
    VertexLayout layout;
    if (!DecodeFvf(call.fvf, &layout)) {
        return D3DERR_INVALIDCALL;
    }
    if (!call.vertices || call.stride < layout.size || call.stride == 0) {
        return D3DERR_INVALIDCALL;
    }
    uint64_t elements = 0;
    if (!ElementsFor(call.type, call.primitiveCount, &elements)) {
        return D3DERR_INVALIDCALL;
    }
    if (call.primitiveCount == 0) {
        return D3D_OK;
    }
    // Draw only what the buffers hold: a count past the end is cut, never read.
    uint64_t available = call.indices ? call.indexCount : call.vertexCount;
    uint64_t primitives = PrimitivesIn(call.type, available);
    if (primitives > call.primitiveCount) {
        primitives = call.primitiveCount;
    }
    if (primitives == 0) {
        return D3D_OK;
    }
    ElementsFor(call.type, primitives, &elements);

    bool hasDepth = DepthUsable(depth);
    PixelSetup pixel;
    bool lit = !layout.pretransformed && state.renderStates[D3DRS_LIGHTING] != FALSE;
    BuildPixelSetup(state, hasDepth, target.format, layout.specularOffset >= 0 || lit, &pixel);
    int attrCount = kAttrTex + 2 * pixel.stageCount;
    VertexSetup vertexSetup;
    BuildVertexSetup(state, layout, pixel.stageCount, &vertexSetup);

    // The vertices the draw reads, first..last.
    UINT first = 0;
    UINT last = 0;  // inclusive
    if (call.indices) {
        first = 0xFFFFFFFFu;
        for (uint64_t i = 0; i < elements; ++i) {
            UINT index = call.indices[i];
            if (index >= call.vertexCount) {
                continue;
            }
            if (index < first) {
                first = index;
            }
            if (index > last) {
                last = index;
            }
        }
        if (first == 0xFFFFFFFFu) {
            return D3D_OK;
        }
    } else {
        last = static_cast<UINT>(elements - 1);
    }

    Rect clip = ViewportRect(state, target, hasDepth ? depth : nullptr);
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) {
        return D3D_OK;
    }
    RasterContext raster;
    raster.setup = &pixel;
    raster.affineSpan = ChooseSpanFunction(pixel, false, scratch_->spanPath);
    raster.perspectiveSpan = ChooseSpanFunction(pixel, true, scratch_->spanPath);
    raster.affinePair = ChooseSpanPairFunction(pixel, false, scratch_->spanPath);
    raster.perspectivePair = ChooseSpanPairFunction(pixel, true, scratch_->spanPath);
    raster.colourBase = reinterpret_cast<uint8_t*>(target.bits);
    raster.colourPitch = target.pitch;
    raster.depthBase = hasDepth ? reinterpret_cast<uint8_t*>(depth->bits) : nullptr;
    raster.depthPitch = hasDepth ? depth->pitch : 0;
    raster.clipX0 = clip.x0;
    raster.clipY0 = clip.y0;
    raster.clipX1 = clip.x1;
    raster.clipY1 = clip.y1;
    raster.attrCount = attrCount;
    raster.flatShade = state.renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    raster.lastPixel = state.renderStates[D3DRS_LASTPIXEL] != FALSE;
    raster.colourOnly = raster.affineSpan != GeneralSpanFunction(false);
    const bool pretransformed = layout.pretransformed;
    DrawQueue& queue = scratch_->queue;
    const ThreadingOptions& options = scratch_->options;
    if (!queue.Empty() && (queue.TargetBits() != raster.colourBase || queue.DepthBits() != raster.depthBase)) {
        Flush();
    }
    const uint8_t* base = static_cast<const uint8_t*>(call.vertices);
    std::vector<ClipVertex>& vertices = scratch_->vertices;
    PartBatch batch{&state, &raster, pretransformed, &queue, &call, primitives, 0, nullptr, first, last, nullptr};

    // A large draw without indices is queued whatever it covers, and each part transforms the
    // vertices it reads: they go from transform to binning in one thread's cache. (A fan's
    // every primitive reads vertex 0, so it takes the road below.)
    bool queued = false;
    if (options.threads > 1 && primitives >= kParallelPrimitives && call.indices == nullptr &&
        call.type != D3DPT_TRIANGLEFAN) {
        queued = queue.BeginDraw(raster, pixel, static_cast<int>(target.height));
        batch.vertexSetup = &vertexSetup;
        if (queued && BinInParts(&batch, options.threads)) {
            return D3D_OK;
        }
        batch.vertexSetup = nullptr;
    }

    // Transform every vertex the draw reads, once.
    const size_t span = static_cast<size_t>(last - first) + 1;
    if (vertices.size() < span) {
        vertices.resize(span);
    }
    if (options.threads > 1 && span >= kParallelVertices) {
        VertexBatch vertexBatch{&vertexSetup, base + static_cast<size_t>(first) * call.stride, call.stride, span,
                                vertices.data()};
        const int chunks = static_cast<int>((span + kVerticesPerTask - 1) / kVerticesPerTask);
        SharedWorkerPool(options.threads)->Run(chunks, &ProcessVertexChunk, &vertexBatch);
    } else {
        for (size_t i = 0; i < span; ++i) {
            ProcessVertex(vertexSetup, base + (first + i) * static_cast<size_t>(call.stride), &vertices[i]);
        }
    }
    batch.vertices = vertices.data();

    queued = queued || (options.threads > 1 &&
                        (!queue.Empty() ||
                         EstimatePixels(vertices.data(), span, pretransformed, state, clip) >= options.inlinePixels) &&
                        queue.BeginDraw(raster, pixel, static_cast<int>(target.height)));
    if (queued && primitives >= kParallelPrimitives && BinInParts(&batch, options.threads)) {
        return D3D_OK;
    }
    if (queued) {
        QueueSink sink(this, &queue, raster, pixel, static_cast<int>(target.height));
        DrawContext<QueueSink> draw(state, raster, pretransformed, sink);
        DrawPrimitives(draw, call, 0, primitives, vertices.data(), first, last);
    } else {
        // Nothing queued may be drawn over after this one (a failed queue draws it here).
        Flush();
        ImmediateSink sink(raster);
        DrawContext<ImmediateSink> draw(state, raster, pretransformed, sink);
        DrawPrimitives(draw, call, 0, primitives, vertices.data(), first, last);
    }
    return D3D_OK;
}

}  // namespace raster
