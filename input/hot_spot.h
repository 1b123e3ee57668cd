#pragma once
// HotSpot: a rectangular control on the 800 x 600 virtual screen: push button, toggle (in a
// radio group or not) or draggable handle, with a material and an optional sound per visual
// state and a tooltip. Its HotSpotManager updates it from the mouse and draws it.
#include <cstdint>

#include "foundation/node_class.h"
#include "foundation/vector3.h"
#include "input/material_ref.h"

class HotSpotManager;
class SoundSample;

enum HotSpotVisual : int32_t {
    kHotSpotOff = 0,
    kHotSpotNormal = 1,
    kHotSpotHovered = 2,
    kHotSpotOn = 3,  // pressed, or on
    kHotSpotOnHovered = 4,
    kHotSpotDragged = 5,
    kHotSpotStateCount = 6,
};

struct HotSpotRect {
    float x, y, w, h;
    float centreX, centreY;
};

struct HotSpotSound {
    SoundSample* sample;
    int32_t handle;  // -1: none
};

struct HotSpotColour {
    uint8_t r, g, b;
};

class HotSpot : public NodeClass {
public:
    static constexpr int kTextSize = 64;
    static constexpr int kTooltipSize = 128;

    HotSpot();
    HotSpot(float x, float y, float w, float h, MaterialClass* material);
    ~HotSpot() override;

    // The field reset (the node's links are left alone).
    void Reset() override;
    virtual void Draw();
    virtual bool Accepts() { return true; }
    virtual bool OnHover() { return true; }
    virtual bool OnActivate() { return true; }
    virtual bool OnGrab() { return true; }
    virtual bool OnDrop() { return true; }
    virtual bool OnRightClick() { return true; }
    virtual bool OnDrag() { return true; }

    void SetRect(float x, float y, float w, float h, MaterialClass* material);
    void SetRectByName(float x, float y, float w, float h, const char* materialName, bool glow);
    void SetText(const char* text);
    void SetTooltip(const char* text);
    // state outside 0..5: every state's material.
    void SetMaterial(MaterialClass* material, int32_t state, const char* soundName);
    void SetMaterialByName(const char* materialName, bool glow, int32_t state, const char* soundName);
    void PlaySound(int32_t state, bool force);
    void StopSound(int32_t state);
    void SetVisualState(int32_t state);
    bool IsEnabled(bool strict) const { return enabled && (!strict || !inert); }
    void SetInert(bool value);
    void Enable();
    void Disable();
    void MoveTo(float x, float y, bool unclamped = false);
    void MoveToSized(float x, float y, float w, float h, bool unclamped = false);
    void MoveFree(float x, float y);
    void MoveHome(float x, float y, bool unclamped = false);
    void SetLimits(float xMin, float yMin, float xMax, float yMax);
    void Activate();

    // Enters a visual state; its sound plays when the state is a new one.
    void EnterVisualState(int32_t state);
    MaterialClass* CurrentMaterial() { return currentMaterial.Get(); }

    HotSpotManager* manager;
    char text[kTextSize];
    char tooltip[kTooltipSize];
    MaterialRef currentMaterial;
    MaterialRef materials[kHotSpotStateCount];
    HotSpotSound sounds[kHotSpotStateCount];
    int32_t visualState;
    int32_t group;
    int32_t page;
    HotSpotRect rect;
    HotSpotRect previousRect;
    HotSpotRect initialRect;
    float xMin, xMax, yMin, yMax;
    float valueX, valueY;
    Vector3 moveDelta;
    uint8_t hovered;
    uint8_t on;
    uint8_t toggleMode;
    uint8_t canUntoggle;
    uint8_t rightClicked;
    uint8_t grabbed;
    uint8_t dropped;
    uint8_t draggable;
    uint8_t freeDrag;
    uint8_t stretch;
    uint8_t owned;
    HotSpotColour hoveredColour;
    HotSpotColour normalColour;
    HotSpotColour onColour;
    int32_t horizontalAlign;
    int32_t verticalAlign;
    float tooltipTimer;
    float tooltipWidth;
    float tooltipWidthTarget;
    float tooltipFade;
    float tooltipFadeTarget;
    int32_t depth;
    uint8_t enabled;
    uint8_t inert;

private:
    void ClampToLimits(float& x, float& y, float w, float h) const;
    void DrawTooltip();
    void ZeroFields();
};
