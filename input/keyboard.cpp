/*
 * Reads the system keyboard each Update and steps every key's state through a ButtonSet; it also
 * serves as a one-line text editor. BeginTextEntry starts an edit. While the edit is active,
 * Update hands each key with a pressed or repeat flag to TypeKey, which edits the buffer and takes
 * that key from the action flags. Escape or Return ends the edit and sets finished; BeginTextEntry
 * then returns the text until the next Update clears it, and accepted tells Return from Escape.
 */
#include "input/keyboard.h"

#include <cstring>

#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "input/button_set.h"
#include "input/input_drawing.h"
#include "input/input_event.h"
#include "input/key_tables.h"

namespace {

constexpr InputDeviceTexts kKeyboardTexts = {
    "failed to get system keyboard device", "failed to get system keyboard device",
    "failed to set keyboard coorerative level", "unable to acquire keyboard input", "unable to get keyboard state"};
constexpr int32_t kKeyEscape = 1;
constexpr int32_t kKeyBackspace = 14;
constexpr int32_t kKeyReturn = 28;
constexpr int32_t kKeyLeftShift = 42;
constexpr int32_t kKeyRightShift = 54;
constexpr int32_t kKeyCapsLock = 58;
constexpr int32_t kKeyEnter = 156;
constexpr int32_t kKeyDelete = 211;

}  // namespace

KeyboardClass::KeyboardClass(IDirectInput8* input, HWND window)
    : doublePressed{}, down{}, pressed{}, released{}, single{}, repeat{}, anyKeyPressed(0), heldTime{}, editText{},
      finished(0), accepted(0), restoreText{}, active(0), replaceOnFirstKey(0), maxLength(0), maxPixelWidth(0),
      lastWidth(0.0f), textSize(0.0f), length(0), shift(0), lastPressedKey(-1), doublePressTimer(0.0f),
      doublePressWindow(0.2f), repeatInterval(0.03f), repeatDelay(0.4f), repeatTimer{}, deviceState{},
      device(kKeyboardTexts)
{
    typeId = kTypeIdKeyboard;
    SetName("Keyboard");
    // Every key starts out as released.
    std::memset(released, 1, sizeof released);

    // When Open fails, the read is skipped and every Update returns kNoDevice.
    if (device.Open(input, GUID_SysKeyboard, &c_dfDIKeyboard, window) &&
        device.GetState(sizeof deviceState, deviceState) < 0) {
        LogLine("failed to get current keyboard state");
    }
}

KeyboardClass::~KeyboardClass() = default;

HRESULT KeyboardClass::Acquire()
{
    return device.Acquire();
}

const char* KeyboardClass::GetKeyName(int32_t code)
{
    return KeyName(code);
}

int32_t KeyboardClass::Update(float dt)
{
    if (!device.IsOpen()) {
        return InputDevice::kNoDevice;
    }
    // Cleared before the state read, so a failed read also ends an earlier acceptance.
    accepted = 0;

    const HRESULT result = device.ReadState(sizeof deviceState, deviceState);
    if (result < 0) {
        return result;
    }

    // The per-frame flags restart at zero each frame; down, the timers and the last pressed key
    // carry over for ButtonSet.
    std::memset(doublePressed, 0, sizeof doublePressed);
    std::memset(single, 0, sizeof single);
    std::memset(repeat, 0, sizeof repeat);
    std::memset(released, 0, sizeof released);
    std::memset(pressed, 0, sizeof pressed);
    finished = 0;
    anyKeyPressed = 0;
    // Judged from the previous frame, so a shift pressed with a letter does not change it.
    shift = (down[kKeyCapsLock] || down[kKeyLeftShift] || down[kKeyRightShift]) ? 1 : 0;

    ButtonSet<int32_t> keys = {down,   pressed,     released,       single,           doublePressed,
                               repeat, heldTime,    repeatTimer,    doublePressTimer, lastPressedKey,
                               -1,     repeatDelay, repeatInterval, doublePressWindow};
    for (int32_t i = 0; i < kKeyCount; ++i) {
        // The high bit of each device byte marks a key that is down.
        keys.Step(i, (deviceState[i] & 0x80) != 0 ? 1 : 0, dt);
        if (pressed[i]) {
            anyKeyPressed = 1;
        }
        // Only codes covered by the key tables are typed.
        if (active && i < static_cast<int32_t>(kKeyCodeCount) && (repeat[i] || pressed[i])) {
            TypeKey(i);
        }
    }
    keys.EndFrame(dt);
    return 0;
}

void KeyboardClass::TypeKey(int32_t code)
{
    const uint8_t character = KeyCharacter(code, shift != 0);
    // Other keys that type nothing, such as the arrows, change no text but are still taken from
    // the actions below.
    if (character == 0) {
        if (code == kKeyEscape) {
            // Escape puts back the text the edit began with and ends the edit without setting
            // accepted.
            StrCopyN(editText, restoreText, kTextSize);
            length = static_cast<int32_t>(std::strlen(editText));
            active = 0;
            finished = 1;
        } else if (code == kKeyBackspace || code == kKeyDelete) {
            replaceOnFirstKey = 0;
            if (length > 0) {
                editText[--length] = '\0';
            }
        } else if (code == kKeyReturn || code == kKeyEnter) {
            active = 0;
            finished = 1;
            accepted = 1;
        }
    } else {
        // The first typed character replaces the initial text instead of appending to it.
        if (replaceOnFirstKey) {
            length = 0;
            editText[0] = '\0';
            replaceOnFirstKey = 0;
        }
        // maxLength counts the terminator: with 8, at most 7 characters are kept.
        if (length < maxLength - 1) {
            editText[length] = static_cast<char>(character);
            editText[length + 1] = '\0';
            ++length;
            InputDrawing* drawing = GetInputDrawing();
            if (maxPixelWidth > 0 && drawing != nullptr) {
                lastWidth = drawing->GetTextWidth(textSize, 1.0f, editText);
                // A character that pushes the measured width past maxPixelWidth is taken off
                // again; lastWidth keeps the width measured with it.
                if (lastWidth > static_cast<float>(maxPixelWidth)) {
                    editText[--length] = '\0';
                }
            }
        }
    }
    // Keys the entry took do not reach the actions.
    repeat[code] = 0;
    pressed[code] = 0;
    single[code] = 0;
    doublePressed[code] = 0;
}

char* KeyboardClass::BeginTextEntry(const char* initial, int32_t maxLen, int32_t pixelWidth, float size)
{
    // finished stays set until the next Update, so every call in between returns the text.
    if (finished) {
        return editText;
    }
    if (active) {
        return nullptr;
    }
    // The length limit counts the terminator and cannot pass the buffer.
    maxLength = maxLen < kTextSize ? maxLen : kTextSize;
    maxPixelWidth = pixelWidth;
    textSize = size;
    replaceOnFirstKey = 1;
    lastWidth = 0.0f;
    editText[0] = '\0';
    restoreText[0] = '\0';
    length = 0;
    // With no initial text both buffers stay empty, so Escape leaves an empty result.
    if (initial != nullptr && initial[0] != '\0') {
        StrCopyN(editText, initial, kTextSize);
        StrCopyN(restoreText, initial, kTextSize);
        length = static_cast<int32_t>(std::strlen(editText));
    }
    active = 1;
    return nullptr;
}
