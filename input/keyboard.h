#pragma once
// KeyboardClass: the system keyboard read once a frame, with per-key events (pressed,
// released, double press, auto-repeat) and one line of text entry.
#include <cstdint>

#include "foundation/node_class.h"
#include "input/input_device.h"
#include "platform/dinput8/dinput8.h"

class KeyboardClass : public NodeClass {
public:
    static constexpr int kKeyCount = 256;
    static constexpr int kTextSize = 512;
    static constexpr int kLostInputRetries = InputDevice::kLostInputRetries;

    KeyboardClass(IDirectInput8* input, HWND window);
    ~KeyboardClass() override;

    HRESULT Acquire();
    static const char* GetKeyName(int32_t code);
    // 0 on success; a device failure's code (without a device 0x80004005).
    int32_t Update(float dt);
    // Starts a line of entry and returns null; in the frame the entry ended it returns the
    // text (check accepted); null while an entry runs.
    char* BeginTextEntry(const char* initial, int32_t maxLen, int32_t maxPixelWidth, float textSize);
    bool HasDevice() const { return device.IsOpen(); }

    // Per-key flags, indexed by key code; read directly by the actions and the game.
    uint8_t doublePressed[kKeyCount];
    uint8_t down[kKeyCount];
    uint8_t pressed[kKeyCount];
    uint8_t released[kKeyCount];
    uint8_t single[kKeyCount];
    uint8_t repeat[kKeyCount];
    uint8_t anyKeyPressed;
    float heldTime[kKeyCount];

    // Text entry.
    char editText[kTextSize];
    uint8_t finished;
    uint8_t accepted;
    char restoreText[kTextSize];
    uint8_t active;
    uint8_t replaceOnFirstKey;
    int32_t maxLength;  // counting the terminator
    int32_t maxPixelWidth;
    float lastWidth;
    float textSize;
    int32_t length;

    int32_t shift;
    int32_t lastPressedKey;
    float doublePressTimer;
    float doublePressWindow;
    float repeatInterval;
    float repeatDelay;
    float repeatTimer[kKeyCount];
    uint8_t deviceState[kKeyCount];

private:
    void TypeKey(int32_t code);
    InputDevice device;
};
