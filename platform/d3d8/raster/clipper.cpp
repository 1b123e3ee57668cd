/*
 * Clips polygons and segments against the view volume one plane at a time. PlaneDistance gives a
 * value that is non-negative inside a plane. OutCode collects the planes a vertex lies outside,
 * and ClipPolygon uses those bits to skip planes that nothing crosses. Cut points come from Lerp
 * over position and attributes, always starting from the vertex inside the plane.
 */
#include "platform/d3d8/raster/clipper.h"

#include <cstring>

namespace raster {

namespace {

// Plane numbers match the OutCode bits. For (x, y, z, w) = (2, 0, 0.5, 1), the right plane gives 1
// - 2 = -1, which is outside, and the other five are non-negative.
float PlaneDistance(int plane, const float p[4])
{
    switch (plane) {
    case 0:
        return p[2];  // near
    case 1:
        return p[3] - p[2];  // far
    case 2:
        return p[3] + p[0];  // left
    case 3:
        return p[3] - p[0];  // right
    case 4:
        return p[3] + p[1];  // bottom
    default:
        return p[3] - p[1];  // top
    }
}

void Lerp(const ClipVertex& a, const ClipVertex& b, float t, int attrCount, ClipVertex* out)
{
    for (int i = 0; i < 4; ++i) {
        out->pos[i] = a.pos[i] + (b.pos[i] - a.pos[i]) * t;
    }
    for (int i = 0; i < attrCount; ++i) {
        out->attr[i] = a.attr[i] + (b.attr[i] - a.attr[i]) * t;
    }
}

}  // namespace

unsigned OutCode(const float pos[4])
{
    unsigned code = 0;
    for (int plane = 0; plane < 6; ++plane) {
        if (!(PlaneDistance(plane, pos) >= 0.0f)) {
            code |= 1u << plane;  // NaN counts as outside
        }
    }
    return code;
}

int ClipPolygon(const ClipVertex* in, int count, int attrCount, ClipVertex* out)
{
    // The two scratch buffers take turns as destination from plane to plane; the input array is
    // read only by the first plane that clips.
    ClipVertex bufferA[kMaxClipVertices];
    ClipVertex bufferB[kMaxClipVertices];
    const ClipVertex* src = in;
    ClipVertex* dst = bufferA;
    unsigned any = 0;
    for (int i = 0; i < count; ++i) {
        any |= OutCode(in[i].pos);
    }
    for (int plane = 0; plane < 6 && count > 0; ++plane) {
        if (!(any & (1u << plane))) {
            continue;
        }
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& a = src[i];
            const ClipVertex& b = src[(i + 1) % count];
            float da = PlaneDistance(plane, a.pos);
            float db = PlaneDistance(plane, b.pos);
            bool ina = da >= 0.0f;
            bool inb = db >= 0.0f;
            // Once kMaxClipVertices are written, further vertices are not stored, so neither
            // buffer is written past its end.
            if (ina && n < kMaxClipVertices) {
                dst[n++] = a;
            }
            if (ina != inb && n < kMaxClipVertices) {
                // Always interpolate from the inside vertex so a shared edge clips identically
                // in both triangles that use it.
                if (ina) {
                    // Here da >= 0 > db, so t lies in [0, 1). With da = 1 and db = -3, t = 0.25, a
                    // quarter of the way from a to b.
                    Lerp(a, b, da / (da - db), attrCount, &dst[n++]);
                } else {
                    Lerp(b, a, db / (db - da), attrCount, &dst[n++]);
                }
            }
        }
        count = n;
        src = dst;
        dst = (dst == bufferA) ? bufferB : bufferA;
    }
    // When every vertex was cut away, count is 0 and out is not written.
    if (count > 0) {
        std::memcpy(out, src, sizeof(ClipVertex) * static_cast<size_t>(count));
    }
    return count;
}

bool ClipSegment(ClipVertex* a, ClipVertex* b, int attrCount)
{
    for (int plane = 0; plane < 6; ++plane) {
        float da = PlaneDistance(plane, a->pos);
        float db = PlaneDistance(plane, b->pos);
        bool ina = da >= 0.0f;
        bool inb = db >= 0.0f;
        // With both ends outside one plane, the segment is rejected. Cuts already made for earlier
        // planes stay in *a and *b.
        if (!ina && !inb) {
            return false;
        }
        if (ina && inb) {
            continue;
        }
        ClipVertex cut;
        if (ina) {
            Lerp(*a, *b, da / (da - db), attrCount, &cut);
            *b = cut;
        } else {
            Lerp(*b, *a, db / (db - da), attrCount, &cut);
            *a = cut;
        }
    }
    return true;
}

}  // namespace raster
