#include "input/mouse.h"

#include <cstring>

#include "foundation/message_manager.h"
#include "input/input_screen.h"
#include "platform/win32/cursor.h"
#include "platform/win32/window.h"

namespace {

constexpr HRESULT kFailure = static_cast<HRESULT>(0x80004005);

// The device orders its buttons left, right, middle; ours are left, middle, right.
constexpr int kDeviceButton[MouseClass::kButtonCount] = {0, 2, 1};

}  // namespace

MouseClass::MouseClass(IDirectInput8* input, HWND window)
    : moveScale{1.5f, 1.5f, 1.0f / 120.0f}, position{}, previousPosition{}, virtualPosition{},
      previousVirtualPosition{}, smoothedMotion{}, rawMotion{},
      lastClickedButton(kNoButton), doubleClicked{}, down{}, pressed{}, released{}, single{}, repeat{}, heldTime{},
      wrap(0), visible(1), windowedMode(0), inWindow(0), cursorSize(10.0f), cursorColour(0xFFFFFFFFu), cursorUVMode(0),
      cursorSet(0), doubleClickWindow(0.2f), doubleClickTimer(0.0f), repeatInterval(0.33f), repeatTimer{},
      device(nullptr)
{
    typeId = kTypeIdMouse;
    SetName("Mouse");
    LogPriorityLine(6, "Initialising mouse");

    // The defaults hold whatever happens to the device below.
    const InputScreen screen = CurrentInputScreen();
    position = MouseVector{static_cast<float>(screen.width) * 0.5f, static_cast<float>(screen.height) * 0.5f, 0.0f};
    previousPosition = position;
    virtualPosition = MouseVector{screen.viewScaleX != 0.0f ? position.x / screen.viewScaleX : position.x,
                                  screen.viewScaleY != 0.0f ? position.y / screen.viewScaleY : position.y, 0.0f};
    previousVirtualPosition = virtualPosition;

    if (input == nullptr || input->CreateDevice(GUID_SysMouse, &device, nullptr) < 0 || device == nullptr) {
        device = nullptr;
        LogErrorLine("failed to get system mouse device");
        return;
    }
    if (device->SetDataFormat(&c_dfDIMouse) < 0) {
        LogErrorLine("failed to set mouse data format");
        device->Release();
        device = nullptr;
        return;
    }
    if (device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND) < 0) {
        LogErrorLine("Failed to set mouse cooperative levels");
        device->Release();
        device = nullptr;
        return;
    }
    device->Acquire();
}

MouseClass::~MouseClass()
{
    if (device != nullptr) {
        device->Unacquire();
        device->Release();
        device = nullptr;
    }
}

HRESULT MouseClass::Acquire()
{
    return device != nullptr ? device->Acquire() : kFailure;
}

const char* MouseClass::GetButtonName(int32_t index)
{
    static const char* const kNames[] = {"Mouse Left", "Mouse Middle", "Mouse Right", "Mouse X", "Mouse Y", "Mouse Z"};
    if (index < 0 || index >= static_cast<int32_t>(sizeof kNames / sizeof kNames[0])) {
        return "Not a Mouse Key";
    }
    return kNames[index];
}

void MouseClass::Smooth()
{
    smoothedMotion.x = 0.9f * smoothedMotion.x + 0.1f * rawMotion.x;
    smoothedMotion.y = 0.9f * smoothedMotion.y + 0.1f * rawMotion.y;
    smoothedMotion.z = 0.9f * smoothedMotion.z + 0.1f * rawMotion.z;
}

int32_t MouseClass::Update(float dt)
{
    if (device == nullptr || !cursorSet) {
        return 0;
    }
    std::memset(doubleClicked, 0, sizeof doubleClicked);
    std::memset(single, 0, sizeof single);
    std::memset(repeat, 0, sizeof repeat);
    std::memset(released, 0, sizeof released);
    std::memset(pressed, 0, sizeof pressed);

    DIMOUSESTATE state = {};
    HRESULT result = device->GetDeviceState(sizeof state, &state);
    for (int tries = 0; result == DIERR_INPUTLOST && tries < kLostInputRetries; ++tries) {
        const HRESULT acquired = device->Acquire();
        if (acquired < 0) {
            LogWarningLine("unable to acquire mouse input");
            return acquired;
        }
        result = device->GetDeviceState(sizeof state, &state);
    }
    if (result < 0) {
        LogWarningLine("unable to get mouse state");
        return result;
    }

    const InputScreen screen = CurrentInputScreen();
    bool readButtons = true;
    if (!windowedMode || !screen.windowed) {
        previousPosition = position;
        rawMotion = MouseVector{static_cast<float>(state.lX) * moveScale.x, static_cast<float>(state.lY) * moveScale.y,
                                static_cast<float>(state.lZ) * moveScale.z};
        Smooth();
        position.x += rawMotion.x;
        position.y += rawMotion.y;
        position.z += rawMotion.z;
        const float width = static_cast<float>(screen.width);
        const float height = static_cast<float>(screen.height);
        if (!wrap) {
            position.x = position.x < 0.0f ? 0.0f : (position.x > width ? width : position.x);
            position.y = position.y < 0.0f ? 0.0f : (position.y > height ? height : position.y);
        } else {
            if (position.x < 0.0f) {
                position.x += width;
            } else if (position.x > width) {
                position.x -= width;
            }
            if (position.y < 0.0f) {
                position.y += height;
            } else if (position.y > height) {
                position.y -= height;
            }
        }
    } else {
        POINT cursor = {};
        RECT rect = {};
        GetCursorPos(&cursor);
        GetWindowRect(screen.window, &rect);
        const float x = static_cast<float>(cursor.x - rect.left);
        const float y = static_cast<float>(cursor.y - rect.top);
        const float width = static_cast<float>(rect.right - rect.left);
        const float height = static_cast<float>(rect.bottom - rect.top);
        inWindow = 0;
        if (x >= 0.0f && x < width && y >= 0.0f && y < height) {
            inWindow = 1;
            previousPosition = position;
            rawMotion = MouseVector{x - position.x, y - position.y, static_cast<float>(state.lZ) * moveScale.z};
            Smooth();
            position.x = x;
            position.y = y;
            position.z += rawMotion.z;
        } else {
            readButtons = false;
        }
    }

    previousVirtualPosition = virtualPosition;
    virtualPosition.x = screen.viewScaleX != 0.0f ? position.x / screen.viewScaleX : position.x;
    virtualPosition.y = screen.viewScaleY != 0.0f ? position.y / screen.viewScaleY : position.y;
    virtualPosition.z = position.z;

    if (readButtons) {
        for (int i = 0; i < kButtonCount; ++i) {
            const uint8_t now = (state.rgbButtons[kDeviceButton[i]] & 0x80) != 0 ? 1 : 0;
            if (down[i] && !now) {
                released[i] = 1;
            }
            if (now && !down[i]) {
                pressed[i] = 1;
            }
            down[i] = now;
            if (!down[i]) {
                heldTime[i] = 0.0f;
                repeatTimer[i] = 0.0f;
            } else {
                heldTime[i] += dt;
                repeatTimer[i] += dt;
                if (repeatTimer[i] > repeatInterval) {
                    repeatTimer[i] -= repeatInterval;
                    repeat[i] = 1;
                }
            }
            if (pressed[i]) {
                if (doubleClickTimer >= 0.001f) {
                    if (lastClickedButton == i) {
                        doubleClicked[i] = 1;
                        doubleClickTimer = 0.0f;
                        lastClickedButton = kNoButton;
                    }
                } else {
                    single[i] = 1;
                    repeat[i] = 1;
                    lastClickedButton = static_cast<uint8_t>(i);
                    doubleClickTimer = doubleClickWindow;
                }
            }
        }
        doubleClickTimer -= dt;
        if (doubleClickTimer < 0.0f) {
            doubleClickTimer = 0.0f;
        }
    }
    return 0;
}

void MouseClass::DrawCursor()
{
    if (!visible || !cursorSet) {
        return;
    }
    if (windowedMode && CurrentInputScreen().windowed && !inWindow) {
        return;
    }
    InputDrawing* drawing = GetInputDrawing();
    MaterialClass* material = cursorMaterial.Get();
    if (drawing == nullptr || material == nullptr) {
        return;
    }
    // The colour is kept for callers; the cursor itself is drawn as its image is.
    drawing->DrawSprite(virtualPosition.x - cursorSize, virtualPosition.y - cursorSize, 1.0f, material, 255, 255, 255,
                        255, static_cast<int32_t>(cursorUVMode), 2.0f * cursorSize);
}

HRESULT MouseClass::SetCursor(MaterialClass* material, float size, uint32_t uvMode)
{
    cursorSize = size;
    cursorUVMode = uvMode;
    cursorSet = 1;
    if (material == nullptr) {
        return kFailure;
    }
    cursorMaterial.Set(material);
    return 0;
}

HRESULT MouseClass::SetCursorByName(const char* name, float size, uint32_t uvMode)
{
    InputDrawing* drawing = GetInputDrawing();
    MaterialClass* material = (drawing != nullptr && name != nullptr) ? drawing->FindMaterial(name) : nullptr;
    return SetCursor(material, size, uvMode);
}

uint32_t MouseClass::SetCursorColour(int32_t r, int32_t g, int32_t b)
{
    cursorColour = 0xFF000000u | (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
                   static_cast<uint32_t>(b & 0xFF);
    return cursorColour;
}

bool MouseClass::IsWithin(float x, float y, float r) const
{
    const float dx = virtualPosition.x - x;
    const float dy = virtualPosition.y - y;
    return dx * dx + dy * dy <= r * r;
}

bool MouseClass::IsInRect(float x, float y, float w, float h) const
{
    return x <= virtualPosition.x && virtualPosition.x <= x + w && y <= virtualPosition.y && virtualPosition.y <= y + h;
}
