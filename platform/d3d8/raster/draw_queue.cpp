/*
 * Implements the banded queue. BeginDraw copies a draw's state and sets current_. Each Add appends
 * a primitive's vertices to a run along with its band range. Close counting-sorts a run's
 * primitive indices by band, and RunBand replays each band's list from every live run in order.
 * Draws and runs sit in vectors that only grow, with counts marking the live prefix, so Reset only
 * clears counters and the allocations are reused. Totals of closed runs are kept in closedFloats_
 * and closedPrimitives_, so the room check reads only those and the open run.
 */
#include "platform/d3d8/raster/draw_queue.h"

#include <cmath>
#include <new>

namespace raster {

namespace {

// Beyond this many queued floats (256 MB) the queue asks to be drawn first.
constexpr uint64_t kMaxQueuedFloats = uint64_t{64} << 20;
// Primitive and draw indices are 32-bit.
constexpr uint64_t kMaxQueuedPrimitives = 0xFFFFFFF0u;
constexpr float kMaxCoordinate = 4194304.0f;  // the rasterizer drops primitives past this
constexpr size_t kMinRunFloats = 4096;        // a run's first allocation

// The kind sets how many vertices RunBand reads back for a primitive.
enum Kind : uint8_t {
    kTriangle,
    kLine,
    kPoint
};

}  // namespace

// Writes four position floats, then floats - 4 attributes. The caller must have grown floats_
// beforehand, because nothing here checks its size.
void BinRun::Append(const ClipVertex& v, int floats)
{
    float* out = floats_.data() + floatCount_;
    for (int k = 0; k < 4; ++k) {
        out[k] = v.pos[k];
    }
    for (int k = 0; k < floats - 4; ++k) {
        out[4 + k] = v.attr[k];
    }
    floatCount_ += static_cast<size_t>(floats);
}

void BinRun::Add(const BinTarget& target, uint8_t kind, const ClipVertex* const* vertices, int count,
                 const ClipVertex* flat)
{
    float minX = vertices[0]->pos[0], maxX = minX, minY = vertices[0]->pos[1], maxY = minY;
    for (int i = 0; i < count; ++i) {
        const float x = vertices[i]->pos[0], y = vertices[i]->pos[1];
        // What the rasterizer would drop (also NaN) is not queued.
        if (!(std::fabs(x) < kMaxCoordinate && std::fabs(y) < kMaxCoordinate)) {
            return;
        }
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
    const RasterContext& context = *target.context;
    // Every pixel a primitive shades lies within a pixel of its vertices' bounds; a triangle's
    // rows are known exactly, so one that ends just short of a band is not drawn there too.
    int64_t y0 = static_cast<int64_t>(std::floor(minY)) - 1;
    // For minY = 10.3 and maxY = 20.7, y0 = 10 - 1 = 9 and y1 = 20 + 2 = 22, so rows 9 to 21 are
    // covered.
    int64_t y1 = static_cast<int64_t>(std::floor(maxY)) + 2;  // exclusive
    // A false result from TriangleRows drops the triangle; otherwise the call may overwrite y0 and
    // y1.
    if (kind == kTriangle && !TriangleRows(minY, maxY, &y0, &y1)) {
        return;
    }
    int64_t x0 = static_cast<int64_t>(std::floor(minX)) - 1;
    int64_t x1 = static_cast<int64_t>(std::floor(maxX)) + 2;
    // Clamped to the context's clip rectangle, whose upper ends are exclusive, so both the band
    // range and the pixel estimate count only drawable rows and columns.
    y0 = y0 > context.clipY0 ? y0 : context.clipY0;
    y1 = y1 < context.clipY1 ? y1 : context.clipY1;
    x0 = x0 > context.clipX0 ? x0 : context.clipX0;
    x1 = x1 < context.clipX1 ? x1 : context.clipX1;
    if (y0 >= y1 || x0 >= x1) {
        return;
    }

    const int vertexCount = count + (flat != nullptr ? 1 : 0);
    const size_t needed = floatCount_ + static_cast<size_t>(vertexCount * target.vertexFloats);
    // Grows to at least double the size, and never below 4096 floats, so repeated Adds rarely
    // reallocate. With 4096 floats in use and 24 more needed, the array grows to 8192.
    if (needed > floats_.size()) {
        size_t grown = floats_.size() * 2;
        grown = grown > kMinRunFloats ? grown : kMinRunFloats;
        floats_.resize(grown > needed ? grown : needed);
    }
    const int64_t bands = static_cast<int64_t>(target.bandCount);
    // A row's band is row / bandRows. With 16 rows per band, rows 9 to 21 fall in bands 0 and 1.
    const int64_t firstBand = y0 / target.bandRows;
    int64_t lastBand = (y1 - 1) / target.bandRows;
    // Only the band number is clamped. When the box starts below the target's last band, firstBand
    // exceeds lastBand and nothing is queued.
    lastBand = lastBand < bands ? lastBand : bands - 1;
    if (firstBand > lastBand) {
        return;
    }
    // offset is the float count before this primitive's vertices are appended, which is where
    // RunBand reads them back.
    primitives_.push_back(Primitive{target.draw, static_cast<uint32_t>(floatCount_), static_cast<uint32_t>(firstBand),
                                    static_cast<uint32_t>(lastBand), kind, flat != nullptr});
    for (int i = 0; i < count; ++i) {
        Append(*vertices[i], target.vertexFloats);
    }
    if (flat != nullptr) {
        Append(*flat, target.vertexFloats);
    }
    // bandsUsed_ only rises, so Close sizes bandStart_ for the tallest target of any draw in the
    // run.
    bandsUsed_ = bandsUsed_ > target.bandCount ? bandsUsed_ : target.bandCount;
    bandEntries_ += static_cast<uint64_t>(lastBand - firstBand + 1);
    // Adds the clipped box's area. Rows 9 to 22 and columns 4 to 10 give 13 * 6 = 78 pixels.
    pendingPixels_ += static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
}

void BinRun::Close()
{
    // A counting sort: each band's count, then where each band starts, then the indices.
    bandStart_.assign(bandsUsed_ + 1, 0);
    bandList_.resize(static_cast<size_t>(bandEntries_));
    for (const Primitive& p : primitives_) {
        for (uint32_t b = p.firstBand; b <= p.lastBand; ++b) {
            // Each count goes one slot up, at b + 1, so that after the running sum bandStart_[b]
            // is where band b begins.
            ++bandStart_[b + 1];
        }
    }
    // Counts of 2, 0 and 3 in bands 0 to 2 turn [0, 2, 0, 3] into [0, 2, 2, 5].
    for (size_t b = 1; b <= bandsUsed_; ++b) {
        bandStart_[b] += bandStart_[b - 1];
    }
    // Filling moves each band's start to its end, the next band's start; shifted back after.
    const uint32_t count = static_cast<uint32_t>(primitives_.size());
    // Visiting primitives in index order keeps each band's list in the order the primitives were
    // added, which is the order RunBand draws them in.
    for (uint32_t index = 0; index < count; ++index) {
        const Primitive& p = primitives_[index];
        for (uint32_t b = p.firstBand; b <= p.lastBand; ++b) {
            bandList_[bandStart_[b]++] = index;
        }
    }
    // Continuing the example, filling leaves [2, 2, 5, 5]; shifting each entry up one slot from
    // the top and then zeroing entry 0 gives [0, 2, 2, 5] again.
    for (size_t b = bandsUsed_; b > 0; --b) {
        bandStart_[b] = bandStart_[b - 1];
    }
    bandStart_[0] = 0;
}

void BinRun::RunBand(const std::vector<std::unique_ptr<QueuedDraw>>& draws, int band, int bandY0, int rows) const
{
    // Bands at or past bandsUsed_ have no slots in bandStart_ and hold none of this run's
    // primitives.
    if (static_cast<size_t>(band) >= bandsUsed_) {
        return;
    }
    const uint32_t* list = bandList_.data() + bandStart_[static_cast<size_t>(band)];
    const uint32_t* listEnd = bandList_.data() + bandStart_[static_cast<size_t>(band) + 1];
    const int bandY1 = bandY0 + rows;
    uint32_t current = 0xFFFFFFFFu;
    RasterContext context{};
    int floats = 0;
    ClipVertex v[4];
    for (; list != listEnd; ++list) {
        const Primitive& p = primitives_[*list];
        // The context is copied and narrowed to the band only when the draw changes, not for every
        // primitive. The narrowed clip keeps this thread within its band's rows.
        if (p.draw != current) {
            current = p.draw;
            context = draws[p.draw]->context;
            context.clipY0 = context.clipY0 > bandY0 ? context.clipY0 : bandY0;
            context.clipY1 = context.clipY1 < bandY1 ? context.clipY1 : bandY1;
            floats = 4 + context.attrCount;
        }
        // Reads back 3, 2 or 1 vertices, plus one when a flat vertex is stored; v holds the
        // largest case, 4.
        const int count = (p.kind == kTriangle ? 3 : (p.kind == kLine ? 2 : 1)) + (p.hasFlat ? 1 : 0);
        const float* source = floats_.data() + p.offset;
        for (int i = 0; i < count; ++i, source += floats) {
            for (int k = 0; k < 4; ++k) {
                v[i].pos[k] = source[k];
            }
            for (int k = 0; k < floats - 4; ++k) {
                v[i].attr[k] = source[4 + k];
            }
        }
        switch (p.kind) {
        case kTriangle:
            RasterizeTriangle(context, v[0], v[1], v[2], p.hasFlat ? v[3] : v[0]);
            break;
        case kLine:
            RasterizeLine(context, v[0], v[1], p.hasFlat ? &v[2] : nullptr);
            break;
        default:
            RasterizePoint(context, v[0], p.hasFlat ? &v[1] : nullptr);
            break;
        }
    }
}

// floats_ and primitives_ keep their capacity for reuse; bandList_ is sized again by the next
// Close.
void BinRun::Reset()
{
    bandsUsed_ = 0;
    bandEntries_ = 0;
    bandStart_.clear();
    floatCount_ = 0;
    primitives_.clear();
    pendingPixels_ = 0;
}

bool DrawQueue::HasPrimitives() const
{
    // The open run's primitives are not yet counted in closedPrimitives_, so they are checked on
    // their own.
    return closedPrimitives_ > 0 || (lastRunOpen_ && runs_[runCount_ - 1]->Primitives() > 0);
}

uint64_t DrawQueue::PendingPixels() const
{
    uint64_t pixels = 0;
    for (size_t r = 0; r < runCount_; ++r) {
        pixels += runs_[r]->PendingPixels();
    }
    return pixels;
}

bool DrawQueue::HasRoomFor(uint64_t floats, uint64_t primitives) const
{
    uint64_t queuedFloats = closedFloats_, queuedPrimitives = closedPrimitives_;
    if (lastRunOpen_) {
        queuedFloats += runs_[runCount_ - 1]->Floats();
        queuedPrimitives += runs_[runCount_ - 1]->Primitives();
    }
    // The comparisons are strict, so the queue is full once either total, or the draw count,
    // reaches its limit.
    return queuedFloats + floats < kMaxQueuedFloats && queuedPrimitives + primitives < kMaxQueuedPrimitives &&
           drawCount_ < kMaxQueuedPrimitives;
}

bool DrawQueue::Full() const
{
    return !HasRoomFor(0, 0);
}

BinRun* DrawQueue::OpenRun()
{
    if (lastRunOpen_) {
        return runs_[runCount_ - 1].get();
    }
    // A new run is allocated only when every stored run is live; otherwise a run from before the
    // last Reset is reused.
    if (runCount_ == runs_.size()) {
        BinRun* fresh = new (std::nothrow) BinRun;
        if (fresh == nullptr) {
            return nullptr;
        }
        runs_.emplace_back(fresh);
    }
    ++runCount_;
    lastRunOpen_ = true;
    return runs_[runCount_ - 1].get();
}

bool DrawQueue::BeginDraw(const RasterContext& context, const PixelSetup& setup, int targetHeight)
{
    // Band height and the target and depth pointers are fixed by the first draw after a Reset,
    // which is why a SetBandRows call waits for an empty queue.
    if (Empty()) {
        activeBandRows_ = bandRows_;
        targetBits_ = context.colourBase;
        depthBits_ = context.depthBase;
    }
    if (OpenRun() == nullptr) {
        return false;
    }
    if (drawCount_ == draws_.size()) {
        QueuedDraw* fresh = new (std::nothrow) QueuedDraw;
        if (fresh == nullptr) {
            return false;
        }
        draws_.emplace_back(fresh);
    }
    QueuedDraw& draw = *draws_[drawCount_];
    draw.setup = setup;
    for (int s = 0; s < setup.stageCount; ++s) {
        Sampler& sampler = draw.setup.stages[s].sampler;
        if (sampler.texture != nullptr) {
            // The sampler is pointed at the queue's copy of its texture view, so later changes to
            // the caller's view do not reach the queued draw.
            draw.textures[s] = *sampler.texture;
            sampler.texture = &draw.textures[s];
        }
    }
    draw.context = context;
    draw.context.setup = &draw.setup;
    // Ceiling division: a 600-row target with 16-row bands needs (600 + 15) / 16 = 38 bands.
    const size_t bands = static_cast<size_t>((targetHeight + activeBandRows_ - 1) / activeBandRows_);
    bandCount_ = bands > bandCount_ ? bands : bandCount_;
    current_.draw = static_cast<uint32_t>(drawCount_);
    current_.vertexFloats = 4 + context.attrCount;
    current_.context = &draw.context;
    current_.bandRows = activeBandRows_;
    current_.bandCount = bandCount_;
    ++drawCount_;
    return true;
}

void DrawQueue::AddTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& flat)
{
    AddTriangleTo(-1, a, b, c, flat);
}

void DrawQueue::AddLine(const ClipVertex& a, const ClipVertex& b, const ClipVertex* flat)
{
    AddLineTo(-1, a, b, flat);
}

void DrawQueue::AddPoint(const ClipVertex& p, const ClipVertex* flat)
{
    AddPointTo(-1, p, flat);
}

bool DrawQueue::BeginParts(int count)
{
    if (count < 1) {
        return false;
    }
    const size_t first = runCount_;
    // Every part run is allocated before any counter changes. Runs added before a failed
    // allocation lie past runCount_, so the queue's contents stay as they were.
    while (runs_.size() < first + static_cast<size_t>(count)) {
        BinRun* fresh = new (std::nothrow) BinRun;
        if (fresh == nullptr) {
            return false;
        }
        runs_.emplace_back(fresh);
    }
    // The open run is closed first, so its primitives come before the parts' primitives in every
    // band.
    if (lastRunOpen_) {
        closedFloats_ += runs_[runCount_ - 1]->Floats();
        closedPrimitives_ += runs_[runCount_ - 1]->Primitives();
        runs_[runCount_ - 1]->Close();
    }
    lastRunOpen_ = false;
    firstPart_ = first;
    // Parts take runs first to first + count - 1. With no run left open, the next OpenRun opens a
    // new run after them.
    runCount_ = first + static_cast<size_t>(count);
    return true;
}

// Part -1 is the open run, which BeginDraw made sure of.
void DrawQueue::AddTriangleTo(int part, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                              const ClipVertex& flat)
{
    const ClipVertex* v[3] = {&a, &b, &c};
    BinRun* run = part < 0 ? runs_[runCount_ - 1].get() : PartRun(part);
    // For triangles, the queue decides from the draw's flatShade whether the flat vertex is
    // stored; for lines and points, the caller passes null when there is none.
    run->Add(current_, kTriangle, v, 3, current_.context->flatShade ? &flat : nullptr);
}

void DrawQueue::AddLineTo(int part, const ClipVertex& a, const ClipVertex& b, const ClipVertex* flat)
{
    const ClipVertex* v[2] = {&a, &b};
    BinRun* run = part < 0 ? runs_[runCount_ - 1].get() : PartRun(part);
    run->Add(current_, kLine, v, 2, flat);
}

void DrawQueue::AddPointTo(int part, const ClipVertex& p, const ClipVertex* flat)
{
    const ClipVertex* v[1] = {&p};
    BinRun* run = part < 0 ? runs_[runCount_ - 1].get() : PartRun(part);
    run->Add(current_, kPoint, v, 1, flat);
}

void DrawQueue::EndPart(int part)
{
    // This only sorts the run; its totals are added to the queue's sums later, in EndParts.
    PartRun(part)->Close();
}

void DrawQueue::EndParts()
{
    // Adds each part's totals to the closed sums. The parts stay closed, so later primitives go to
    // a fresh open run.
    for (size_t r = firstPart_; r < runCount_; ++r) {
        closedFloats_ += runs_[r]->Floats();
        closedPrimitives_ += runs_[r]->Primitives();
    }
}

void DrawQueue::EndBinning()
{
    if (!lastRunOpen_) {
        return;
    }
    closedFloats_ += runs_[runCount_ - 1]->Floats();
    closedPrimitives_ += runs_[runCount_ - 1]->Primitives();
    runs_[runCount_ - 1]->Close();
    lastRunOpen_ = false;
}

void DrawQueue::RunBand(int band) const
{
    const int bandY0 = band * activeBandRows_;
    // Runs are replayed in index order, which is the order they were queued in, so each band draws
    // its primitives in queue order.
    for (size_t r = 0; r < runCount_; ++r) {
        runs_[r]->RunBand(draws_, band, bandY0, activeBandRows_);
    }
}

void DrawQueue::Reset()
{
    for (size_t r = 0; r < runCount_; ++r) {
        runs_[r]->Reset();
    }
    runCount_ = 0;
    lastRunOpen_ = false;
    closedFloats_ = 0;
    closedPrimitives_ = 0;
    bandCount_ = 0;
    // draws_ and runs_ keep their objects for reuse, and the next BeginDraw on the empty queue
    // sets activeBandRows_ again.
    drawCount_ = 0;
    targetBits_ = nullptr;
    depthBits_ = nullptr;
}

}  // namespace raster
