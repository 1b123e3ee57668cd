#pragma once
// MouseClass: the system mouse read once a frame. It keeps a cursor position in back-buffer
// pixels and in the 800 x 600 virtual screen, raw and smoothed motion (the wheel is the third
// axis), three buttons with press, release, double-click and repeat events, and draws a
// cursor sprite. It is inert until it is given a cursor.
#include <cstdint>

#include "foundation/node_class.h"
#include "input/input_device.h"
#include "input/material_ref.h"
#include "platform/dinput8/dinput8.h"
#include "scene/models/collider.h"

struct MouseVector {
    float x;
    float y;
    float z;
};

class MouseClass : public NodeClass {
public:
    static constexpr int kButtonCount = 3;
    static constexpr int kLostInputRetries = InputDevice::kLostInputRetries;
    static constexpr uint8_t kNoButton = 3;

    MouseClass(IDirectInput8* input, HWND window);
    ~MouseClass() override;

    HRESULT Acquire();
    // 0 on success (also without a device or a cursor); a device failure's code.
    int32_t Update(float dt);
    void DrawCursor();
    // A null material keeps the old one and returns 0x80004005; size and mode are kept
    // and the cursor counts as set either way.
    HRESULT SetCursor(MaterialClass* material, float size, uint32_t uvMode);
    HRESULT SetCursorByName(const char* name, float size, uint32_t uvMode);
    uint32_t SetCursorColour(int32_t r, int32_t g, int32_t b);
    bool IsWithin(float x, float y, float r) const;
    bool IsInRect(float x, float y, float w, float h) const;
    static const char* GetButtonName(int32_t index);
    bool HasDevice() const { return device.IsOpen(); }
    MaterialClass* CursorMaterial() { return cursorMaterial.Get(); }

    MouseVector moveScale;
    MouseVector position;  // back-buffer pixels
    MouseVector previousPosition;
    MouseVector virtualPosition;  // 800 x 600
    MouseVector previousVirtualPosition;
    MouseVector smoothedMotion;
    MouseVector rawMotion;
    uint8_t lastClickedButton;
    uint8_t doubleClicked[kButtonCount];
    uint8_t down[kButtonCount];
    uint8_t pressed[kButtonCount];
    uint8_t released[kButtonCount];
    uint8_t single[kButtonCount];
    uint8_t repeat[kButtonCount];
    float heldTime[kButtonCount];
    uint8_t wrap;
    uint8_t visible;
    uint8_t windowedMode;
    uint8_t inWindow;
    float cursorSize;
    uint32_t cursorColour;
    uint32_t cursorUVMode;
    // A probe of the scene's instances for whoever follows the cursor into the world; it
    // lives and goes with the mouse.
    Collider collider;
    uint8_t cursorSet;
    float doubleClickWindow;
    float doubleClickTimer;
    float repeatInterval;
    float repeatTimer[kButtonCount];

private:
    void Smooth();
    MaterialRef cursorMaterial;
    InputDevice device;
};
