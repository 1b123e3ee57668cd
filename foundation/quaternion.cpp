/*
 * Builds and combines rotation quaternions in place: from an axis and an angle in degrees, from a
 * matrix's upper 3x3, and by multiplication. FromMatrix and Multiply both finish with Normalize,
 * and each method returns *this so calls chain.
 */
#include "foundation/quaternion.h"

#include <cmath>

#include "foundation/matrix4.h"
#include "foundation/scalar_math.h"

Quaternion& Quaternion::Set(const Quaternion& q)
{
    w = q.w;
    x = q.x;
    y = q.y;
    z = q.z;
    return *this;
}

Quaternion& Quaternion::Zero()
{
    w = x = y = z = 0.0f;
    return *this;
}

Quaternion& Quaternion::Clear()
{
    return Zero();
}

Quaternion& Quaternion::FromAxisAngle(Vector3 axis, float degrees)
{
    axis.Normalize();
    // Degrees go to radians with the coarse constant and are halved, so 180 degrees gives w near 0
    // and the unit axis as (x, y, z).
    const float half = degrees * kDegToRadCoarse * 0.5f;
    const float s = std::sin(half);
    w = std::cos(half);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    return *this;
}

Quaternion& Quaternion::FromMatrix(const Matrix4& matrix)
{
    const float* m = matrix.m;
    // For a unit rotation this sum is 4w^2, so its root is 2|w|; the direct branch needs it
    // positive, that is, w nonzero.
    const float trace = m[0] + m[5] + m[10] + 1.0f;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace);
        w = s / 2.0f;
        const float f = 0.5f / s;
        x = (m[6] - m[9]) * f;
        y = (m[8] - m[2]) * f;
        z = (m[1] - m[4]) * f;
    } else {
        int i = 0;
        if (m[5] > m[0]) {
            i = 1;
        }
        // m[i * 5] is diagonal entry i (index 0, 5 or 10 of the 4x4 array).
        if (m[10] > m[i * 5]) {
            i = 2;
        }
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        auto at = [m](int r, int c) {
            return m[r * 4 + c];
        };
        const float s = std::sqrt(at(i, i) - (at(j, j) + at(k, k)) + 1.0f);
        float components[3];
        components[i] = s / 2.0f;
        // f falls back to 0, so a zero root yields zeros rather than a division by zero.
        const float f = s != 0.0f ? 0.5f / s : 0.0f;
        w = (at(j, k) - at(k, j)) * f;
        components[j] = (at(i, j) + at(j, i)) * f;
        components[k] = (at(i, k) + at(k, i)) * f;
        x = components[0];
        y = components[1];
        z = components[2];
    }
    return Normalize();
}

Quaternion& Quaternion::Multiply(const Quaternion& q)
{
    const float nw = q.w * w - q.x * x - q.y * y - q.z * z;
    const float nx = q.w * x + q.x * w + q.y * z - q.z * y;
    const float ny = q.w * y + q.y * w + q.z * x - q.x * z;
    const float nz = q.w * z + q.z * w + q.x * y - q.y * x;
    w = nw;
    x = nx;
    y = ny;
    z = nz;
    return Normalize();
}

Quaternion& Quaternion::Normalize()
{
    const float sum = w * w + x * x + y * y + z * z;
    if (sum == 0.0f) {
        return *this;
    }
    w /= sum;
    x /= sum;
    y /= sum;
    z /= sum;
    return *this;
}
