/*
 * Box operations on the centre-and-size form: the min/max operations convert through GetMinMax and
 * FromMinMax, and the setters return the box for chaining.
 */
#include "foundation/box.h"

#include <cmath>

#include "foundation/scalar_math.h"

Box& Box::Set(const Box& other)
{
    centre = other.centre;
    size = other.size;
    return *this;
}

Box& Box::Zero()
{
    centre.Zero();
    size.Zero();
    return *this;
}

Box& Box::SetCentre(const Vector3& v)
{
    centre = v;
    return *this;
}

Box& Box::SetSize(const Vector3& v)
{
    // Kept as absolute values, so a size of (-2, 3, -4) becomes (2, 3, 4).
    size.SetXYZ(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
    return *this;
}

Box& Box::FromMinMax(const Vector3& min, const Vector3& max)
{
    size.SetXYZ(max.x - min.x, max.y - min.y, max.z - min.z);
    centre.SetXYZ(min.x + size.x / 2.0f, min.y + size.y / 2.0f, min.z + size.z / 2.0f);
    return *this;
}

Box& Box::FromCentreVolume(const Vector3& c, float volume)
{
    // A volume at or below kZeroLength leaves the box untouched; otherwise it becomes a cube, so
    // volume 8 gives edges of 2.
    if (volume <= kZeroLength) {
        return *this;
    }
    const float edge = static_cast<float>(CubeRoot(volume));
    centre = c;
    size.SetXYZ(edge, edge, edge);
    return *this;
}

void Box::GetMinMax(Vector3* min, Vector3* max) const
{
    // Either pointer may be null to skip that corner.
    if (min != nullptr) {
        min->SetXYZ(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f, centre.z - size.z / 2.0f);
    }
    if (max != nullptr) {
        max->SetXYZ(centre.x + size.x / 2.0f, centre.y + size.y / 2.0f, centre.z + size.z / 2.0f);
    }
}

double Box::Volume() const
{
    return static_cast<double>(size.x) * size.y * size.z;
}

Box& Box::Union(const Box& other)
{
    Vector3 minA, maxA, minB, maxB;
    GetMinMax(&minA, &maxA);
    other.GetMinMax(&minB, &maxB);
    // The smallest box holding both: boxes spanning 0..2 and 3..5 on x give one spanning 0..5,
    // centred at 2.5.
    const Vector3 min = {std::fmin(minA.x, minB.x), std::fmin(minA.y, minB.y), std::fmin(minA.z, minB.z)};
    const Vector3 max = {std::fmax(maxA.x, maxB.x), std::fmax(maxA.y, maxB.y), std::fmax(maxA.z, maxB.z)};
    return FromMinMax(min, max);
}

double Box::Intersection(const Box& other, Box* out) const
{
    Vector3 minA, maxA, minB, maxB;
    GetMinMax(&minA, &maxA);
    other.GetMinMax(&minB, &maxB);
    const Vector3 min = {std::fmax(minA.x, minB.x), std::fmax(minA.y, minB.y), std::fmax(minA.z, minB.z)};
    const Vector3 max = {std::fmin(maxA.x, maxB.x), std::fmin(maxA.y, maxB.y), std::fmin(maxA.z, maxB.z)};
    // Boxes that only touch still meet here, with an overlap of volume 0, unlike in Overlaps.
    if (max.x >= min.x && max.y >= min.y && max.z >= min.z) {
        Box overlap;
        overlap.FromMinMax(min, max);
        if (out != nullptr) {
            out->Set(overlap);
        }
        return overlap.Volume();
    }
    if (out != nullptr) {
        // Only the size is cleared; out keeps its old centre.
        out->size.Zero();
    }
    return 0.0;
}

bool Box::Overlaps(const Box* other) const
{
    if (other == nullptr) {
        return false;
    }
    Vector3 minA, maxA, minB, maxB;
    GetMinMax(&minA, &maxA);
    other->GetMinMax(&minB, &maxB);
    // Strict comparisons: boxes whose faces only touch do not overlap.
    return minA.x < maxB.x && maxA.x > minB.x && minA.y < maxB.y && maxA.y > minB.y && minA.z < maxB.z &&
           maxA.z > minB.z;
}
