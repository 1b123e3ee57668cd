/*
 * Implements the float Vector3 and integer IntVector3 operations. Mutators change the vector in
 * place and return it for chaining, while lengths, distances and dot products are worked in
 * double. Two private helpers find the closest point on a segment, in 3D or in x and y, and report
 * whether it was clamped to an end; the segment queries build on them. IntVector3 arithmetic wraps
 * like 32-bit integers, and its float conversions truncate with saturation.
 */
#include "foundation/vector3.h"

#include <cmath>

#include "foundation/matrix4.h"
#include "foundation/plane.h"
#include "foundation/scalar_math.h"
#include "foundation/script_hooks.h"

namespace {

// Brings a finite angle into [0, 360). fmod instead of repeated subtraction, which never
// ends for huge angles where x - 360 == x.
double WrapDegrees(float degrees)
{
    double wrapped = std::fmod(static_cast<double>(degrees), 360.0);
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    // Example: -450 gives fmod -90 and then 270; a tiny negative such as -1e-30 plus 360 rounds to
    // exactly 360.0, which this brings back to 0.
    if (wrapped >= 360.0) {
        wrapped -= 360.0;
    }
    return wrapped;
}

// Projects p onto the line through a and b and clamps the result to the segment. It returns true
// when the result is an end point (a zero-length segment included) and false when it lies inside.
// Example: p (5, 5, 0), a (0, 0, 0) and b (10, 0, 0) give t = 50 / 100 = 0.5, out (5, 0, 0) and
// false.
bool ClosestOnSegment(Vector3* out, const Vector3& p, const Vector3& a, const Vector3& b)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double dz = static_cast<double>(b.z) - a.z;
    const double lengthSquared = dx * dx + dy * dy + dz * dz;
    if (lengthSquared <= kZeroLength) {
        *out = a;
        return true;
    }
    const float t = static_cast<float>(((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / lengthSquared);
    // A t of exactly 0 counts as clamped, but a t of exactly 1 falls through and returns false
    // with out at b.
    if (t <= 0.0f) {
        *out = a;
        return true;
    }
    if (t > 1.0f) {
        *out = b;
        return true;
    }
    out->x = static_cast<float>(a.x + t * dx);
    out->y = static_cast<float>(a.y + t * dy);
    out->z = static_cast<float>(a.z + t * dz);
    return false;
}

// As ClosestOnSegment, in x and y only; an inside point takes a's z, while an end point is copied
// whole.
bool ClosestOnSegment2D(Vector3* out, const Vector3& p, const Vector3& a, const Vector3& b)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared <= kZeroLength) {
        *out = a;
        return true;
    }
    const float t = static_cast<float>(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared);
    if (t <= 0.0f) {
        *out = a;
        return true;
    }
    if (t > 1.0f) {
        *out = b;
        return true;
    }
    out->x = static_cast<float>(a.x + t * dx);
    out->y = static_cast<float>(a.y + t * dy);
    out->z = a.z;
    return false;
}

}  // namespace

Vector3& Vector3::Set(const Vector3& v)
{
    x = v.x;
    y = v.y;
    z = v.z;
    return *this;
}

Vector3& Vector3::SetXYZ(float nx, float ny, float nz)
{
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

Vector3& Vector3::SetFromInt(const IntVector3& iv)
{
    return SetXYZ(static_cast<float>(iv.x), static_cast<float>(iv.y), static_cast<float>(iv.z));
}

Vector3& Vector3::Zero()
{
    return SetXYZ(0.0f, 0.0f, 0.0f);
}

Vector3& Vector3::Add(const Vector3& v)
{
    return AddXYZ(v.x, v.y, v.z);
}

Vector3& Vector3::AddXYZ(float ax, float ay, float az)
{
    x += ax;
    y += ay;
    z += az;
    return *this;
}

Vector3& Vector3::AddInt(const IntVector3& iv)
{
    return AddXYZ(static_cast<float>(iv.x), static_cast<float>(iv.y), static_cast<float>(iv.z));
}

Vector3& Vector3::Subtract(const Vector3& v)
{
    return SubtractXYZ(v.x, v.y, v.z);
}

Vector3& Vector3::SubtractXYZ(float sx, float sy, float sz)
{
    x -= sx;
    y -= sy;
    z -= sz;
    return *this;
}

Vector3& Vector3::SubtractInt(const IntVector3& iv)
{
    return SubtractXYZ(static_cast<float>(iv.x), static_cast<float>(iv.y), static_cast<float>(iv.z));
}

Vector3& Vector3::MultiplyComponents(const Vector3& v)
{
    x *= v.x;
    y *= v.y;
    z *= v.z;
    return *this;
}

Vector3& Vector3::Scale(float f)
{
    x *= f;
    y *= f;
    z *= f;
    return *this;
}

Vector3& Vector3::Divide(float f)
{
    return Scale(1.0f / f);
}

Vector3& Vector3::Negate()
{
    return SetXYZ(-x, -y, -z);
}

Vector3& Vector3::Abs()
{
    return SetXYZ(std::fabs(x), std::fabs(y), std::fabs(z));
}

// Squares are summed in double, so large float components keep their precision.
double Vector3::LengthSquared() const
{
    return static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z;
}

double Vector3::Length() const
{
    return std::sqrt(LengthSquared());
}

// Returns the length from before the change; a length at or below kZeroLength zeroes the vector
// instead of dividing.
double Vector3::Normalize()
{
    const double length = Length();
    if (length <= kZeroLength) {
        Zero();
        return length;
    }
    x = static_cast<float>(x / length);
    y = static_cast<float>(y / length);
    z = static_cast<float>(z / length);
    return length;
}

double Vector3::DistanceSquared(const Vector3& v) const
{
    const double dx = static_cast<double>(x) - v.x;
    const double dy = static_cast<double>(y) - v.y;
    const double dz = static_cast<double>(z) - v.z;
    return dx * dx + dy * dy + dz * dz;
}

double Vector3::Distance(const Vector3& v) const
{
    return std::sqrt(DistanceSquared(v));
}

double Vector3::Distance2D(const Vector3& v) const
{
    const double dx = static_cast<double>(x) - v.x;
    const double dy = static_cast<double>(y) - v.y;
    return std::sqrt(dx * dx + dy * dy);
}

double Vector3::DistanceToInt(const IntVector3& iv) const
{
    Vector3 other;
    other.SetFromInt(iv);
    return Distance(other);
}

double Vector3::Dot(const Vector3& v) const
{
    return static_cast<double>(x) * v.x + static_cast<double>(y) * v.y + static_cast<double>(z) * v.z;
}

// With normalize set, both this vector and v are normalised in place first, so the caller's v
// changes too.
double Vector3::Dot(Vector3& v, bool normalize)
{
    if (normalize) {
        Normalize();
        v.Normalize();
    }
    return Dot(static_cast<const Vector3&>(v));
}

Vector3& Vector3::Cross(const Vector3& v)
{
    const float cx = y * v.z - z * v.y;
    const float cy = z * v.x - x * v.z;
    const float cz = x * v.y - y * v.x;
    return SetXYZ(cx, cy, cz);
}

// As the Dot overload: normalize rewrites both operands before the cross product replaces this
// one.
Vector3& Vector3::Cross(Vector3& v, bool normalize)
{
    if (normalize) {
        Normalize();
        v.Normalize();
    }
    return Cross(static_cast<const Vector3&>(v));
}

// Mirrors this vector about the line of v: with n = v / |v|, the result is 2(this . n)n - this.
// Example: this (1, 1, 0) and v (0, 2, 0) give n (0, 1, 0), d = 2 and the result (-1, 1, 0).
Vector3& Vector3::Reflect(const Vector3& v)
{
    Vector3 n = v;
    n.Normalize();
    const double d = 2.0 * Dot(n);
    return SetXYZ(static_cast<float>(d * n.x - x), static_cast<float>(d * n.y - y), static_cast<float>(d * n.z - z));
}

// Rotates by degrees about x, then y, then z, each step turning the result of the one before. Zero
// and non-finite angles are skipped. About z, a positive angle turns the x axis toward y.
Vector3& Vector3::RotateXYZ(float ax, float ay, float az)
{
    const float angles[3] = {ax, ay, az};
    for (int axis = 0; axis < 3; ++axis) {
        const float angle = angles[axis];
        if (angle == 0.0f || !std::isfinite(angle)) {
            continue;
        }
        const double radians = WrapDegrees(angle) * kDegToRadCoarse;
        const double c = std::cos(radians);
        const double s = std::sin(radians);
        float nx = x, ny = y, nz = z;
        if (axis == 0) {
            ny = static_cast<float>(y * c - z * s);
            nz = static_cast<float>(y * s + z * c);
        } else if (axis == 1) {
            nz = static_cast<float>(z * c - x * s);
            nx = static_cast<float>(z * s + x * c);
        } else {
            nx = static_cast<float>(x * c - y * s);
            ny = static_cast<float>(x * s + y * c);
        }
        SetXYZ(nx, ny, nz);
    }
    return *this;
}

// Treats the vector as a row vector with w = 1: m[12], m[13] and m[14] add the translation, and
// the fourth column is never read, so there is no divide by w.
Vector3& Vector3::Transform(const Matrix4& matrix)
{
    const float* m = matrix.m;
    const float nx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const float ny = x * m[1] + y * m[5] + z * m[9] + m[13];
    const float nz = x * m[2] + y * m[6] + z * m[10] + m[14];
    return SetXYZ(nx, ny, nz);
}

bool Vector3::IsNotLongerThan(const Vector3& v) const
{
    return LengthSquared() <= v.LengthSquared();
}

bool Vector3::IsWithinDistance(const Vector3& v, float r) const
{
    return Distance(v) <= r;
}

bool Vector3::IsWithinDistance2D(const Vector3& v, float r) const
{
    return Distance2D(v) <= r;
}

bool Vector3::IsWithinBox(const Vector3& centre, const Vector3& extents) const
{
    // extents are half sizes, edges included: centre (0, 0, 0) with extents (1, 1, 1) spans -1 to
    // 1 on each axis.
    return std::fabs(x - centre.x) <= extents.x && std::fabs(y - centre.y) <= extents.y &&
           std::fabs(z - centre.z) <= extents.z;
}

bool Vector3::ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b)
{
    return ClosestOnSegment(this, p, a, b);
}

bool Vector3::ClosestPointOnSegmentXYZ(const Vector3& p, float ax, float ay, float az, float bx, float by, float bz)
{
    const Vector3 a = {ax, ay, az};
    const Vector3 b = {bx, by, bz};
    return ClosestOnSegment(this, p, a, b);
}

bool Vector3::ClosestPointOnSegment2D(const Vector3& p, const Vector3& a, const Vector3& b)
{
    return ClosestOnSegment2D(this, p, a, b);
}

// Writes the closest point into this vector. It is true only when that point lies inside the
// segment and p is closer than r, so a point beyond either end is never near. The argument order
// is a, b, p, unlike ClosestPointOnSegment's p, a, b.
bool Vector3::IsNearSegment(const Vector3& a, const Vector3& b, const Vector3& p, float r)
{
    const bool clamped = ClosestOnSegment(this, p, a, b);
    return !clamped && Distance(p) < r;
}

bool Vector3::IsNearSegment2D(const Vector3& a, const Vector3& b, const Vector3& p, float r)
{
    const bool clamped = ClosestOnSegment2D(this, p, a, b);
    return !clamped && Distance2D(p) < r;
}

double Vector3::DistanceToSegment(const Vector3& a, const Vector3& b) const
{
    // The point is clamped to the segment, so past an end this is the distance to that end point.
    Vector3 nearest;
    ClosestOnSegment(&nearest, *this, a, b);
    return Distance(nearest);
}

// Moves the point back along (a, b, c) by its signed plane value, which gives the foot of the
// perpendicular when (a, b, c) has unit length. Example: the plane y = 2 as (0, 1, 0, -2) takes
// (3, 5, 1) to (3, 2, 1).
Vector3& Vector3::ProjectOntoPlaneXYZ(const Plane& pl, float px, float py, float pz)
{
    const float distance = pl.a * px + pl.b * py + pl.c * pz + pl.d;
    return SetXYZ(px - distance * pl.a, py - distance * pl.b, pz - distance * pl.c);
}

Vector3& Vector3::ProjectOntoPlane(const Plane& pl, const Vector3& p)
{
    return ProjectOntoPlaneXYZ(pl, p.x, p.y, p.z);
}

// Measured through the projected point, so the result is never negative, whichever side of the
// plane the vector lies on.
double Vector3::DistanceToPlane(const Plane& pl) const
{
    Vector3 projected;
    projected.ProjectOntoPlane(pl, *this);
    return Distance(projected);
}

IntVector3& IntVector3::Set(const IntVector3& iv)
{
    return SetXYZ(iv.x, iv.y, iv.z);
}

IntVector3& IntVector3::SetXYZ(int32_t nx, int32_t ny, int32_t nz)
{
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

IntVector3& IntVector3::Zero()
{
    return SetXYZ(0, 0, 0);
}

namespace {

// Truncation toward zero, saturating where a float does not fit (a plain cast would be
// undefined there).
int32_t Truncate(float f)
{
    // The negated test also catches NaN, which gives 0; -2147483648 itself maps to INT32_MIN,
    // which is exact.
    if (!(f > -2147483648.0f)) {
        return f != f ? 0 : INT32_MIN;
    }
    if (!(f < 2147483648.0f)) {
        return INT32_MAX;
    }
    // Inside the range the cast truncates toward zero: 3.9 gives 3, and -3.9 gives -3.
    return static_cast<int32_t>(f);
}

double SumOfSquares(int32_t x, int32_t y, int32_t z)
{
    // The integer sum of squares, wrapping as 32-bit arithmetic does.
    return static_cast<double>(WrapAdd(WrapAdd(WrapMul(x, x), WrapMul(y, y)), WrapMul(z, z)));
}

}  // namespace

IntVector3& IntVector3::SetFromVector3(const Vector3& v)
{
    return SetXYZ(Truncate(v.x), Truncate(v.y), Truncate(v.z));
}

IntVector3& IntVector3::Add(const IntVector3& iv)
{
    return AddXYZ(iv.x, iv.y, iv.z);
}

IntVector3& IntVector3::AddXYZ(int32_t ax, int32_t ay, int32_t az)
{
    // Components wrap on overflow, as in SumOfSquares.
    return SetXYZ(WrapAdd(x, ax), WrapAdd(y, ay), WrapAdd(z, az));
}

IntVector3& IntVector3::AddVector3(const Vector3& v)
{
    // Each float is truncated toward zero first, so adding (1.9, -1.9, 0) adds (1, -1, 0).
    return AddXYZ(Truncate(v.x), Truncate(v.y), Truncate(v.z));
}

IntVector3& IntVector3::Subtract(const IntVector3& iv)
{
    return SubtractXYZ(iv.x, iv.y, iv.z);
}

IntVector3& IntVector3::SubtractXYZ(int32_t sx, int32_t sy, int32_t sz)
{
    return SetXYZ(WrapSub(x, sx), WrapSub(y, sy), WrapSub(z, sz));
}

IntVector3& IntVector3::SubtractVector3(const Vector3& v)
{
    return SubtractXYZ(Truncate(v.x), Truncate(v.y), Truncate(v.z));
}

IntVector3& IntVector3::MultiplyComponents(const IntVector3& iv)
{
    return SetXYZ(WrapMul(x, iv.x), WrapMul(y, iv.y), WrapMul(z, iv.z));
}

int32_t IntVector3::Dot(const IntVector3& iv) const
{
    return WrapAdd(WrapAdd(WrapMul(x, iv.x), WrapMul(y, iv.y)), WrapMul(z, iv.z));
}

bool IntVector3::Equals(const IntVector3& iv) const
{
    return x == iv.x && y == iv.y && z == iv.z;
}

double IntVector3::LengthSquared() const
{
    return SumOfSquares(x, y, z);
}

double IntVector3::Length() const
{
    return std::sqrt(LengthSquared());
}

double IntVector3::Distance(const IntVector3& iv) const
{
    return std::sqrt(SumOfSquares(WrapSub(x, iv.x), WrapSub(y, iv.y), WrapSub(z, iv.z)));
}

double IntVector3::DistanceToVector3(const Vector3& v) const
{
    IntVector3 other;
    // v is truncated first, so (0.9, 0, 0) is at distance 0 from the origin.
    other.SetFromVector3(v);
    return Distance(other);
}

bool IntVector3::IsNotLongerThan(const IntVector3& iv) const
{
    return LengthSquared() <= iv.LengthSquared();
}

// Expects token to be "(" followed by three values, with one separator token between each pair;
// the separators are skipped without being checked. Returns the token after the third value, which
// for "(1, 2, 3)" is the ")". With no hooks, a null out or a token other than "(", the token comes
// back unchanged.
QuibClass* ReadVector3FromScript(Vector3* out, QuibClass* token)
{
    if (token == nullptr) {
        return nullptr;
    }
    ScriptHooks* script = GetScriptHooks();
    if (script == nullptr || out == nullptr || !script->IsOperator(token, kScriptOperatorOpenParen)) {
        return token;
    }
    float values[3] = {0.0f, 0.0f, 0.0f};
    QuibClass* at = token;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            at = script->NextToken(at, false);  // the separator
            if (at == nullptr) {
                return nullptr;
            }
        }
        at = script->NextToken(at, false);
        if (at == nullptr) {
            return nullptr;
        }
        values[i] = script->GetFloat(at);
    }
    // out is written only once all three values are read, so running out of tokens returns null
    // and leaves out unchanged.
    out->SetXYZ(values[0], values[1], values[2]);
    return script->NextToken(at, false);
}
