/*
 * Test version of the DirectInput interface and its two devices. FakeInput::CreateDevice compares
 * the GUID with GUID_SysKeyboard and hands out its own keyboard or mouse FakeDevice, unless
 * failKeyboard or failMouse makes it report DIERR_DEVICENOTREG. Each FakeDevice returns the
 * HRESULTs the test stored for data format, cooperative level and acquire, and counts acquires and
 * reads. GetDeviceState first uses up lostReads, then returns readResult if that is negative, and
 * otherwise copies keys or mouse into the caller's buffer.
 */
#pragma once
// A DirectInput stand-in whose devices read what the test sets, and fail where it says.
#include <cstring>

#include "platform/dinput8/dinput8.h"

namespace input_test {

struct FakeDevice : public IDirectInputDevice8A {
    explicit FakeDevice(bool isKeyboard) : keyboard(isKeyboard) {}

    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    // Only counts down. The devices are members of FakeInput, so reaching zero frees nothing.
    ULONG Release() override { return --references; }
    HRESULT SetDataFormat(LPCDIDATAFORMAT) override { return formatResult; }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override
    {
        cooperativeFlags = flags;
        return cooperativeResult;
    }
    HRESULT Acquire() override
    {
        ++acquires;
        return acquireResult;
    }
    HRESULT Unacquire() override { return DI_OK; }
    HRESULT GetDeviceState(DWORD size, LPVOID data) override
    {
        ++reads;
        // Lost input is checked before readResult, so a test can queue lost reads ahead of a
        // lasting failure.
        if (lostReads > 0) {
            --lostReads;
            return DIERR_INPUTLOST;
        }
        if (readResult < 0) {
            return readResult;
        }
        if (keyboard) {
            // The copy is capped at both the caller's size and 256 bytes. A smaller buffer gets
            // only the first keys, and a larger one keeps its tail untouched.
            std::memcpy(data, keys, size < sizeof keys ? size : sizeof keys);
        } else {
            std::memcpy(data, &mouse, size < sizeof mouse ? size : sizeof mouse);
            mouse.lX = mouse.lY = mouse.lZ = 0;  // motion is relative to the last read
        }
        return DI_OK;
    }
    HRESULT Poll() override { return DI_OK; }

    bool keyboard;
    ULONG references = 1;
    HRESULT formatResult = DI_OK;
    HRESULT cooperativeResult = DI_OK;
    HRESULT acquireResult = DI_OK;
    HRESULT readResult = DI_OK;
    int lostReads = 0;  // how many reads report lost input before one succeeds
    int acquires = 0;
    int reads = 0;
    DWORD cooperativeFlags = 0;
    BYTE keys[256] = {};
    DIMOUSESTATE mouse = {};
};

struct FakeInput : public IDirectInput8A {
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICE8A* device, IUnknown*) override
    {
        // Any GUID other than the system keyboard gets the mouse.
        const bool isKeyboard = std::memcmp(&guid, &GUID_SysKeyboard, sizeof(GUID)) == 0;
        if ((isKeyboard && failKeyboard) || (!isKeyboard && failMouse)) {
            *device = nullptr;
            return DIERR_DEVICENOTREG;
        }
        // Repeated calls return the same member object and raise its count each time, so a test
        // can inspect the device the code under test uses.
        FakeDevice& made = isKeyboard ? keyboard : mouse;
        made.AddRef();
        *device = &made;
        return DI_OK;
    }

    ULONG references = 1;
    bool failKeyboard = false;
    bool failMouse = false;
    FakeDevice keyboard{true};
    FakeDevice mouse{false};
};

}  // namespace input_test
