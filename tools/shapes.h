#pragma once
// Signed distances (negative inside, in pixels) of the shapes the textures are drawn from,
// and the coverage that turns a distance into an anti-aliased edge one pixel wide.
#include <algorithm>
#include <cmath>

inline float EdgeCover(float distance)
{
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// A soft edge: full inside, falling to zero over feather pixels outside.
inline float SoftCover(float distance, float feather)
{
    return std::clamp(0.5f - distance / feather, 0.0f, 1.0f);
}

inline float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

inline float SdCircle(float px, float py, float cx, float cy, float radius)
{
    return Length(px - cx, py - cy) - radius;
}

inline float SdRing(float px, float py, float cx, float cy, float radius, float halfWidth)
{
    return std::fabs(Length(px - cx, py - cy) - radius) - halfWidth;
}

inline float SdRoundBox(float px, float py, float cx, float cy, float halfW, float halfH, float corner)
{
    const float qx = std::fabs(px - cx) - halfW + corner;
    const float qy = std::fabs(py - cy) - halfH + corner;
    const float outside = Length(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - corner;
}

// A capsule: the segment a-b thickened by radius.
inline float SdSegment(float px, float py, float ax, float ay, float bx, float by, float radius)
{
    const float pax = px - ax;
    const float pay = py - ay;
    const float bax = bx - ax;
    const float bay = by - ay;
    const float lengthSq = bax * bax + bay * bay;
    const float h = lengthSq > 0.0f ? std::clamp((pax * bax + pay * bay) / lengthSq, 0.0f, 1.0f) : 0.0f;
    return Length(pax - bax * h, pay - bay * h) - radius;
}

struct Point {
    float x;
    float y;
};

// Any simple polygon, by the even-odd rule.
inline float SdPolygon(float px, float py, const Point* points, int count)
{
    float best = 1e30f;
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const Point& a = points[i];
        const Point& b = points[j];
        const float ex = b.x - a.x;
        const float ey = b.y - a.y;
        const float wx = px - a.x;
        const float wy = py - a.y;
        const float lengthSq = ex * ex + ey * ey;
        const float h = lengthSq > 0.0f ? std::clamp((wx * ex + wy * ey) / lengthSq, 0.0f, 1.0f) : 0.0f;
        const float dx = wx - ex * h;
        const float dy = wy - ey * h;
        best = std::min(best, dx * dx + dy * dy);
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    const float distance = std::sqrt(best);
    return inside ? -distance : distance;
}
