/*
 * Holds an input action's bindings and turns them into queued input events. Bind writes the new
 * binding to slot 0, moving the old slot 0 to slot 1 and overwriting whatever slot 1 held, and
 * then RebuildText rewrites the names. Evaluate runs with the input manager, walks the bindings
 * newest first, and reads the keyboard's or mouse's per-frame flag arrays through FlagForMode.
 * Codes below kKeyCodeCount are keyboard keys; every other code is read as a mouse button or a
 * mouse axis.
 */
#include "input/action_def.h"

#include <cmath>
#include <cstring>

#include "foundation/strings.h"
#include "input/input_manager.h"
#include "input/key_tables.h"
#include "input/keyboard.h"
#include "input/mouse.h"

namespace {

// The flag of one key or button for a binding's mode.
uint8_t FlagForMode(uint32_t mode, const uint8_t* pressed, const uint8_t* doubled, const uint8_t* repeated,
                    const uint8_t* down, int32_t index)
{
    // A mode that matches none of the four cases gives 0, so that binding does not fire.
    switch (mode) {
    case kModeSingle:
        return pressed[index];
    case kModeDouble:
        return doubled[index];
    case kModeRepeat:
        return repeated[index];
    case kModeConstant:
        return down[index];
    default:
        return 0;
    }
}

}  // namespace

ActionDef::ActionDef() : name{}, bindingText{}, id(0), type(0), bindings{}, bindingCount(0)
{
    typeId = kTypeIdActionDef;
    SetName("Action Definition");
    StrCopyN(bindingText, " ", kBindingTextSize);
}

void ActionDef::Bind(int32_t code, int32_t mode)
{
    if (mode < 0 || mode > 3) {
        return;
    }
    const uint32_t device =
        (code >= 0 && code < static_cast<int32_t>(kKeyCodeCount)) ? kInputDeviceKeyboard : kInputDeviceMouse;
    // Only the slots in use hold bindings; a slot past the count keeps a dropped one.
    for (int32_t slot = 0; slot < bindingCount && slot < kBindingSlots; ++slot) {
        if (bindings[slot].device == device && bindings[slot].code == static_cast<uint32_t>(code)) {
            // A repeated device and code drops the count to 0, so the binding written below
            // becomes the only one (count 1) and is not kept twice.
            bindingCount = 0;
        }
    }
    if (bindingCount > 0) {
        // Runs only when something is kept; with two already bound, the old slot 1 is overwritten
        // here.
        bindings[1] = bindings[0];
    }
    bindings[0] = ActionBinding{device, static_cast<uint32_t>(code), static_cast<uint32_t>(mode)};
    // The count is capped at kBindingSlots: 0 becomes 1, 1 becomes 2, and 2 stays 2.
    bindingCount = bindingCount + 1 < kBindingSlots ? bindingCount + 1 : kBindingSlots;
    RebuildText();
}

void ActionDef::RebuildText()
{
    // Names are written newest first, each followed by a comma, so bindings named X and Y give
    // "X,Y," with the trailing comma kept.
    bindingText[0] = '\0';
    size_t used = 0;
    for (int32_t slot = 0; slot < bindingCount; ++slot) {
        const ActionBinding& binding = bindings[slot];
        const char* inputName =
            binding.device == kInputDeviceKeyboard
                ? KeyName(static_cast<int32_t>(binding.code))
                : MouseClass::GetButtonName(static_cast<int32_t>(binding.code) - static_cast<int32_t>(kMouseCodeFirst));
        // Copying stops at kBindingTextSize - 1 characters to leave room for the terminator; a
        // name that fills the buffer gets no comma.
        for (const char* p = inputName; *p != '\0' && used < kBindingTextSize - 1; ++p) {
            bindingText[used++] = *p;
        }
        if (used < kBindingTextSize - 1) {
            bindingText[used++] = ',';
        }
        // Terminated after each binding, so the text stays a valid string even when a name is cut
        // short.
        bindingText[used] = '\0';
    }
}

void ActionDef::Evaluate(InputManager& manager)
{
    KeyboardClass* keyboard = manager.keyboard;
    MouseClass* mouse = manager.mouse;
    for (int32_t slot = 0; slot < bindingCount; ++slot) {
        const ActionBinding& binding = bindings[slot];
        uint8_t fired = 0;
        float held = 0.0f;
        if (binding.device == kInputDeviceKeyboard) {
            // A keyboard binding whose code lies past the key table, or that has no keyboard, is
            // skipped and the next binding is tried.
            if (keyboard == nullptr || binding.code >= kKeyCodeCount) {
                continue;
            }
            const int32_t key = static_cast<int32_t>(binding.code);
            fired = FlagForMode(binding.mode, keyboard->pressed, keyboard->doublePressed, keyboard->repeat,
                                keyboard->down, key);
            held = keyboard->heldTime[key];
        } else if (binding.device == kInputDeviceMouse && binding.code >= kMouseCodeLeft &&
                   binding.code <= kMouseCodeRight) {
            if (mouse == nullptr) {
                continue;
            }
            const int32_t button = static_cast<int32_t>(binding.code - kMouseCodeFirst);
            fired = FlagForMode(binding.mode, mouse->pressed, mouse->doubleClicked, mouse->repeat, mouse->down, button);
            held = mouse->heldTime[button];
        } else if (binding.device == kInputDeviceMouse && binding.code >= kMouseCodeX && binding.code <= kMouseCodeZ) {
            if (mouse == nullptr) {
                continue;
            }
            const float motion = binding.code == kMouseCodeX   ? mouse->smoothedMotion.x
                                 : binding.code == kMouseCodeY ? mouse->smoothedMotion.y
                                                               : mouse->smoothedMotion.z;
            // Axis motion within 0.001 of zero counts as no motion, and the next binding is tried.
            if (std::fabs(motion) <= 0.001f) {
                continue;
            }
            InputEvent* event = manager.QueueEvent(this);
            // The event's fields are filled only for types from kActionButton to kActionLocation,
            // a test that depends on the order of those constants.
            if (event != nullptr && type >= kActionButton && type <= kActionLocation) {
                event->value = motion;
                event->x = mouse->position.x;
                event->y = mouse->position.y;
                event->z = mouse->position.z;
            }
            // Axis motion ends the evaluation even when QueueEvent gave null, so later bindings
            // are not read that frame.
            return;
        } else {
            continue;
        }
        if (!fired) {
            continue;
        }
        InputEvent* event = manager.QueueEvent(this);
        if (event == nullptr) {
            return;
        }
        // Constant mode reports the hold time capped at 1 (held 0.4 gives 0.4, held 2.5 gives 1);
        // every other mode reports 1.
        event->value = binding.mode == kModeConstant ? (held < 1.0f ? held : 1.0f) : 1.0f;
        if (mouse != nullptr) {
            // Button and location actions carry the cursor position, and axis actions carry the
            // smoothed motion; the event's position is left unset when there is no mouse.
            if (type == kActionButton || type == kActionLocation) {
                event->x = mouse->position.x;
                event->y = mouse->position.y;
                event->z = mouse->position.z;
            } else if (type == kActionAxis) {
                event->x = mouse->smoothedMotion.x;
                event->y = mouse->smoothedMotion.y;
                event->z = mouse->smoothedMotion.z;
            }
        }
        return;
    }
}
