/*
 * Wraps one DirectInput device pointer. Open creates, configures and acquires the device, logging
 * the owner's text for whichever step failed. A null device means not open, so Acquire and both
 * reads return kNoDevice instead of calling through it.
 */
#include "input/input_device.h"

#include "foundation/message_manager.h"

InputDevice::InputDevice(const InputDeviceTexts& deviceTexts) : texts(deviceTexts), device(nullptr) {}

InputDevice::~InputDevice()
{
    if (device != nullptr) {
        // The device is unacquired before it is released.
        device->Unacquire();
        Drop();
    }
}

void InputDevice::Drop()
{
    // Callers check for null first, because Drop calls Release unconditionally.
    device->Release();
    device = nullptr;
}

bool InputDevice::Open(IDirectInput8* input, REFGUID guid, const DIDATAFORMAT* format, HWND window)
{
    if (input == nullptr || input->CreateDevice(guid, &device, nullptr) < 0 || device == nullptr) {
        device = nullptr;
        LogErrorLine("%s", texts.createFailed);
        return false;
    }
    if (device->SetDataFormat(format) < 0) {
        LogErrorLine("%s", texts.formatFailed);
        Drop();
        return false;
    }
    if (device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND) < 0) {
        LogErrorLine("%s", texts.levelFailed);
        Drop();
        return false;
    }
    // The result of this first Acquire is not checked, because ReadState acquires again when input
    // is lost.
    device->Acquire();
    return true;
}

HRESULT InputDevice::Acquire()
{
    return device != nullptr ? device->Acquire() : kNoDevice;
}

HRESULT InputDevice::GetState(DWORD size, void* state)
{
    return device != nullptr ? device->GetDeviceState(size, state) : kNoDevice;
}

HRESULT InputDevice::ReadState(DWORD size, void* state)
{
    if (device == nullptr) {
        return kNoDevice;
    }
    HRESULT result = device->GetDeviceState(size, state);
    // Example: with 4 retries, a read that keeps losing input is attempted five times. A failing
    // Acquire ends the loop at once with that error.
    for (int tries = 0; result == DIERR_INPUTLOST && tries < kLostInputRetries; ++tries) {
        const HRESULT acquired = device->Acquire();
        if (acquired < 0) {
            LogWarningLine("%s", texts.acquireFailed);
            return acquired;
        }
        result = device->GetDeviceState(size, state);
    }
    if (result < 0) {
        LogWarningLine("%s", texts.readFailed);
    }
    return result;
}
