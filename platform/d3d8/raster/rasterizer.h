#pragma once
// Rasterization of screen-space triangles, lines and points into spans for the pixel
// pipeline. Pixel centres lie on integer coordinates; triangles follow the top-left fill
// rule on vertices snapped to 1/256 pixel, so triangles sharing an edge cover every pixel
// along it exactly once. Everything is clipped to a rectangle, which is the viewport
// today and can be a screen tile when triangles are binned.
#include <cstdint>

#include "platform/d3d8/raster/pixel_pipeline.h"
#include "platform/d3d8/raster/vertex_processor.h"

namespace raster {

struct RasterContext {
    const PixelSetup* setup;
    SpanFunction affineSpan;
    SpanFunction perspectiveSpan;
    SpanPairFunction affinePair = nullptr;  // two rows at once; null: one row at a time
    SpanPairFunction perspectivePair = nullptr;
    uint8_t* colourBase;
    INT colourPitch;
    uint8_t* depthBase;  // null without a depth buffer
    INT depthPitch;
    int clipX0, clipY0, clipX1, clipY1;  // half-open pixel rectangle
    int attrCount;
    bool flatShade;   // colours of the primitive's first vertex
    bool lastPixel;   // lines also draw the pixel their end point lies in
    bool colourOnly;  // the span routine reads diffuse and texture coordinates only
};

// Vertices are in screen space: pos = x, y (pixels), z (0..1) and q = 1/w.
// `flat` gives the colours for flat shading (the first vertex of the unclipped triangle).
void RasterizeTriangle(const RasterContext& ctx, const ClipVertex& v0, const ClipVertex& v1, const ClipVertex& v2,
                       const ClipVertex& flat);
// The rows [*first, *end) that a triangle whose vertices lie between minY and maxY can cover,
// before any clip: those RasterizeTriangle walks. False when the rasterizer would drop it.
bool TriangleRows(float minY, float maxY, int64_t* first, int64_t* end);
// `flat` (null for Gouraud) gives the colours for flat shading.
void RasterizeLine(const RasterContext& ctx, const ClipVertex& a, const ClipVertex& b, const ClipVertex* flat);
void RasterizePoint(const RasterContext& ctx, const ClipVertex& p, const ClipVertex* flat);

}  // namespace raster
