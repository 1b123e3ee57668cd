#pragma once
// Clipping in homogeneous space against the six planes of the view volume
// (0 <= z <= w, -w <= x, y <= w), so geometry around or behind the eye draws correctly.
#include "platform/d3d8/raster/vertex_processor.h"

namespace raster {

constexpr int kMaxClipVertices = 3 + 6;  // a triangle gains at most one vertex per plane

// Bit i set: the position lies outside plane i.
unsigned OutCode(const float pos[4]);

// Clips the convex polygon in[0..count) into out; returns the new vertex count (0 when
// nothing is left). Only the first attrCount attributes are carried.
int ClipPolygon(const ClipVertex* in, int count, int attrCount, ClipVertex* out);

// Clips a segment; false when nothing is left.
bool ClipSegment(ClipVertex* a, ClipVertex* b, int attrCount);

}  // namespace raster
