/*
 * Fills a Plane from three points, from a normal and a point, or from a normal and d; each returns
 * *this for chaining.
 */
#include "foundation/plane.h"

Plane& Plane::FromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3)
{
    const Vector3* points[3] = {&p1, &p2, &p3};
    Vector3 normal = {0.0f, 0.0f, 0.0f};
    // Newell's sum over the three edges gives a normal whose direction follows the winding p1, p2,
    // p3; collinear points leave it zero and unscaled.
    for (int e = 0; e < 3; ++e) {
        const Vector3& i = *points[e];
        const Vector3& j = *points[(e + 1) % 3];
        normal.x -= (i.y - j.y) * (i.z + j.z);
        normal.y -= (i.z - j.z) * (i.x + j.x);
        normal.z -= (i.x - j.x) * (i.y + j.y);
    }
    const double length = normal.Length();
    if (length != 0.0) {
        normal.Scale(static_cast<float>(1.0 / length));
    }
    a = normal.x;
    b = normal.y;
    c = normal.z;
    d = static_cast<float>(-normal.Dot(p1));
    return *this;
}

Plane& Plane::FromNormalAndPoint(const Vector3& n, const Vector3& p)
{
    a = n.x;
    b = n.y;
    c = n.z;
    d = static_cast<float>(-n.Dot(p));
    return *this;
}

Plane& Plane::SetNormalD(const Vector3& n, float nd)
{
    a = n.x;
    b = n.y;
    c = n.z;
    d = nd;
    return *this;
}
