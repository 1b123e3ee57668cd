#include "platform/d3d8/raster/draw_queue.h"

#include <cmath>
#include <new>

namespace raster {

namespace {

// Beyond this many queued floats (256 MB) the queue asks to be drawn first.
constexpr size_t kMaxQueuedFloats = size_t{64} << 20;
constexpr float kMaxCoordinate = 4194304.0f;  // the rasterizer drops primitives past this

}  // namespace

bool DrawQueue::Full() const
{
    return floats_.size() >= kMaxQueuedFloats || primitives_.size() >= 0xFFFFFFF0u || drawCount_ >= 0xFFFFFFF0u;
}

bool DrawQueue::BeginDraw(const RasterContext& context, const PixelSetup& setup, int targetHeight)
{
    if (Empty()) {
        activeBandRows_ = bandRows_;
        targetBits_ = context.colourBase;
        depthBits_ = context.depthBase;
    }
    if (drawCount_ == draws_.size()) {
        QueuedDraw* fresh = new (std::nothrow) QueuedDraw;
        if (fresh == nullptr) return false;
        draws_.emplace_back(fresh);
    }
    QueuedDraw& draw = *draws_[drawCount_];
    draw.setup = setup;
    for (int s = 0; s < setup.stageCount; ++s) {
        Sampler& sampler = draw.setup.stages[s].sampler;
        if (sampler.texture != nullptr) {
            draw.textures[s] = *sampler.texture;
            sampler.texture = &draw.textures[s];
        }
    }
    draw.context = context;
    draw.context.setup = &draw.setup;
    ++drawCount_;
    vertexFloats_ = 4 + context.attrCount;
    const size_t bands = static_cast<size_t>((targetHeight + activeBandRows_ - 1) / activeBandRows_);
    if (bands > bandCount_) {
        if (bands > bands_.size()) bands_.resize(bands);
        bandCount_ = bands;
    }
    return true;
}

void DrawQueue::Append(const ClipVertex& v)
{
    floats_.insert(floats_.end(), v.pos, v.pos + 4);
    floats_.insert(floats_.end(), v.attr, v.attr + (vertexFloats_ - 4));
}

void DrawQueue::Bin(Kind kind, const ClipVertex* const* vertices, int count, const ClipVertex* flat)
{
    float minX = vertices[0]->pos[0], maxX = minX, minY = vertices[0]->pos[1], maxY = minY;
    for (int i = 0; i < count; ++i) {
        const float x = vertices[i]->pos[0], y = vertices[i]->pos[1];
        // What the rasterizer would drop (also NaN) is not queued.
        if (!(std::fabs(x) < kMaxCoordinate && std::fabs(y) < kMaxCoordinate)) return;
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
    const RasterContext& context = draws_[drawCount_ - 1]->context;
    // Every pixel a primitive shades lies within a pixel of its vertices' bounds.
    int64_t y0 = static_cast<int64_t>(std::floor(minY)) - 1;
    int64_t y1 = static_cast<int64_t>(std::floor(maxY)) + 2;  // exclusive
    int64_t x0 = static_cast<int64_t>(std::floor(minX)) - 1;
    int64_t x1 = static_cast<int64_t>(std::floor(maxX)) + 2;
    y0 = y0 > context.clipY0 ? y0 : context.clipY0;
    y1 = y1 < context.clipY1 ? y1 : context.clipY1;
    x0 = x0 > context.clipX0 ? x0 : context.clipX0;
    x1 = x1 < context.clipX1 ? x1 : context.clipX1;
    if (y0 >= y1 || x0 >= x1) return;

    const uint32_t index = static_cast<uint32_t>(primitives_.size());
    primitives_.push_back(
        Primitive{static_cast<uint32_t>(drawCount_ - 1), static_cast<uint32_t>(floats_.size()), kind, flat != nullptr});
    for (int i = 0; i < count; ++i) {
        Append(*vertices[i]);
    }
    if (flat != nullptr) Append(*flat);
    const int64_t firstBand = y0 / activeBandRows_;
    const int64_t lastBand = (y1 - 1) / activeBandRows_;
    for (int64_t b = firstBand; b <= lastBand && b < static_cast<int64_t>(bandCount_); ++b) {
        bands_[static_cast<size_t>(b)].push_back(index);
    }
    pendingPixels_ += static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(x1 - x0);
}

void DrawQueue::AddTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const ClipVertex& flat)
{
    const ClipVertex* v[3] = {&a, &b, &c};
    Bin(kTriangle, v, 3, draws_[drawCount_ - 1]->context.flatShade ? &flat : nullptr);
}

void DrawQueue::AddLine(const ClipVertex& a, const ClipVertex& b, const ClipVertex* flat)
{
    const ClipVertex* v[2] = {&a, &b};
    Bin(kLine, v, 2, flat);
}

void DrawQueue::AddPoint(const ClipVertex& p, const ClipVertex* flat)
{
    const ClipVertex* v[1] = {&p};
    Bin(kPoint, v, 1, flat);
}

void DrawQueue::RunBand(int band) const
{
    const std::vector<uint32_t>& list = bands_[static_cast<size_t>(band)];
    const int bandY0 = band * activeBandRows_;
    const int bandY1 = bandY0 + activeBandRows_;
    uint32_t current = 0xFFFFFFFFu;
    RasterContext context{};
    int floats = 0;
    ClipVertex v[4];
    for (uint32_t index : list) {
        const Primitive& p = primitives_[index];
        if (p.draw != current) {
            current = p.draw;
            context = draws_[p.draw]->context;
            context.clipY0 = context.clipY0 > bandY0 ? context.clipY0 : bandY0;
            context.clipY1 = context.clipY1 < bandY1 ? context.clipY1 : bandY1;
            floats = 4 + context.attrCount;
        }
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

void DrawQueue::Reset()
{
    for (size_t b = 0; b < bandCount_; ++b) {
        bands_[b].clear();
    }
    bandCount_ = 0;
    drawCount_ = 0;
    floats_.clear();
    primitives_.clear();
    pendingPixels_ = 0;
    targetBits_ = nullptr;
    depthBits_ = nullptr;
}

}  // namespace raster
