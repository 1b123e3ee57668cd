#pragma once
// Background layers: each is visible during a window of the background time (game levels)
// and animates by its age in seconds. A SpriteLayer is a large picture turning about the screen
// centre; a RingLayer a ring of small sprites whose radius, wobble, size and colour move across
// the window. The root game state owns, updates and draws them.
#include <cstdint>

class MaterialClass;
class CoreState;

class BackgroundLayer {
public:
    virtual ~BackgroundLayer() = default;
    virtual void Setup(float windowStart, float windowEnd, float layerDepth);
    virtual void OnUpdate() {}
    virtual void OnDraw() {}
    virtual void Recalc() {}

    void SetTexture(const char* name);
    bool IsActive(float t) const { return start <= t && t <= end; }
    void Update(float t);
    void Draw();

    float progress = 0.0f;
    float remaining = 0.0f;
    float age = 0.0f;
    float depth = 10000.0f;
    MaterialClass* material = nullptr;
    float start = 0.0f;
    float end = 0.0f;
    float currentTime = 0.0f;
};

class SpriteLayer : public BackgroundLayer {
public:
    void OnDraw() override;
    // The picture's alpha: opaque, fading out during the last level of the window.
    uint8_t Alpha() const;
};

struct RingPlacement {
    float x;
    float y;
    float dirX;
    float dirY;
};

class RingLayer : public BackgroundLayer {
public:
    void OnDraw() override;
    void Recalc() override;
    void SetStartColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void SetEndColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // The ring at the current progress and age: the colour of every sprite, its size, and
    // where sprite i lies and faces.
    void CurrentColour(uint8_t out[4]) const;
    float CurrentSize() const;
    RingPlacement Place(int32_t index) const;

    float ringRadiusStart = 200.0f;
    float ringRadiusEnd = 20.0f;
    float wobbleStart = 40.0f;
    float wobbleEnd = 140.0f;
    float spin = 1.0f;
    float sizeStart = 32.0f;
    float sizeEnd = 32.0f;
    int32_t count = 4;
    float angleStep = 1.5707964f;
    uint8_t startColour[4] = {255, 255, 255, 255};
    uint8_t endColour[4] = {255, 255, 255, 255};
};

// The game's twelve layers, in their table's order, into the root state's free slots.
void CreateGameLayers(CoreState& core);
