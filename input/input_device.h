#pragma once
// InputDevice: one system input device (the keyboard or the mouse) opened for shared,
// background reading, with the recovery of a device the system took away. The owner gives
// the log lines, so each device keeps its own wording.
#include "platform/dinput8/dinput8.h"

struct InputDeviceTexts {
    const char* createFailed;
    const char* formatFailed;
    const char* levelFailed;
    const char* acquireFailed;
    const char* readFailed;
};

class InputDevice {
public:
    static constexpr HRESULT kNoDevice = static_cast<HRESULT>(0x80004005);
    // A device that keeps reporting lost input is given up on after this many tries a frame.
    static constexpr int kLostInputRetries = 4;

    explicit InputDevice(const InputDeviceTexts& texts);
    ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // Creates the device, sets its format and cooperative level and acquires it. A device
    // that could not be set up is dropped, so that nothing is called on it later.
    bool Open(IDirectInput8* input, REFGUID guid, const DIDATAFORMAT* format, HWND window);
    HRESULT Acquire();
    // One plain read, without recovery and without a log line.
    HRESULT GetState(DWORD size, void* state);
    // A read that acquires a lost device again (a bounded number of times) and logs a
    // failure with the owner's texts.
    HRESULT ReadState(DWORD size, void* state);
    bool IsOpen() const { return device != nullptr; }

private:
    void Drop();
    InputDeviceTexts texts;
    IDirectInputDevice8* device;
};
