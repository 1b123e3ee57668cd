/*
 * Stores a curve as count (x, y) float pairs in one buffer and reads it by linear interpolation
 * between the two points whose x values bracket the input. SetPointCount must run first to size
 * the buffer. SetPoint fills pairs and rescans the x range, which Evaluate and Blend use to send
 * inputs outside it to the end y values. Evaluate remembers the last segment it found, so repeated
 * nearby lookups skip the search. Blend pulls the two y values around an x towards a target.
 */
#include "foundation/graph.h"

#include "foundation/memory_hooks.h"
#include "foundation/node_class.h"
#include "foundation/scalar_math.h"

namespace {
// Starting value for the x-range scan: minimumX begins at it and maximumX at its negative, so the
// first point scanned replaces both.
constexpr float kNoMinimum = 10000000.0f;
}

Graph::Graph() : points(nullptr), count(0), cachedSegment(-1), minimumX(0.0f), maximumX(0.0f) {}

Graph::~Graph()
{
    MemFree(points);
}

void Graph::SetPointCount(int32_t n)
{
    MemFree(points);
    points = nullptr;
    count = 0;
    cachedSegment = -1;
    // Fewer than two points cannot form a segment, so the graph stays empty and Evaluate returns
    // 0; a failed allocation also leaves count at 0.
    if (n <= 1) {
        return;
    }
    // MemAlloc zero-fills, so slots not yet set read as (0, 0) and take part in SetPoint's range
    // scan.
    points =
        static_cast<float*>(MemAlloc(static_cast<uint32_t>(n) * 2u * sizeof(float), "Graph Points", kTrackLineBuffer));
    if (points == nullptr) {
        return;
    }
    count = n;
    minimumX = kNoMinimum;
    maximumX = -kNoMinimum;
}

void Graph::SetPoint(int32_t i, float x, float y)
{
    if (i < 0 || i >= count) {
        return;
    }
    points[i * 2] = x;
    points[i * 2 + 1] = y;
    minimumX = kNoMinimum;
    maximumX = -kNoMinimum;
    // Every slot is rescanned after each change, so filling n points costs n squared steps.
    for (int32_t k = 0; k < count; ++k) {
        const float px = points[k * 2];
        minimumX = px < minimumX ? px : minimumX;
        maximumX = px > maximumX ? px : maximumX;
    }
}

float Graph::GetX(int32_t i) const
{
    return i >= 0 && i < count ? points[i * 2] : 0.0f;
}

float Graph::GetY(int32_t i) const
{
    return i >= 0 && i < count ? points[i * 2 + 1] : 0.0f;
}

int32_t Graph::SegmentFor(float x) const
{
    // Finds the first segment whose right end lies above x, or returns -1 when none does, as for a
    // NaN x.
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (points[(i + 1) * 2] > x) {
            return i;
        }
    }
    return -1;
}

namespace {

float SegmentT(const float* points, int32_t i, float x)
{
    const float gap = points[(i + 1) * 2] - points[i * 2];
    // A gap of kZeroLength or less gives t = 1, the right end's y, instead of dividing by the gap.
    return gap <= kZeroLength ? 1.0f : (x - points[i * 2]) / gap;
}

}  // namespace

double Graph::Evaluate(float x)
{
    if (count == 0) {
        return 0.0;
    }
    int32_t segment = -1;
    const int32_t c = cachedSegment;
    // The cached segment is reused while x still lies in it, with the right end excluded.
    if (c >= 0 && c + 1 < count && points[c * 2] <= x && x < points[(c + 1) * 2]) {
        segment = c;
    } else if (x <= minimumX) {
        cachedSegment = -1;
        return points[1];
    } else if (x >= maximumX) {
        cachedSegment = -1;
        return points[(count - 1) * 2 + 1];
    } else {
        segment = SegmentFor(x);
        if (segment < 0) {
            return 0.0;
        }
        cachedSegment = segment;
    }
    const float t = SegmentT(points, segment, x);
    // For points (0, 0) and (10, 20) and x = 2.5, t = 0.25 and the result is 0.75 * 0 + 0.25 * 20
    // = 5.
    return (1.0 - t) * points[segment * 2 + 1] + static_cast<double>(t) * points[(segment + 1) * 2 + 1];
}

void Graph::Blend(float x, float value)
{
    if (count == 0) {
        return;
    }
    if (x <= minimumX) {
        points[1] = value;
        return;
    }
    if (x >= maximumX) {
        points[(count - 1) * 2 + 1] = value;
        return;
    }
    const int32_t i = SegmentFor(x);
    if (i < 0) {
        return;
    }
    // Each end moves towards value by its own weight at x: the nearer end moves most.
    const float t = SegmentT(points, i, x);
    float& left = points[i * 2 + 1];
    float& right = points[(i + 1) * 2 + 1];
    // With ends 0 and 20, t = 0.25 and value 8, left becomes 6 and right becomes 17; only y values
    // change, so a cached segment stays valid.
    left = t * left + (1.0f - t) * value;
    right = (1.0f - t) * right + t * value;
}
