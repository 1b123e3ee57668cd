#include "platform/d3d8/raster/rasterizer.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace raster {

namespace {

constexpr float kMaxCoordinate = 4194304.0f;  // 2^22 pixels: snapped values stay far from overflow
constexpr int kColourAttrs = 7;               // diffuse rgba and specular rgb
// Positions snap to 1/256 of a pixel, so edges are walked in exact integer steps.
constexpr int64_t kSubPixels = 256;
constexpr double kSubPixelsD = static_cast<double>(kSubPixels);

bool Snap(float v, int64_t* out)
{
    if (!(std::fabs(v) < kMaxCoordinate)) {
        return false;  // also rejects NaN
    }
    *out = static_cast<int64_t>(std::floor(static_cast<double>(v) * kSubPixelsD + 0.5));
    return true;
}

// ceil(num / den) for den > 0.
int64_t CeilDiv(int64_t num, int64_t den)
{
    int64_t q = num / den;
    if (num % den != 0 && num > 0) {
        ++q;
    }
    return q;
}

// floor(num / den) for den > 0.
int64_t FloorDiv(int64_t num, int64_t den)
{
    int64_t q = num / den;
    if (num % den != 0 && num < 0) {
        --q;
    }
    return q;
}

// The edge a->b (a above b) walked down the rows: x is the first pixel column at or right of
// where it crosses the current row, ceil(num / den), kept with its remainder so that the
// next row's is found with adds alone, exactly as the division would give it.
struct EdgeWalk {
    int64_t x;
    int64_t rest;  // x * den - num, in [0, den)
    int64_t den;
    int64_t stepX;     // floor of a row's step in num over den
    int64_t stepRest;  // and what is left of it, in [0, den)
};

// Starts the walk at sub-pixel row ys; b must lie below a.
void StartEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t ys, EdgeWalk* e)
{
    const int64_t dy = by - ay;
    const int64_t num = ax * dy + (ys - ay) * (bx - ax);
    e->den = dy * kSubPixels;
    e->x = CeilDiv(num, e->den);
    e->rest = e->x * e->den - num;
    const int64_t step = kSubPixels * (bx - ax);  // num's growth from one row to the next
    e->stepX = FloorDiv(step, e->den);
    e->stepRest = step - e->stepX * e->den;
}

void StepEdge(EdgeWalk* e)
{
    e->x += e->stepX;
    e->rest -= e->stepRest;
    if (e->rest < 0) {
        e->rest += e->den;
        ++e->x;
    }
}

uint32_t* ColourRow(const RasterContext& ctx, int y)
{
    return reinterpret_cast<uint32_t*>(ctx.colourBase + static_cast<ptrdiff_t>(y) * ctx.colourPitch);
}

float* DepthRow(const RasterContext& ctx, int y)
{
    return ctx.depthBase ? reinterpret_cast<float*>(ctx.depthBase + static_cast<ptrdiff_t>(y) * ctx.depthPitch)
                         : nullptr;
}

// A span job for single pixels: no steps, no perspective.
void StartPixelJob(const RasterContext& ctx, SpanJob* job)
{
    job->setup = ctx.setup;
    job->attrCount = ctx.attrCount;
    job->perspective = false;
    job->q = 1.0f;
    job->qDx = job->qDy = 0.0f;
    job->zDx = 0.0f;
    for (int k = 0; k < ctx.attrCount; ++k) {
        job->attrDx[k] = 0.0f;
        job->attrDy[k] = 0.0f;
    }
}

// Shades one pixel of `job` (begun by StartPixelJob, its attributes already set and divided
// by w) at depth z.
void ShadeSinglePixel(const RasterContext& ctx, SpanJob& job, int x, int y, float z)
{
    if (x < ctx.clipX0 || x >= ctx.clipX1 || y < ctx.clipY0 || y >= ctx.clipY1) {
        return;
    }
    job.colourRow = ColourRow(ctx, y);
    job.depthRow = DepthRow(ctx, y);
    job.x0 = x;
    job.x1 = x + 1;
    job.z = z;
    ctx.affineSpan(job);
}

}  // namespace

namespace {

// A triangle's attributes as planes over its snapped positions: a(x, y) = c + dx * x + dy * y.
struct TrianglePlanes {
    bool perspective;  // q differs between the vertices
    double ac[kMaxAttrs], ax[kMaxAttrs], ay[kMaxAttrs];
    double qc, qx, qy;
    double zc, zx, zy;
};

// The triangle's vertices top to bottom, in snapped units.
struct TriangleEdges {
    int64_t tx, ty, mx, my, bx, by;
    bool middleRight;  // the middle vertex lies right of the long edge
};

// Snaps the vertices to the sub-pixel grid; false when one lies too far out (or is NaN).
bool SnapTriangle(const ClipVertex* const* v, int64_t* X, int64_t* Y)
{
    for (int i = 0; i < 3; ++i) {
        if (!Snap(v[i]->pos[0], &X[i]) || !Snap(v[i]->pos[1], &Y[i])) {
            return false;
        }
    }
    return true;
}

void BuildPlanes(const RasterContext& ctx, const ClipVertex* const* v, const int64_t* X, const int64_t* Y,
                 const ClipVertex& flat, TrianglePlanes* p)
{
    const int n = ctx.attrCount;
    p->perspective = !(v[0]->pos[3] == v[1]->pos[3] && v[1]->pos[3] == v[2]->pos[3]);
    double px[3], py[3];
    for (int i = 0; i < 3; ++i) {
        px[i] = static_cast<double>(X[i]) / kSubPixelsD;
        py[i] = static_cast<double>(Y[i]) / kSubPixelsD;
    }
    double dx1 = px[1] - px[0], dy1 = py[1] - py[0];
    double dx2 = px[2] - px[0], dy2 = py[2] - py[0];
    double area = dx1 * dy2 - dx2 * dy1;
    auto plane = [&](double a0, double a1, double a2, double* c, double* gx, double* gy) {
        *gx = ((a1 - a0) * dy2 - (a2 - a0) * dy1) / area;
        *gy = ((a2 - a0) * dx1 - (a1 - a0) * dx2) / area;
        *c = a0 - *gx * px[0] - *gy * py[0];
    };
    if (p->perspective) {
        plane(v[0]->pos[3], v[1]->pos[3], v[2]->pos[3], &p->qc, &p->qx, &p->qy);
    } else {
        p->qc = 1.0;
        p->qx = p->qy = 0.0;
    }
    for (int k = 0; k < n; ++k) {
        if (ctx.colourOnly && k >= kAttrSpecular && k < kAttrTex) {  // specular and fog unread
            p->ac[k] = p->ax[k] = p->ay[k] = 0.0;
            continue;
        }
        if (ctx.flatShade && k < kColourAttrs) {
            // Flat colours: constant, so with perspective their plane is colour * q.
            p->ac[k] = flat.attr[k] * p->qc;
            p->ax[k] = flat.attr[k] * p->qx;
            p->ay[k] = flat.attr[k] * p->qy;
            continue;
        }
        double a[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = p->perspective ? static_cast<double>(v[i]->attr[k]) * v[i]->pos[3] : v[i]->attr[k];
        }
        plane(a[0], a[1], a[2], &p->ac[k], &p->ax[k], &p->ay[k]);
    }
    plane(v[0]->pos[2], v[1]->pos[2], v[2]->pos[2], &p->zc, &p->zx, &p->zy);
}

// False when the triangle has no height.
bool SortEdges(const int64_t* X, const int64_t* Y, TriangleEdges* e)
{
    int order[3] = {0, 1, 2};
    if (Y[order[1]] < Y[order[0]]) {
        std::swap(order[0], order[1]);
    }
    if (Y[order[2]] < Y[order[1]]) {
        std::swap(order[1], order[2]);
    }
    if (Y[order[1]] < Y[order[0]]) {
        std::swap(order[0], order[1]);
    }
    e->tx = X[order[0]];
    e->ty = Y[order[0]];
    e->mx = X[order[1]];
    e->my = Y[order[1]];
    e->bx = X[order[2]];
    e->by = Y[order[2]];
    if (e->by == e->ty) {
        return false;
    }
    e->middleRight = (e->mx - e->tx) * (e->by - e->ty) - (e->bx - e->tx) * (e->my - e->ty) > 0;
    return true;
}

// What every row's span job of the triangle shares: the steps across and down.
void StartTriangleJob(const RasterContext& ctx, const TrianglePlanes& p, SpanJob* job)
{
    job->setup = ctx.setup;
    job->attrCount = ctx.attrCount;
    job->perspective = p.perspective;
    job->qDx = static_cast<float>(p.qx);
    job->qDy = static_cast<float>(p.qy);
    job->zDx = static_cast<float>(p.zx);
    for (int k = 0; k < ctx.attrCount; ++k) {
        job->attrDx[k] = static_cast<float>(p.ax[k]);
        job->attrDy[k] = static_cast<float>(p.ay[k]);
    }
}

// Row y's span [left, right) of the triangle into `job`; false when it has no pixel inside
// the clip.
bool RowSpan(const RasterContext& ctx, const TrianglePlanes& p, int64_t left, int64_t right, int64_t y, SpanJob* job)
{
    if (left < ctx.clipX0) {
        left = ctx.clipX0;
    }
    if (right > ctx.clipX1) {
        right = ctx.clipX1;
    }
    if (left >= right) {
        return false;
    }
    double fx = static_cast<double>(left);
    double fy = static_cast<double>(y);
    job->x0 = static_cast<int>(left);
    job->x1 = static_cast<int>(right);
    job->colourRow = ColourRow(ctx, static_cast<int>(y));
    job->depthRow = DepthRow(ctx, static_cast<int>(y));
    job->q = static_cast<float>(p.qc + p.qx * fx + p.qy * fy);
    job->z = static_cast<float>(p.zc + p.zx * fx + p.zy * fy);
    for (int k = 0; k < ctx.attrCount; ++k) {
        job->attr[k] = static_cast<float>(p.ac[k] + p.ax[k] * fx + p.ay[k] * fy);
    }
    return true;
}

}  // namespace

bool TriangleRows(float minY, float maxY, int64_t* first, int64_t* end)
{
    // Snapping keeps the order of coordinates, so the snapped bounds are those of the vertices.
    int64_t top = 0, bottom = 0;
    if (!Snap(minY, &top) || !Snap(maxY, &bottom)) {
        return false;
    }
    *first = CeilDiv(top, kSubPixels);
    *end = CeilDiv(bottom, kSubPixels);
    return true;
}

void RasterizeTriangle(const RasterContext& ctx, const ClipVertex& v0, const ClipVertex& v1, const ClipVertex& v2,
                       const ClipVertex& flat)
{
    const ClipVertex* v[3] = {&v0, &v1, &v2};
    int64_t X[3], Y[3];
    if (!SnapTriangle(v, X, Y)) {
        return;
    }
    int64_t area2 = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area2 == 0) {
        return;
    }
    TriangleEdges edges;
    if (!SortEdges(X, Y, &edges)) {
        return;
    }

    int64_t rowStart = CeilDiv(edges.ty, kSubPixels);
    int64_t rowEnd = CeilDiv(edges.by, kSubPixels);  // exclusive
    if (rowStart < ctx.clipY0) {
        rowStart = ctx.clipY0;
    }
    if (rowEnd > ctx.clipY1) {
        rowEnd = ctx.clipY1;
    }
    if (rowStart >= rowEnd) {
        return;  // before the planes: a band the triangle misses costs little
    }
    TrianglePlanes planes;
    BuildPlanes(ctx, v, X, Y, flat, &planes);

    // Two jobs, so that with a pair routine a row waits for the next and both are shaded together.
    SpanJob jobs[2];
    StartTriangleJob(ctx, planes, &jobs[0]);
    StartTriangleJob(ctx, planes, &jobs[1]);
    SpanFunction span = planes.perspective ? ctx.perspectiveSpan : ctx.affineSpan;
    SpanPairFunction pair = planes.perspective ? ctx.perspectivePair : ctx.affinePair;
    bool waiting = false;  // jobs[0] holds a row not yet shaded
    const TriangleEdges& e = edges;
    // The long edge runs top to bottom; the short side is the top edge above the middle
    // vertex and the bottom edge from there on.
    EdgeWalk longEdge, shortEdge;
    StartEdge(e.tx, e.ty, e.bx, e.by, rowStart * kSubPixels, &longEdge);
    bool onTop = rowStart * kSubPixels < e.my;
    if (onTop) {
        StartEdge(e.tx, e.ty, e.mx, e.my, rowStart * kSubPixels, &shortEdge);
    } else {
        StartEdge(e.mx, e.my, e.bx, e.by, rowStart * kSubPixels, &shortEdge);
    }
    for (int64_t y = rowStart; y < rowEnd; ++y) {
        if (onTop && y * kSubPixels >= e.my) {
            onTop = false;
            StartEdge(e.mx, e.my, e.bx, e.by, y * kSubPixels, &shortEdge);
        }
        SpanJob& job = jobs[waiting ? 1 : 0];
        const int64_t left = e.middleRight ? longEdge.x : shortEdge.x;
        const int64_t right = e.middleRight ? shortEdge.x : longEdge.x;
        StepEdge(&longEdge);
        StepEdge(&shortEdge);
        if (!RowSpan(ctx, planes, left, right, y, &job)) {
            continue;
        }
        if (pair == nullptr) {
            span(job);
        } else if (waiting) {
            pair(jobs[0], jobs[1]);
            waiting = false;
        } else {
            waiting = true;
        }
    }
    if (waiting) {
        span(jobs[0]);
    }
}

void RasterizeLine(const RasterContext& ctx, const ClipVertex& a, const ClipVertex& b, const ClipVertex* flat)
{
    float ax = a.pos[0], ay = a.pos[1], bx = b.pos[0], by = b.pos[1];
    if (!(std::fabs(ax) < kMaxCoordinate && std::fabs(ay) < kMaxCoordinate && std::fabs(bx) < kMaxCoordinate &&
          std::fabs(by) < kMaxCoordinate)) {
        return;
    }
    float dx = bx - ax;
    float dy = by - ay;
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const ClipVertex* p0 = &a;
    const ClipVertex* p1 = &b;
    // Walk along the major axis in increasing order.
    if ((xMajor && dx < 0.0f) || (!xMajor && dy < 0.0f)) {
        std::swap(p0, p1);
    }
    float start = xMajor ? p0->pos[0] : p0->pos[1];
    float end = xMajor ? p1->pos[0] : p1->pos[1];
    float length = end - start;
    if (!(length > 0.0f)) {
        return;
    }
    // Diamond exit: a pixel is drawn when the line leaves the diamond around its centre,
    // i.e. for centres c with start - 0.5 < c <= end - 0.5 along the major axis; the last
    // pixel of a line that ends on a centre is left for the next line unless LASTPIXEL asks
    // for it.
    int first = static_cast<int>(std::floor(start - 0.5f)) + 1;
    int last = static_cast<int>(ctx.lastPixel ? std::ceil(end - 0.5f) : std::floor(end - 0.5f));
    const int n = ctx.attrCount;
    SpanJob job;
    StartPixelJob(ctx, &job);
    float* attr = job.attr;
    // Each attribute times q at both ends, and their difference: the same every pixel.
    const float q0 = p0->pos[3], q1 = p1->pos[3];
    float w0[kMaxAttrs], dw[kMaxAttrs];
    for (int k = 0; k < n; ++k) {
        w0[k] = p0->attr[k] * q0;
        dw[k] = p1->attr[k] * q1 - w0[k];
    }
    // Only the rows of the clip rectangle can be drawn (a band, when binned).
    if (xMajor) {
        const float minY = p0->pos[1] < p1->pos[1] ? p0->pos[1] : p1->pos[1];
        const float maxY = p0->pos[1] < p1->pos[1] ? p1->pos[1] : p0->pos[1];
        // A row either side covers the rounding of the interpolated minor coordinate.
        if (std::floor(maxY + 0.5f) + 1.0f < static_cast<float>(ctx.clipY0) ||
            std::floor(minY + 0.5f) - 1.0f >= static_cast<float>(ctx.clipY1)) {
            return;
        }
    } else {
        if (first < ctx.clipY0) {
            first = ctx.clipY0;
        }
        if (last >= ctx.clipY1) {
            last = ctx.clipY1 - 1;
        }
    }
    for (int c = first; c <= last; ++c) {
        float t = (static_cast<float>(c) - start) / length;
        if (t < 0.0f) {
            t = 0.0f;
        }
        if (t > 1.0f) {
            t = 1.0f;
        }
        float minor = xMajor ? p0->pos[1] + (p1->pos[1] - p0->pos[1]) * t : p0->pos[0] + (p1->pos[0] - p0->pos[0]) * t;
        int m = static_cast<int>(std::floor(minor + 0.5f));
        if (xMajor && (m < ctx.clipY0 || m >= ctx.clipY1)) {
            continue;  // another band's row
        }
        float q = q0 + (q1 - q0) * t;
        for (int k = 0; k < n; ++k) {
            if (flat && k < kColourAttrs) {
                attr[k] = flat->attr[k];
                continue;
            }
            attr[k] = q > 0.0f ? (w0[k] + dw[k] * t) / q : p0->attr[k];
        }
        float z = p0->pos[2] + (p1->pos[2] - p0->pos[2]) * t;
        if (xMajor) {
            ShadeSinglePixel(ctx, job, c, m, z);
        } else {
            ShadeSinglePixel(ctx, job, m, c, z);
        }
    }
}

void RasterizePoint(const RasterContext& ctx, const ClipVertex& p, const ClipVertex* flat)
{
    if (!(std::fabs(p.pos[0]) < kMaxCoordinate && std::fabs(p.pos[1]) < kMaxCoordinate)) {
        return;
    }
    SpanJob job;
    StartPixelJob(ctx, &job);
    for (int k = 0; k < ctx.attrCount; ++k) {
        job.attr[k] = (flat && k < kColourAttrs) ? flat->attr[k] : p.attr[k];
    }
    int x = static_cast<int>(std::floor(p.pos[0] + 0.5f));
    int y = static_cast<int>(std::floor(p.pos[1] + 0.5f));
    ShadeSinglePixel(ctx, job, x, y, p.pos[2]);
}

}  // namespace raster
