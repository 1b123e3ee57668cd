/*
 * Reads the system mouse each frame through an InputDevice and turns it into a cursor position,
 * motion and button events. The constructor centres the cursor on the current input screen and
 * then opens the device. Update does nothing until a device is open and SetCursor or
 * SetCursorByName has run. Each frame it clears the one-frame flags, reads the device state, and
 * moves the position in one of two ways: by scaled device deltas, or from the Windows cursor
 * inside the window. It then derives virtualPosition and steps the buttons through a ButtonSet.
 * DrawCursor, IsWithin and IsInRect all work from the virtualPosition left by the last Update.
 */
#include "input/mouse.h"

#include <cstring>

#include "foundation/message_manager.h"
#include "input/button_set.h"
#include "input/input_screen.h"
#include "platform/win32/cursor.h"
#include "platform/win32/window.h"

namespace {

// Returned by SetCursor when it is given no material.
constexpr HRESULT kFailure = static_cast<HRESULT>(0x80004005);

// The messages the InputDevice uses for its five failure points, in the order of the
// InputDeviceTexts fields.
constexpr InputDeviceTexts kMouseTexts = {"failed to get system mouse device", "failed to set mouse data format",
                                          "Failed to set mouse cooperative levels", "unable to acquire mouse input",
                                          "unable to get mouse state"};

// The device orders its buttons left, right, middle; ours are left, middle, right.
constexpr int kDeviceButton[MouseClass::kButtonCount] = {0, 2, 1};

// A held button repeats from its first frame.
constexpr float kRepeatAtOnce = -1.0f;

}  // namespace

// moveScale turns device counts into pixels: x and y by 1.5, and z by 1/120, so a wheel delta of
// 120 moves z by 1.
MouseClass::MouseClass(IDirectInput8* input, HWND window)
    : moveScale{1.5f, 1.5f, 1.0f / 120.0f}, position{}, previousPosition{}, virtualPosition{},
      previousVirtualPosition{}, smoothedMotion{}, rawMotion{},
      lastClickedButton(kNoButton), doubleClicked{}, down{}, pressed{}, released{}, single{}, repeat{}, heldTime{},
      wrap(0), visible(1), windowedMode(0), inWindow(0), cursorSize(10.0f), cursorColour(0xFFFFFFFFu), cursorUVMode(0),
      collider(), cursorSet(0), doubleClickWindow(0.2f), doubleClickTimer(0.0f), repeatInterval(0.33f), repeatTimer{},
      device(kMouseTexts)
{
    typeId = kTypeIdMouse;
    SetName("Mouse");
    LogPriorityLine(kLogLevelDevices, "Initialising mouse");

    // The defaults hold whatever happens to the device below.
    const InputScreen screen = CurrentInputScreen();
    // On a 1024 x 768 screen the cursor starts at 512, 384.
    position = MouseVector{static_cast<float>(screen.width) * 0.5f, static_cast<float>(screen.height) * 0.5f, 0.0f};
    previousPosition = position;
    // A zero view scale leaves the pixel value as it is; with viewScaleX 1.28, x 512 becomes 400.
    virtualPosition = MouseVector{screen.viewScaleX != 0.0f ? position.x / screen.viewScaleX : position.x,
                                  screen.viewScaleY != 0.0f ? position.y / screen.viewScaleY : position.y, 0.0f};
    previousVirtualPosition = virtualPosition;

    // Opened last, so the positions above are valid even when opening fails; HasDevice then
    // reports false.
    device.Open(input, GUID_SysMouse, &c_dfDIMouse, window);
}

MouseClass::~MouseClass() = default;

HRESULT MouseClass::Acquire()
{
    return device.Acquire();
}

// Indices 0 to 2 are the buttons in our order and 3 to 5 the axes; any other index gets the
// fallback text.
const char* MouseClass::GetButtonName(int32_t index)
{
    static const char* const kNames[] = {"Mouse Left", "Mouse Middle", "Mouse Right", "Mouse X", "Mouse Y", "Mouse Z"};
    if (index < 0 || index >= static_cast<int32_t>(sizeof kNames / sizeof kNames[0])) {
        return "Not a Mouse Key";
    }
    return kNames[index];
}

// An exponential average that takes a tenth of each new value: a steady raw motion of 10 gives 1,
// 1.9, 2.71 and so on, approaching 10.
void MouseClass::Smooth()
{
    smoothedMotion.x = 0.9f * smoothedMotion.x + 0.1f * rawMotion.x;
    smoothedMotion.y = 0.9f * smoothedMotion.y + 0.1f * rawMotion.y;
    smoothedMotion.z = 0.9f * smoothedMotion.z + 0.1f * rawMotion.z;
}

int32_t MouseClass::Update(float dt)
{
    if (!device.IsOpen() || !cursorSet) {
        return 0;
    }
    // Only the one-frame events are cleared; down, heldTime and the timers carry over between
    // frames.
    std::memset(doubleClicked, 0, sizeof doubleClicked);
    std::memset(single, 0, sizeof single);
    std::memset(repeat, 0, sizeof repeat);
    std::memset(released, 0, sizeof released);
    std::memset(pressed, 0, sizeof pressed);

    DIMOUSESTATE state = {};
    const HRESULT result = device.ReadState(sizeof state, &state);
    // A failed read returns with the event flags already cleared, so no press or release lingers
    // from the last frame.
    if (result < 0) {
        return result;
    }

    const InputScreen screen = CurrentInputScreen();
    bool readButtons = true;
    // Device deltas are used unless both this mouse and the screen are in windowed mode.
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
            // The clamp includes the edge: x 1030 on a 1024-wide screen becomes 1024.
            position.x = position.x < 0.0f ? 0.0f : (position.x > width ? width : position.x);
            position.y = position.y < 0.0f ? 0.0f : (position.y > height ? height : position.y);
        } else {
            // A single wrap: x -5 on a 1024-wide screen becomes 1019.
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
        // GetWindowRect gives the outer window rectangle, so the position counts from the frame's
        // corner, not from the client area.
        GetWindowRect(screen.window, &rect);
        const float x = static_cast<float>(cursor.x - rect.left);
        const float y = static_cast<float>(cursor.y - rect.top);
        const float width = static_cast<float>(rect.right - rect.left);
        const float height = static_cast<float>(rect.bottom - rect.top);
        inWindow = 0;
        // Outside the window the position is kept, inWindow is 0 and the buttons are not read, so
        // down and the held timers keep their last values.
        if (x >= 0.0f && x < width && y >= 0.0f && y < height) {
            inWindow = 1;
            previousPosition = position;
            // Motion is the jump from the stored position to the cursor; the wheel still comes
            // from the device.
            rawMotion = MouseVector{x - position.x, y - position.y, static_cast<float>(state.lZ) * moveScale.z};
            Smooth();
            position.x = x;
            position.y = y;
            position.z += rawMotion.z;
        } else {
            readButtons = false;
        }
    }

    // The virtual position is recomputed even when the cursor has left the window.
    previousVirtualPosition = virtualPosition;
    virtualPosition.x = screen.viewScaleX != 0.0f ? position.x / screen.viewScaleX : position.x;
    virtualPosition.y = screen.viewScaleY != 0.0f ? position.y / screen.viewScaleY : position.y;
    virtualPosition.z = position.z;

    if (readButtons) {
        ButtonSet<uint8_t> buttons = {down,      pressed,       released,       single,           doubleClicked,
                                      repeat,    heldTime,      repeatTimer,    doubleClickTimer, lastClickedButton,
                                      kNoButton, kRepeatAtOnce, repeatInterval, doubleClickWindow};
        for (int i = 0; i < kButtonCount; ++i) {
            // The device sets the high bit of a button byte while that button is held;
            // kDeviceButton maps our index to the device's.
            buttons.Step(i, (state.rgbButtons[kDeviceButton[i]] & 0x80) != 0 ? 1 : 0, dt);
        }
        // Runs once after every button has been stepped, for the state the buttons share.
        buttons.EndFrame(dt);
    }
    return 0;
}

void MouseClass::DrawCursor()
{
    if (!visible || !cursorSet) {
        return;
    }
    // In windowed mode nothing is drawn while the cursor is outside the window.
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
    // Size, mode and cursorSet are stored before the null check, so a failed call still wakes
    // Update.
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
    // A null name or no drawing service passes null on, which gives kFailure.
    MaterialClass* material = (drawing != nullptr && name != nullptr) ? drawing->FindMaterial(name) : nullptr;
    return SetCursor(material, size, uvMode);
}

uint32_t MouseClass::SetCursorColour(int32_t r, int32_t g, int32_t b)
{
    // Alpha is forced opaque and each channel keeps its low 8 bits, so r 300 becomes 44.
    cursorColour = 0xFF000000u | (static_cast<uint32_t>(r & 0xFF) << 16) | (static_cast<uint32_t>(g & 0xFF) << 8) |
                   static_cast<uint32_t>(b & 0xFF);
    return cursorColour;
}

bool MouseClass::IsWithin(float x, float y, float r) const
{
    // A distance is never negative, so a negative (or NaN) radius is never met. Doubles keep
    // the squares of far points finite.
    if (!(r >= 0.0f)) {
        return false;
    }
    const double dx = static_cast<double>(virtualPosition.x) - static_cast<double>(x);
    const double dy = static_cast<double>(virtualPosition.y) - static_cast<double>(y);
    const double radius = static_cast<double>(r);
    // Mouse at (400, 300), point (403, 304), r 5: 9 + 16 = 25, which is not above 25, so the
    // result is true.
    return dx * dx + dy * dy <= radius * radius;
}

bool MouseClass::IsInRect(float x, float y, float w, float h) const
{
    // The edges count as inside; a negative width or height never contains the cursor.
    return x <= virtualPosition.x && virtualPosition.x <= x + w && y <= virtualPosition.y && virtualPosition.y <= y + h;
}
