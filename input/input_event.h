#pragma once
// The records an action produces and the codes its bindings use.
#include <cstdint>

// What a binding reads: keyboard codes are the device's scan codes, mouse codes follow them.
constexpr uint32_t kKeyCodeCount = 222;  // 0..221
constexpr uint32_t kMouseCodeLeft = 230;
constexpr uint32_t kMouseCodeMiddle = 231;
constexpr uint32_t kMouseCodeRight = 232;
constexpr uint32_t kMouseCodeX = 233;
constexpr uint32_t kMouseCodeY = 234;
constexpr uint32_t kMouseCodeZ = 235;
constexpr uint32_t kMouseCodeFirst = kMouseCodeLeft;

enum ActionType : uint32_t {
    kActionButton = 1,
    kActionAxis = 2,
    kActionLocation = 3,
};

enum ActionMode : uint32_t {
    kModeSingle = 0,
    kModeDouble = 1,
    kModeRepeat = 2,
    kModeConstant = 3,
};

enum InputDeviceKind : uint32_t {
    kInputDeviceNone = 0,
    kInputDeviceMouse = 1,
    kInputDeviceKeyboard = 2,
};

struct InputEvent {
    uint32_t type;
    uint32_t id;
    float value;
    float x;
    float y;
    float z;
};
static_assert(sizeof(InputEvent) == 24, "an input event is six 32-bit fields");

struct ActionBinding {
    uint32_t device;
    uint32_t code;
    uint32_t mode;
};

typedef void (*ActionCallback)(InputEvent* event);
