/*
 * Provides the DirectInput entry point and keyboard and mouse devices that read straight from the
 * host. DirectInput8Create returns a DirectInput object, and its CreateDevice makes one
 * InputDevice for each of the two system GUIDs. Each device adds itself to gDevices when
 * constructed and removes itself when destroyed, so PlatformLoseInputDevices can reach every live
 * device. A device needs SetDataFormat before Acquire and Acquire before GetDeviceState. A pending
 * loss makes one read fail with DIERR_INPUTLOST and leaves the device unacquired.
 */
#include "platform/dinput8/dinput8.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/host/host.h"
#include "platform/types/ref_counted.h"

// Only dwDataSize is compared when a format is set: 256 bytes for the keyboard here,
// sizeof(DIMOUSESTATE) for the mouse.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), 0, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse = {
    sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE), 0, nullptr};

const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

namespace {

bool SameGuid(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

class InputDevice;
// Raw pointers to every live device in creation order. The list holds no references, so it keeps
// no device alive.
std::vector<InputDevice*> gDevices;

class InputDevice : public RefCounted<IDirectInputDevice8A> {
public:
    explicit InputDevice(bool keyboard) : keyboard_(keyboard) { gDevices.push_back(this); }

    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override
    {
        if (format == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        if (acquired_) {
            return DIERR_ACQUIRED;
        }
        // Any format whose data size matches is accepted; its flags and object list are not read.
        const DIDATAFORMAT& expected = keyboard_ ? c_dfDIKeyboard : c_dfDIMouse;
        if (format->dwDataSize != expected.dwDataSize) {
            return DIERR_INVALIDPARAM;
        }
        formatSet_ = true;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
    {
        (void)window;
        // Exactly one of each pair must be set. The window and DISCL_NOWINKEY have no effect.
        const DWORD exclusivity = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
        const DWORD band = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
        if (exclusivity == 0 || exclusivity == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE)) {
            return DIERR_INVALIDPARAM;
        }
        if (band == 0 || band == (DISCL_FOREGROUND | DISCL_BACKGROUND)) {
            return DIERR_INVALIDPARAM;
        }
        return DI_OK;
    }

    HRESULT Acquire() override
    {
        if (!formatSet_) {
            return DIERR_INVALIDPARAM;
        }
        // A pending loss is cleared even when the device is already acquired and the call returns
        // DI_NOEFFECT.
        lost_ = false;
        if (acquired_) {
            return DI_NOEFFECT;
        }
        acquired_ = true;
        // Motion from before the device was acquired is not the caller's.
        if (!keyboard_) {
            // The returned sample is discarded; nothing from it reaches the caller.
            if (host::Host* h = host::Started()) {
                h->TakeMouse();
            }
        }
        return DI_OK;
    }

    HRESULT Unacquire() override
    {
        if (!acquired_) {
            return DI_NOEFFECT;
        }
        acquired_ = false;
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, LPVOID data) override
    {
        if (data == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        // Loss is tested before acquisition and is reported once. Later reads give
        // DIERR_NOTACQUIRED until Acquire is called again.
        if (lost_) {
            lost_ = false;
            acquired_ = false;
            return DIERR_INPUTLOST;
        }
        if (!acquired_) {
            return DIERR_NOTACQUIRED;
        }
        host::Host* h = host::Started();
        if (keyboard_) {
            if (size != 256) {
                return DIERR_INVALIDPARAM;
            }
            // Without a started host the keyboard reads as 256 zero bytes.
            if (h != nullptr) {
                std::memcpy(data, h->KeyState(), 256);
            } else {
                std::memset(data, 0, 256);
            }
            return DI_OK;
        }
        if (size != sizeof(DIMOUSESTATE)) {
            return DIERR_INVALIDPARAM;
        }
        // Zero-initialised, so without a host the mouse reports no motion and no buttons pressed.
        DIMOUSESTATE state = {};
        if (h != nullptr) {
            const host::MouseSample sample = h->TakeMouse();
            state.lX = sample.dx;
            state.lY = sample.dy;
            state.lZ = sample.wheel;
            std::memcpy(state.rgbButtons, sample.buttons, 4);
        }
        std::memcpy(data, &state, sizeof(state));
        return DI_OK;
    }

    // Poll reads nothing; GetDeviceState takes its data from the host directly.
    HRESULT Poll() override { return acquired_ ? DI_NOEFFECT : DIERR_NOTACQUIRED; }

    // A device that is not acquired is left as it is, so Acquire after a loss needs no special
    // case.
    void Lose()
    {
        if (acquired_) {
            lost_ = true;
        }
    }

private:
    // Removes this device from gDevices so that PlatformLoseInputDevices never reaches a destroyed
    // device.
    ~InputDevice() override
    {
        for (size_t i = 0; i < gDevices.size(); ++i) {
            if (gDevices[i] == this) {
                gDevices.erase(gDevices.begin() + static_cast<long>(i));
                break;
            }
        }
    }

    bool keyboard_;
    bool formatSet_ = false;
    bool acquired_ = false;
    bool lost_ = false;
};

class DirectInput : public RefCountedObject<IDirectInput8A> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // Only IID_IDirectInput8A is answered; for any other id AnswerQuery is given null.
        return AnswerQuery(SameGuid(riid, IID_IDirectInput8A) ? static_cast<IDirectInput8A*>(this) : nullptr, object);
    }

    HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, IUnknown* outer) override
    {
        if (device == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        *device = nullptr;
        if (outer != nullptr) {
            return DIERR_NOINTERFACE;
        }
        if (SameGuid(guid, GUID_SysKeyboard)) {
            *device = new (std::nothrow) InputDevice(true);
        } else if (SameGuid(guid, GUID_SysMouse)) {
            *device = new (std::nothrow) InputDevice(false);
        } else {
            return DIERR_DEVICENOTREG;
        }
        return *device != nullptr ? DI_OK : E_OUTOFMEMORY;
    }

private:
    ~DirectInput() override = default;
};

}  // namespace

// The version must equal DIRECTINPUT_VERSION exactly: lower gives DIERR_OLDDIRECTINPUTVERSION,
// higher DIERR_BETADIRECTINPUTVERSION. *out is cleared before any other check, so each failure
// after the first leaves it null.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, LPVOID* out, IUnknown* outer)
{
    if (out == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    *out = nullptr;
    if (instance == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    if (version < DIRECTINPUT_VERSION) {
        return DIERR_OLDDIRECTINPUTVERSION;
    }
    if (version > DIRECTINPUT_VERSION) {
        return DIERR_BETADIRECTINPUTVERSION;
    }
    if (outer != nullptr) {
        return DIERR_NOINTERFACE;
    }
    if (!SameGuid(riid, IID_IDirectInput8A)) {
        return DIERR_NOINTERFACE;
    }
    *out = static_cast<IDirectInput8A*>(new (std::nothrow) DirectInput());
    return *out != nullptr ? DI_OK : E_OUTOFMEMORY;
}

// Only flags each acquired device; the error itself surfaces on that device's next GetDeviceState.
void PlatformLoseInputDevices()
{
    for (InputDevice* device : gDevices) {
        device->Lose();
    }
}
