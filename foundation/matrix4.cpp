/*
 * Implements in-place 4x4 float matrix operations: each method rewrites m and returns the matrix
 * for chaining. The rotation builders fill the upper 3x3 and zero the translation row.
 * RotateAboutAxis goes through Quaternion to compose a rotation while keeping m[12..14]. Invert
 * solves by LU decomposition in double precision. LookAt, Perspective and Viewport build camera
 * and screen transforms.
 */
#include "foundation/matrix4.h"

#include <cmath>
#include <cstring>

#include "foundation/quaternion.h"
#include "foundation/scalar_math.h"

const Matrix4 Matrix4::kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

namespace {

void NormalizeAxis(Vector3* axis)
{
    axis->Normalize();  // a length at or below 0.00001 gives the zero axis
}

}  // namespace

Matrix4& Matrix4::Set(const Matrix4& other)
{
    std::memcpy(m, other.m, sizeof(m));
    return *this;
}

Matrix4& Matrix4::Identity()
{
    return Set(kIdentity);
}

Matrix4& Matrix4::Zero()
{
    std::memset(m, 0, sizeof(m));
    return *this;
}

Matrix4& Matrix4::Multiply(const Matrix4& other)
{
    // The product is gathered in result because every entry reads the original m; writing into m
    // as it goes would mix updated values into later sums.
    float result[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Entry (i, j) sums other's row i against this matrix's column j.
                sum += other.m[i * 4 + k] * m[k * 4 + j];
            }
            result[i * 4 + j] = sum;
        }
    }
    std::memcpy(m, result, sizeof(m));
    return *this;
}

Vector3* Matrix4::TransformColumnVector(Vector3* v) const
{
    if (v == nullptr) {
        return nullptr;
    }
    const float x = v->x, y = v->y, z = v->z;
    // The bottom row m[12..15] is not read, so no divide by w takes place.
    v->x = m[0] * x + m[1] * y + m[2] * z + m[3];
    v->y = m[4] * x + m[5] * y + m[6] * z + m[7];
    v->z = m[8] * x + m[9] * y + m[10] * z + m[11];
    return v;
}

Matrix4& Matrix4::FromQuaternion(const Quaternion& q)
{
    const float sumSquares = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    // Scaling by 2 over the squared norm lets a quaternion of any nonzero length give a pure
    // rotation.
    const float s = 2.0f / sumSquares;
    const float xx = s * q.x * q.x, yy = s * q.y * q.y, zz = s * q.z * q.z;
    const float xy = s * q.x * q.y, xz = s * q.x * q.z, yz = s * q.y * q.z;
    const float wx = s * q.w * q.x, wy = s * q.w * q.y, wz = s * q.w * q.z;
    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[3] = 0.0f;
    m[4] = xy - wz;
    m[5] = 1.0f - (xx + zz);
    m[6] = yz + wx;
    m[7] = 0.0f;
    m[8] = xz + wy;
    m[9] = yz - wx;
    m[10] = 1.0f - (xx + yy);
    m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return *this;
}

Matrix4& Matrix4::FromAxisAngle(Vector3 axis, float degrees)
{
    NormalizeAxis(&axis);
    // Degrees are turned into radians with kDegToRadFine before cos and sin.
    const float angle = degrees * kDegToRadFine;
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    // When NormalizeAxis yields the zero axis, every term but c vanishes and the 3x3 becomes
    // cos(angle) times the identity.
    m[0] = x * x * t + c;
    m[1] = x * y * t - z * s;
    m[2] = x * z * t + y * s;
    m[3] = 0.0f;
    m[4] = x * y * t + z * s;
    m[5] = y * y * t + c;
    m[6] = y * z * t - x * s;
    m[7] = 0.0f;
    m[8] = x * z * t - y * s;
    m[9] = y * z * t + x * s;
    m[10] = z * z * t + c;
    m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return *this;
}

Matrix4& Matrix4::RotateAboutAxis(Vector3 axis, float degrees)
{
    // The translation is saved and zeroed so that FromMatrix sees only the rotation. It is
    // restored afterwards because FromQuaternion clears it.
    const float translation[3] = {m[12], m[13], m[14]};
    m[12] = m[13] = m[14] = 0.0f;
    Quaternion r;
    r.FromAxisAngle(axis, degrees);
    Quaternion q;
    q.FromMatrix(*this);
    r.Multiply(q);
    FromQuaternion(r);
    m[12] = translation[0];
    m[13] = translation[1];
    m[14] = translation[2];
    return *this;
}

Matrix4& Matrix4::Invert()
{
    // Crout LU decomposition with scaled partial pivoting, then one solve per unit column.
    double a[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[i * 4 + j];
        }
    }
    int order[4];
    double scale[4];
    // scale[i] is the reciprocal of row i's largest magnitude, so pivots are compared relative to
    // their own row.
    for (int i = 0; i < 4; ++i) {
        double largest = 0.0;
        for (int j = 0; j < 4; ++j) {
            largest = std::fmax(largest, std::fabs(a[i][j]));
        }
        scale[i] = 1.0 / largest;  // a zero row gives infinity: singular, not detected
    }
    // Crout form: for column j, entries above the diagonal become U, and entries on and below it
    // are reduced and then divided by the pivot to become L's multipliers.
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < i; ++k) {
                sum -= a[i][k] * a[k][j];
            }
            a[i][j] = sum;
        }
        double best = -1.0;
        int pivot = j;
        for (int i = j; i < 4; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k) {
                sum -= a[i][k] * a[k][j];
            }
            a[i][j] = sum;
            const double merit = scale[i] * std::fabs(sum);
            // Ties go to the later row because of the >=.
            if (merit >= best) {
                best = merit;
                pivot = i;
            }
        }
        // Whole rows are swapped so that L's earlier multipliers travel with their rows.
        // scale[pivot] takes row j's scale because row j now lives there, and order[j] records the
        // swap for the solve.
        if (pivot != j) {
            for (int k = 0; k < 4; ++k) {
                const double swap = a[pivot][k];
                a[pivot][k] = a[j][k];
                a[j][k] = swap;
            }
            scale[pivot] = scale[j];
        }
        order[j] = pivot;
        // The last column has no rows below the diagonal to divide.
        if (j != 3) {
            const double divisor = 1.0 / a[j][j];
            for (int i = j + 1; i < 4; ++i) {
                a[i][j] *= divisor;
            }
        }
    }
    double inverse[4][4];
    for (int column = 0; column < 4; ++column) {
        double b[4] = {0.0, 0.0, 0.0, 0.0};
        b[column] = 1.0;
        // Forward substitution applies the recorded swaps to b in the same order. firstNonZero
        // skips b's leading zeros, since the terms before it add nothing.
        int firstNonZero = -1;
        for (int i = 0; i < 4; ++i) {
            const int row = order[i];
            double sum = b[row];
            b[row] = b[i];
            if (firstNonZero >= 0) {
                for (int k = firstNonZero; k < i; ++k) {
                    sum -= a[i][k] * b[k];
                }
            } else if (sum != 0.0) {
                firstNonZero = i;
            }
            b[i] = sum;
        }
        // Back substitution divides by U's diagonal, working from the last row up.
        for (int i = 3; i >= 0; --i) {
            double sum = b[i];
            for (int k = i + 1; k < 4; ++k) {
                sum -= a[i][k] * b[k];
            }
            b[i] = sum / a[i][i];
        }
        for (int i = 0; i < 4; ++i) {
            // Each solved b becomes one column of the inverse, which is narrowed back to float
            // below.
            inverse[i][column] = b[i];
        }
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[i * 4 + j] = static_cast<float>(inverse[i][j]);
        }
    }
    return *this;
}

Matrix4& Matrix4::LookAt(Vector3 eye, Vector3 target)
{
    // f is the unit direction from eye to target.
    Vector3 f = target;
    f.Subtract(eye);
    if (f.Length() < kZeroLength) {
        return *this;
    }
    f.Normalize();
    Vector3 u = {0.0f, 1.0f, 0.0f};
    // u is world up with its part along f removed, which makes it perpendicular to f. When f is
    // nearly parallel to up, the x axis and then the z axis are tried instead.
    u.SubtractXYZ(f.y * f.x, f.y * f.y, f.y * f.z);
    if (u.Length() < kZeroLength) {
        u.SetXYZ(1.0f, 0.0f, 0.0f).SubtractXYZ(f.x * f.x, f.x * f.y, f.x * f.z);
        if (u.Length() < 0.000001) {
            u.SetXYZ(0.0f, 0.0f, 1.0f).SubtractXYZ(f.z * f.x, f.z * f.y, f.z * f.z);
            if (u.Length() < 0.000001) {
                return *this;
            }
        }
    }
    u.Normalize();
    // s is f cross u, which completes the basis.
    const Vector3 s = {f.y * u.z - f.z * u.y, f.z * u.x - f.x * u.z, f.x * u.y - f.y * u.x};
    // The basis vectors fill the 3x3 as columns, and the translation row is minus each one dotted
    // with eye, so eye maps to the origin. m[3], m[7] and m[11] are not written and keep what the
    // matrix held.
    m[0] = s.x;
    m[1] = u.x;
    m[2] = f.x;
    m[4] = s.y;
    m[5] = u.y;
    m[6] = f.y;
    m[8] = s.z;
    m[9] = u.z;
    m[10] = f.z;
    m[12] = static_cast<float>(-s.Dot(eye));
    m[13] = static_cast<float>(-u.Dot(eye));
    m[14] = static_cast<float>(-f.Dot(eye));
    m[15] = 1.0f;
    return *this;
}

Matrix4& Matrix4::Perspective(float fovDegrees, float aspectFactor, float nearZ, float farZ)
{
    const float half = fovDegrees * kDegToRadFine * 0.5f;
    if (std::fabs(farZ - nearZ) < kZeroLength || std::fabs(std::sin(half)) < kZeroLength) {
        return *this;
    }
    // Together with w = z from m[11], q maps nearZ to depth 0 and farZ to 1. For near 1 and far
    // 101, q = 1.01 and z = 101 gives (1.01 * 101 - 1.01) / 101 = 1.
    const float q = farZ / (farZ - nearZ);
    const float cot = std::cos(half) / std::sin(half);
    Zero();
    // aspectFactor multiplies only the x scale.
    m[0] = cot * aspectFactor;
    m[5] = cot;
    m[10] = q;
    m[11] = 1.0f;
    m[14] = -q * nearZ;
    return *this;
}

Matrix4& Matrix4::Viewport(float x, float y, float width, float height, float minZ, float maxZ)
{
    Zero();
    // x from -1 to 1 maps to x to x + width, and depth from 0 to 1 maps to minZ to maxZ.
    m[0] = width / 2.0f;
    m[5] = height / 2.0f;
    m[10] = maxZ - minZ;
    m[12] = x + width / 2.0f;
    m[13] = height / 2.0f - y;
    m[14] = minZ;
    m[15] = 1.0f;
    return *this;
}
