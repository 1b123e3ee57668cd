/*
 * Background layers share one update path, and the game's twelve layers are built from two tables.
 * Update stores the time it is given. Only while that time lies inside the layer's window does it
 * advance age by the frame time, derive remaining and progress, and call OnUpdate. Draw calls
 * OnDraw only when the stored time is inside the window, so Update must run before Draw each
 * frame. A ring layer caches its angle step, so Recalc must run after count changes.
 * CreateGameLayers hands each new layer to the core state and deletes any that finds no free slot.
 */
#include "game/background_layer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/frame_clock.h"
#include "foundation/message_manager.h"
#include "game/core_state.h"
#include "game/manager_lookups.h"

void BackgroundLayer::Setup(float windowStart, float windowEnd, float layerDepth)
{
    start = windowStart;
    end = windowEnd;
    depth = layerDepth;
}

void BackgroundLayer::SetTexture(const char* name)
{
    material = FindGameMaterial(name);
}

void BackgroundLayer::Update(float t)
{
    currentTime = t;
    if (!IsActive(t)) {
        return;
    }
    // Age grows only while the layer is active, so its turning stops, rather than jumps, while the
    // time is outside the window.
    age += CurrentFrameTime();
    const float length = end - start;
    // Example: window 4 to 9 at t = 6 gives remaining 3 and progress 0.4. A zero-length window
    // gives progress 1 rather than dividing by zero.
    remaining = std::clamp(end - t, 0.0f, length);
    progress = length > 0.0f ? std::clamp((t - start) / length, 0.0f, 1.0f) : 1.0f;
    OnUpdate();
}

void BackgroundLayer::Draw()
{
    if (IsActive(currentTime)) {
        OnDraw();
    }
}

uint8_t SpriteLayer::Alpha() const
{
    // Example: remaining 0.5 gives alpha 127. The fade therefore covers only the last second of
    // the window.
    return remaining < 1.0f ? static_cast<uint8_t>(static_cast<int32_t>(remaining * 255.0f)) : 255;
}

void RingLayer::Recalc()
{
    // Example: count 8 gives about 0.785 radians, an eighth of a turn. A count of 0 or less gives
    // 0, and the draw loop then draws nothing.
    angleStep = count > 0 ? 6.2831855f / static_cast<float>(count) : 0.0f;
}

void RingLayer::SetStartColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    startColour[0] = r;
    startColour[1] = g;
    startColour[2] = b;
    startColour[3] = a;
}

void RingLayer::SetEndColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    endColour[0] = r;
    endColour[1] = g;
    endColour[2] = b;
    endColour[3] = a;
}

void RingLayer::CurrentColour(uint8_t out[4]) const
{
    const float p = progress;
    const float q = 1.0f - p;
    for (int channel = 0; channel < 4; ++channel) {
        // Each channel is blended linearly from start to end. Progress stays within 0 to 1, so the
        // result fits a byte.
        out[channel] = static_cast<uint8_t>(static_cast<int32_t>(startColour[channel] * q + endColour[channel] * p));
    }
    // The ring fades in during the first tenth of its window and out during the last.
    if (p < 0.1f) {
        // Example: at p = 0.05 an alpha of 128 becomes 10 × 0.05 × 128 = 64.
        out[3] = static_cast<uint8_t>(static_cast<int32_t>(10.0f * p * out[3]));
    } else if (p > 0.9f) {
        out[3] = static_cast<uint8_t>(static_cast<int32_t>(10.0f * q * out[3]));
    }
}

float RingLayer::CurrentSize() const
{
    return (1.0f - progress) * sizeStart + progress * sizeEnd;
}

RingPlacement RingLayer::Place(int32_t index) const
{
    const float p = progress;
    const float q = 1.0f - p;
    const float ringRadius = q * ringRadiusStart + p * ringRadiusEnd;
    const float wobble = q * wobbleStart + p * wobbleEnd;
    // A positive wobble makes k the ratio of radius to wobble. Otherwise -1 selects the plain
    // circle below.
    const float k = wobble > 0.0f ? ringRadius / wobble : -1.0f;
    const float base = spin * age;
    const float angle = static_cast<float>(index) * angleStep + base;
    RingPlacement placement{};
    // Without wobble each sprite sits on a circle about (400, 300) and faces outward. A zero
    // radius leaves its direction at (0, 0).
    if (k < 0.0f) {
        const float ox = ringRadius * std::cos(angle);
        const float oy = ringRadius * std::sin(angle);
        placement.x = 400.0f + ox;
        placement.y = 300.0f + oy;
        const float length = std::sqrt(ox * ox + oy * oy);
        placement.dirX = length > 0.0f ? ox / length : 0.0f;
        placement.dirY = length > 0.0f ? oy / length : 0.0f;
    } else {
        // With wobble the radius swings by up to the wobble, and the facing turns k times as fast
        // as the angle, the other way. Example: radius 400 and wobble 128 give k = 3.125.
        const float r = ringRadius + wobble * std::cos(base * k);
        placement.x = 400.0f + r * std::cos(angle);
        placement.y = 300.0f + r * std::sin(angle);
        placement.dirX = std::cos(-angle * k);
        placement.dirY = std::sin(-angle * k);
    }
    return placement;
}

namespace {

struct SpriteLayerRow {
    float start;
    float end;
    float depth;
    const char* texture;
};

struct RingLayerRow {
    float start;
    float end;
    float depth;
    float radiusStart;
    float radiusEnd;
    float wobbleStart;
    float wobbleEnd;
    float sizeStart;
    float sizeEnd;
    int32_t count;
    float spin;
    uint8_t startColour[4];
    uint8_t endColour[4];
};

// The windows overlap by one second, so each picture's last-second fade happens while the next one
// is already active. The last picture stays until 50000.
constexpr SpriteLayerRow kSpriteLayers[] = {
    {0.0f, 5.0f, 10000.0f, "Background1.tga"},   {4.0f, 9.0f, 11000.0f, "Background2.tga"},
    {8.0f, 13.0f, 12000.0f, "Background3.tga"},  {12.0f, 17.0f, 13000.0f, "Background4.tga"},
    {16.0f, 21.0f, 14000.0f, "Background5.tga"}, {20.0f, 50000.0f, 15000.0f, "Background6.tga"},
};

// Columns follow RingLayerRow: window start and end, depth, radius, wobble and size (each start
// then end), sprite count, spin, then the start and end colours.
constexpr RingLayerRow kRingLayers[] = {
    {1, 10, 2000, 400, 60, 128, 25, 256, 8, 8, 1.0f, {255, 170, 130, 128}, {32, 170, 255, 128}},
    {13, 19, 2100, 400, 60, 128, 25, 256, 8, 8, 1.0f, {255, 170, 130, 128}, {32, 170, 255, 128}},
    {3, 16, 2500, 420, 70, 128, 30, 4, 256, 16, 0.25f, {170, 255, 130, 128}, {255, 32, 32, 128}},
    {5, 15, 3000, 20, 500, 0, 250, 8, 32, 64, 2.0f, {170, 0, 130, 64}, {60, 255, 32, 64}},
    {7, 17, 3500, 20, 500, 0, 250, 8, 32, 64, 2.0f, {170, 0, 130, 64}, {60, 255, 32, 64}},
    {2, 6, 4000, 430, 0, 480, 0, 256, 360, 4, 0.25f, {0, 0, 0, 128}, {60, 0, 0, 128}},
};

// The layer is either handed over or deleted here, so it never leaks when every slot is taken. A
// null layer is only logged.
void Keep(CoreState& core, BackgroundLayer* layer)
{
    if (layer == nullptr) {
        LogWarningLine("Background layer cannot be allocated");
        return;
    }
    if (!core.AddLayer(layer)) {
        delete layer;
    }
}

}  // namespace

// A layer that cannot be allocated is logged and skipped, and the rest are still built. Slot order
// follows the tables; depth order comes from sorting afterwards.
void CreateGameLayers(CoreState& core)
{
    for (const SpriteLayerRow& row : kSpriteLayers) {
        SpriteLayer* layer = new (std::nothrow) SpriteLayer;
        if (layer != nullptr) {
            layer->Setup(row.start, row.end, row.depth);
            layer->SetTexture(row.texture);
        }
        Keep(core, layer);
    }
    for (const RingLayerRow& row : kRingLayers) {
        RingLayer* layer = new (std::nothrow) RingLayer;
        if (layer != nullptr) {
            layer->Setup(row.start, row.end, row.depth);
            // Every ring layer draws the same sprite texture.
            layer->SetTexture("Cross.tga");
            layer->ringRadiusStart = row.radiusStart;
            layer->ringRadiusEnd = row.radiusEnd;
            layer->wobbleStart = row.wobbleStart;
            layer->wobbleEnd = row.wobbleEnd;
            layer->sizeStart = row.sizeStart;
            layer->sizeEnd = row.sizeEnd;
            layer->count = row.count;
            layer->spin = row.spin;
            layer->SetStartColour(row.startColour[0], row.startColour[1], row.startColour[2], row.startColour[3]);
            layer->SetEndColour(row.endColour[0], row.endColour[1], row.endColour[2], row.endColour[3]);
            // Recalc must come after count is set, because Place uses the cached angleStep.
            layer->Recalc();
        }
        Keep(core, layer);
    }
}
