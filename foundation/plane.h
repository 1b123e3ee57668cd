#pragma once
// Plane: the points p with a p.x + b p.y + c p.z + d = 0; (a, b, c) is the normal.
#include "foundation/vector3.h"

struct Plane {
    float a, b, c, d;

    Plane& FromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3);  // Newell
    Plane& FromNormalAndPoint(const Vector3& n, const Vector3& p);
    Plane& SetNormalD(const Vector3& n, float nd);
};
