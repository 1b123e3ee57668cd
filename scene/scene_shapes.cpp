// Sprites, rectangles and lines on the virtual screen, and the raw access to the two overlay
// batches that every one of them ends in.
#include <cmath>
#include <cstring>

#include "foundation/scalar_math.h"
#include "scene/material_access.h"
#include "scene/scene_manager.h"
#include "scene/view_scale.h"

namespace {

// Corners with the depth, colour and texture corners of one sprite mode; positions follow.
void PrepareCorners(ScreenVertex corners[4], float depth, uint32_t colour, const SpriteCornerUV uv[4])
{
    // All four corners share z, and each gets rhw = 1 - z. DrawLine and DrawGlyphRun compute the
    // same pair for their own vertices.
    const float z = depth * kOverlayDepthScale;
    for (int32_t i = 0; i < 4; ++i) {
        corners[i].z = z;
        corners[i].rhw = 1.0f - z;
        corners[i].diffuse = colour;
        corners[i].u = uv[i].u;
        corners[i].v = uv[i].v;
    }
}

void SetCorner(ScreenVertex* corner, float x, float y)
{
    corner->x = x;
    corner->y = y;
}

// An upright quad of w x h pixels with its top-left corner at (X, Y).
void SetUprightCorners(ScreenVertex corners[4], float X, float Y, float w, float h)
{
    SetCorner(&corners[0], X, Y);
    SetCorner(&corners[1], X + w, Y);
    SetCorner(&corners[2], X + w, Y + h);
    SetCorner(&corners[3], X, Y + h);
}

// Modes outside the table show the image upright.
int32_t SafeSpriteMode(int32_t mode)
{
    // For example, both -1 and kSpriteUVModeCount give mode 0.
    return mode >= 0 && mode < kSpriteUVModeCount ? mode : 0;
}

}  // namespace

// The upright shapes give their corners clockwise from top-left. AddScreenQuad splits them along
// the 0–2 diagonal.
void SceneManager::QueueQuad(const ScreenVertex corners[4], MaterialClass* m)
{
    AddScreenQuad(&corners[0], &corners[1], &corners[2], &corners[3], m);
}

void SceneManager::AddScreenQuad(const ScreenVertex* p0, const ScreenVertex* p1, const ScreenVertex* p2,
                                 const ScreenVertex* p3, MaterialClass* m)
{
    // A quad needs two free triangle slots, so with only one left it is dropped whole rather than
    // half drawn. A missing batch or any null corner also drops it without notice.
    if (screenTriangles == nullptr || p0 == nullptr || p1 == nullptr || p2 == nullptr || p3 == nullptr ||
        kSceneBatchSize - screenTriangles->count < 2) {
        return;
    }
    const uint32_t index = screenTriangles->count;
    // Each triangle owns three vertices and one material entry. Triangle n uses vertices 3n to
    // 3n+2, so a quad fills six vertices as (p0,p1,p2) and (p2,p3,p0).
    ScreenVertex* v = &screenTriangles->vertices[index * 3];
    v[0] = *p0;
    v[1] = *p1;
    v[2] = *p2;
    v[3] = *p2;
    v[4] = *p3;
    v[5] = *p0;
    screenTriangles->materials[index] = m;
    screenTriangles->materials[index + 1] = m;
    screenTriangles->count = index + 2;
}

void SceneManager::AddScreenTriangle(const ScreenVertex* p0, const ScreenVertex* p1, const ScreenVertex* p2,
                                     MaterialClass* m)
{
    if (screenTriangles == nullptr || p0 == nullptr || p1 == nullptr || p2 == nullptr ||
        screenTriangles->count >= kSceneBatchSize) {
        return;
    }
    const uint32_t index = screenTriangles->count;
    ScreenVertex* v = &screenTriangles->vertices[index * 3];
    v[0] = *p0;
    v[1] = *p1;
    v[2] = *p2;
    screenTriangles->materials[index] = m;
    screenTriangles->count = index + 1;
}

void SceneManager::AddScreenLine(const ScreenVertex* p0, const ScreenVertex* p1)
{
    if (screenLines == nullptr || p0 == nullptr || p1 == nullptr || screenLines->count >= kSceneBatchSize) {
        return;
    }
    // Each line takes two vertices, and count counts lines, not vertices.
    ScreenVertex* v = &screenLines->vertices[screenLines->count * 2];
    v[0] = *p0;
    v[1] = *p1;
    ++screenLines->count;
}

// Position, depth and width are in virtual-screen units and are multiplied by the view scale to
// get pixels. A negative width draws the image at its layer-zero size: with iw 64, ih 32 and scale
// 2 the quad is 128 by 64. With width 100 it is 200 wide and 100·64/32·2 = 400 high. A material
// whose layer-zero size cannot be read draws nothing.
void SceneManager::DrawSprite(float x, float y, float depth, MaterialClass* m, uint8_t r, uint8_t g, uint8_t b,
                              uint8_t a, int32_t SpriteUVMode, float width)
{
    float iw;
    float ih;
    if (m == nullptr || !LayerZeroSize(m, &iw, &ih)) {
        return;
    }
    float sx;
    float sy;
    ViewScale(&sx, &sy);
    ScreenVertex corners[4];
    PrepareCorners(corners, depth, PackColour(r, g, b, a), spriteUVTable[SafeSpriteMode(SpriteUVMode)]);
    float w;
    float h;
    if (width < 0.0f) {
        w = iw * sx;
        h = ih * sy;
    } else {
        // The height is the width times image width over image height, as the callers expect.
        w = width * sx;
        h = ih > 0.0f ? width * iw / ih * sy : 0.0f;
    }
    SetUprightCorners(corners, x * sx, y * sy, w, h);
    QueueQuad(corners, m);
}

// The image size is read only to check that the material has a layer zero. The quad takes w and h
// as given.
void SceneManager::DrawSpriteRect(float x, float y, float depth, float w, float h, MaterialClass* m, uint8_t r,
                                  uint8_t g, uint8_t b, uint8_t a, int32_t SpriteUVMode)
{
    float iw;
    float ih;
    if (m == nullptr || !LayerZeroSize(m, &iw, &ih)) {
        return;
    }
    float sx;
    float sy;
    ViewScale(&sx, &sy);
    ScreenVertex corners[4];
    PrepareCorners(corners, depth, PackColour(r, g, b, a), spriteUVTable[SafeSpriteMode(SpriteUVMode)]);
    SetUprightCorners(corners, x * sx, y * sy, w * sx, h * sy);
    QueueQuad(corners, m);
}

// (cx, cy) is the quad's centre and (dirX, dirY) turns it. The texture corners always come from
// table entry 2. With dirX 1, dirY 0, width 64 and unit scale: A is 32, B is 0, P is 32 and Q is
// -32, giving corners (cx-32, cy+32), (cx-32, cy-32), (cx+32, cy-32) and (cx+32, cy+32).
void SceneManager::DrawRotatedSprite(float cx, float cy, float depth, MaterialClass* m, float dirX, float dirY,
                                     uint8_t r, uint8_t g, uint8_t b, uint8_t a, float width)
{
    float iw;
    float ih;
    if (m == nullptr || !LayerZeroSize(m, &iw, &ih)) {
        return;
    }
    float sx;
    float sy;
    ViewScale(&sx, &sy);
    ScreenVertex corners[4];
    PrepareCorners(corners, depth, PackColour(r, g, b, a), spriteUVTable[2]);
    const float CX = cx * sx;
    const float CY = cy * sy;
    float W = iw;
    float H = ih;
    if (width >= 0.0f) {
        W = width;
        H = ih > 0.0f ? width * iw / ih : 0.0f;
    }
    const float A = W * dirX / 2.0f;
    const float B = H * dirY / 2.0f;
    const float P = (A + B) * sx;
    const float Q = (B - A) * sy;
    SetCorner(&corners[0], CX - P, CY - Q);
    SetCorner(&corners[1], CX + Q, CY - P);
    SetCorner(&corners[2], CX + P, CY + Q);
    SetCorner(&corners[3], CX - Q, CY + P);
    QueueQuad(corners, m);
}

// The offset (nx, ny) is the segment's direction turned a quarter turn, measured between the
// already scaled end points. It is then set to half the thickness and scaled again by the view
// scale. From (0,0) to (10,0) with thickness 4 and unit scale it is (0,2), giving corners (0,2),
// (0,-2), (10,-2) and (10,2). A segment shorter than kZeroLength still queues a quad, collapsed
// onto its end points.
void SceneManager::DrawThickLine(float x1, float y1, float x2, float y2, float thickness, uint8_t r, uint8_t g,
                                 uint8_t b, uint8_t a, bool additive)
{
    float sx;
    float sy;
    ViewScale(&sx, &sy);
    ScreenVertex corners[4];
    PrepareCorners(corners, OverlayDepth, PackColour(r, g, b, a), spriteUVTable[0]);
    const float p1x = x1 * sx;
    const float p1y = y1 * sy;
    const float p2x = x2 * sx;
    const float p2y = y2 * sy;
    float nx = p1y - p2y;
    float ny = p2x - p1x;
    const float length = std::sqrt(nx * nx + ny * ny);
    if (length > kZeroLength) {
        nx /= length;
        ny /= length;
    } else {
        nx = 0.0f;
        ny = 0.0f;
    }
    nx *= thickness / 2.0f;
    ny *= thickness / 2.0f;
    const float ox = nx * sx;
    const float oy = ny * sy;
    SetCorner(&corners[0], p1x + ox, p1y + oy);
    SetCorner(&corners[1], p1x - ox, p1y - oy);
    SetCorner(&corners[2], p2x - ox, p2y - oy);
    SetCorner(&corners[3], p2x + ox, p2y + oy);
    // Without additive the quad is queued with no material; with additive it uses the glow blank
    // material.
    QueueQuad(corners, additive ? GlowBlankMaterial() : nullptr);
}

// Makes the same quad as DrawRectBlank, but with no material, or with the glow blank material when
// additive is set.
void SceneManager::DrawRect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                            bool additive)
{
    QueueRect(x, y, w, h, PackColour(r, g, b, a), additive ? GlowBlankMaterial() : nullptr);
}

void SceneManager::DrawRectBlank(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    QueueRect(x, y, w, h, PackColour(r, g, b, a), BlankMaterial());
}

void SceneManager::QueueRect(float x, float y, float w, float h, uint32_t colour, MaterialClass* m)
{
    float sx;
    float sy;
    ViewScale(&sx, &sy);
    ScreenVertex corners[4];
    PrepareCorners(corners, OverlayDepth, colour, spriteUVTable[0]);
    SetUprightCorners(corners, x * sx, y * sy, w * sx, h * sy);
    QueueQuad(corners, m);
}

// Both ends sample the texture at its centre (0.5, 0.5) and sit at OverlayDepth. They go into the
// line batch, not the triangle batch.
void SceneManager::DrawLine(float x1, float y1, float x2, float y2, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    float sx;
    float sy;
    ViewScale(&sx, &sy);
    const float z = OverlayDepth * kOverlayDepthScale;
    const uint32_t colour = PackColour(r, g, b, a);
    const ScreenVertex p0 = {x1 * sx, y1 * sy, z, 1.0f - z, colour, 0.5f, 0.5f};
    const ScreenVertex p1 = {x2 * sx, y2 * sy, z, 1.0f - z, colour, 0.5f, 0.5f};
    AddScreenLine(&p0, &p1);
}

// Draws four separate lines, each taking its own slot, so a nearly full line batch can leave only
// some of the edges drawn.
void SceneManager::DrawRectOutline(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    DrawLine(x, y, x + w, y, r, g, b, a);
    DrawLine(x, y, x, y + h, r, g, b, a);
    DrawLine(x + w, y, x + w, y + h, r, g, b, a);
    DrawLine(x, y + h, x + w, y + h, r, g, b, a);
}
