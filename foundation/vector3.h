#pragma once
// Vector3 (three floats) and IntVector3 (three 32-bit integers). Plain structs without
// constructors so arrays of them go to the device as vertex data. Operations change the vector
// they are called on and return it unless a result is named; lengths and dot products come
// back in double precision; a length at or below 0.00001 counts as zero. Points are row
// vectors: Transform multiplies (x, y, z, 1) by the matrix.
#include <cstdint>

struct Matrix4;
struct Plane;
struct IntVector3;
class QuibClass;

struct Vector3 {
    float x, y, z;

    Vector3& Set(const Vector3& v);
    Vector3& SetXYZ(float nx, float ny, float nz);
    Vector3& SetFromInt(const IntVector3& iv);
    Vector3& Zero();
    Vector3& Add(const Vector3& v);
    Vector3& AddXYZ(float ax, float ay, float az);
    Vector3& AddInt(const IntVector3& iv);
    Vector3& Subtract(const Vector3& v);
    Vector3& SubtractXYZ(float sx, float sy, float sz);
    Vector3& SubtractInt(const IntVector3& iv);
    Vector3& MultiplyComponents(const Vector3& v);
    Vector3& Scale(float f);
    Vector3& Divide(float f);  // times 1/f; no test for 0
    Vector3& Negate();
    Vector3& Abs();

    double Length() const;
    double LengthSquared() const;
    double Normalize();  // returns the length; a zero-length vector becomes zero
    double Distance(const Vector3& v) const;
    double DistanceSquared(const Vector3& v) const;
    double Distance2D(const Vector3& v) const;
    double DistanceToInt(const IntVector3& iv) const;
    // With normalize set, this and v are normalised in place first.
    double Dot(Vector3& v, bool normalize);
    double Dot(const Vector3& v) const;
    Vector3& Cross(Vector3& v, bool normalize);
    Vector3& Cross(const Vector3& v);
    Vector3& Reflect(const Vector3& v);  // 2 (this . n) n - this, n = unit v
    // Degrees about X, then Y, then Z; non-finite angles are not applied.
    Vector3& RotateXYZ(float ax, float ay, float az);
    Vector3& Transform(const Matrix4& m);

    bool IsNotLongerThan(const Vector3& v) const;
    bool IsWithinDistance(const Vector3& v, float r) const;
    bool IsWithinDistance2D(const Vector3& v, float r) const;
    bool IsWithinBox(const Vector3& centre, const Vector3& extents) const;

    // This becomes the point of segment a-b nearest to p; true when clamped to an end.
    bool ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b);
    bool ClosestPointOnSegmentXYZ(const Vector3& p, float ax, float ay, float az, float bx, float by, float bz);
    bool ClosestPointOnSegment2D(const Vector3& p, const Vector3& a, const Vector3& b);
    // This becomes the nearest point; true when it lies inside the segment and within r of p.
    bool IsNearSegment(const Vector3& a, const Vector3& b, const Vector3& p, float r);
    bool IsNearSegment2D(const Vector3& a, const Vector3& b, const Vector3& p, float r);
    double DistanceToSegment(const Vector3& a, const Vector3& b) const;

    Vector3& ProjectOntoPlane(const Plane& pl, const Vector3& p);
    Vector3& ProjectOntoPlaneXYZ(const Plane& pl, float px, float py, float pz);
    double DistanceToPlane(const Plane& pl) const;
};
static_assert(sizeof(Vector3) == 12, "Vector3 is read by the device as three floats");

struct IntVector3 {
    int32_t x, y, z;

    IntVector3& Set(const IntVector3& iv);
    IntVector3& SetXYZ(int32_t nx, int32_t ny, int32_t nz);
    IntVector3& Zero();
    IntVector3& SetFromVector3(const Vector3& v);  // truncated toward zero
    IntVector3& Add(const IntVector3& iv);
    IntVector3& AddXYZ(int32_t ax, int32_t ay, int32_t az);
    IntVector3& AddVector3(const Vector3& v);
    IntVector3& Subtract(const IntVector3& iv);
    IntVector3& SubtractXYZ(int32_t sx, int32_t sy, int32_t sz);
    IntVector3& SubtractVector3(const Vector3& v);
    IntVector3& MultiplyComponents(const IntVector3& iv);
    int32_t Dot(const IntVector3& iv) const;
    bool Equals(const IntVector3& iv) const;
    double LengthSquared() const;
    double Length() const;
    double Distance(const IntVector3& iv) const;
    double DistanceToVector3(const Vector3& v) const;
    bool IsNotLongerThan(const IntVector3& iv) const;
};
static_assert(sizeof(IntVector3) == 12, "IntVector3 is three 32-bit integers");

// Reads "(" x "," y "," z ")" from script tokens starting at token; returns the ")" token.
// Without a script manager, or when token is not "(", returns token and leaves out alone.
QuibClass* ReadVector3FromScript(Vector3* out, QuibClass* token);
