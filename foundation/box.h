#pragma once
// Box: an axis-aligned box given by its centre and size; it spans centre - size/2 to
// centre + size/2 on each axis.
#include "foundation/vector3.h"

struct Box {
    Vector3 centre;
    Vector3 size;

    Box& Set(const Box& other);
    Box& Zero();
    Box& SetCentre(const Vector3& v);
    Box& SetSize(const Vector3& v);  // absolute values
    Box& FromMinMax(const Vector3& min, const Vector3& max);
    Box& FromCentreVolume(const Vector3& c, float volume);  // a cube; nothing for tiny volume
    void GetMinMax(Vector3* min, Vector3* max) const;
    double Volume() const;
    Box& Union(const Box& other);
    // The overlap's volume, and the overlap into out; 0 (out's size 0) when they do not meet.
    double Intersection(const Box& other, Box* out) const;
    bool Overlaps(const Box* other) const;  // strict on every axis; false for null
};
