#pragma once
// Quaternion: w, x, y, z (w first).
#include "foundation/vector3.h"

struct Matrix4;

struct Quaternion {
    float w, x, y, z;

    Quaternion& Set(const Quaternion& q);
    Quaternion& Zero();
    Quaternion& Clear();
    Quaternion& FromAxisAngle(Vector3 axis, float degrees);
    Quaternion& FromMatrix(const Matrix4& m);   // rotation of the upper 3x3
    Quaternion& Multiply(const Quaternion& q);  // this = q (x) this, then Normalize
    // Divides by the sum of squares (not its root); a unit quaternion is unchanged.
    Quaternion& Normalize();
};
