/*
 * Drives the DirectInput 8 keyboard and mouse from a scripted platform. Start builds a fresh
 * platform from the script text, opens a visible window, and creates and acquires both devices as
 * nonexclusive background devices. Each call to Frame pumps the pending window messages and then
 * reads both devices; the tests treat every call as the next numbered frame of the script, whose
 * lines give a frame number, an action and its arguments. TearDown releases the devices and resets
 * the host and window state so the next test starts from nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dinput8/dinput8.h"
#include "platform/win32/windows.h"
#include "tests/support/platform_test_support.h"

namespace {

// A default window procedure, so the window handles its messages without a procedure of its own.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class InputDevicesTest : public ::testing::Test {
protected:
    void Start(const std::string& script)
    {
        // The platform and its script are in place before the window and the devices exist.
        FreshPlatform(dir_, script);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = PlainProc;
        windowClass.lpszClassName = "Input Window";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        window_ =
            CreateWindowExA(0, "Input Window", "", WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8,
                                     reinterpret_cast<void**>(&input_), nullptr),
                  DI_OK);
        ASSERT_EQ(input_->CreateDevice(GUID_SysKeyboard, &keyboard_, nullptr), DI_OK);
        ASSERT_EQ(keyboard_->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        // Background cooperation is what lets frame 7 of the key test read after the window has
        // lost the focus.
        ASSERT_EQ(keyboard_->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
        ASSERT_EQ(keyboard_->Acquire(), DI_OK);
        ASSERT_EQ(input_->CreateDevice(GUID_SysMouse, &mouse_, nullptr), DI_OK);
        ASSERT_EQ(mouse_->SetDataFormat(&c_dfDIMouse), DI_OK);
        ASSERT_EQ(mouse_->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
        ASSERT_EQ(mouse_->Acquire(), DI_OK);
    }

    void TearDown() override
    {
        if (keyboard_ != nullptr) {
            // Each device is unacquired before its release. The host and window resets come last,
            // after every device is gone.
            keyboard_->Unacquire();
            keyboard_->Release();
        }
        if (mouse_ != nullptr) {
            mouse_->Unacquire();
            mouse_->Release();
        }
        if (input_ != nullptr) {
            input_->Release();
        }
        host::ResetForTesting();
        PlatformResetWindowsForTesting();
    }

    // Runs one turn of the loop: messages, then the frame's device reads.
    void Frame(BYTE keys[256], DIMOUSESTATE* state)
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
        // 256 bytes is the size c_dfDIKeyboard takes; a 255-byte read is refused.
        ASSERT_EQ(keyboard_->GetDeviceState(256, keys), DI_OK);
        ASSERT_EQ(mouse_->GetDeviceState(sizeof(DIMOUSESTATE), state), DI_OK);
    }

    TempDir dir_;
    HWND window_ = nullptr;
    IDirectInput8* input_ = nullptr;
    IDirectInputDevice8* keyboard_ = nullptr;
    IDirectInputDevice8* mouse_ = nullptr;
};

TEST_F(InputDevicesTest, KeyStatesFollowTheScriptFrameByFrame)
{
    // Frame by frame: "press" holds RETURN for frame 2 only. LEFT is down in frames 3 and 4 and is
    // released in frame 5, where the key name is lowercase. Frame 6 loses the focus, and SPACE
    // goes down in frame 7.
    Start("2 press RETURN\n3 down LEFT\n5 up left\n6 focus out\n7 down SPACE\n");
    std::vector<std::string> seen;
    for (int frame = 1; frame <= 7; ++frame) {
        BYTE keys[256];
        DIMOUSESTATE mouse;
        Frame(keys, &mouse);
        std::string down;
        // A key byte with its high bit 0x80 set counts as pressed.
        if (keys[DIK_RETURN] & 0x80) {
            down += "R";
        }
        if (keys[DIK_LEFT] & 0x80) {
            down += "L";
        }
        if (keys[DIK_SPACE] & 0x80) {
            down += "S";
        }
        int others = 0;
        for (int code = 0; code < 256; ++code) {
            if (code != DIK_RETURN && code != DIK_LEFT && code != DIK_SPACE && keys[code] != 0) {
                ++others;
            }
        }
        // Apart from the three scripted keys, every key byte must read 0.
        EXPECT_EQ(others, 0);
        seen.push_back(down);
    }
    // Frame 7 reads although the window lost the focus: the devices never fail for that.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "R", "L", "L", "", "", "S"}));
}

TEST_F(InputDevicesTest, MouseMotionIsRelativeAndButtonsHold)
{
    // The two moves in frame 2 add up to (13, -2). Motion is relative, so it reads 0 in later
    // frames. The 2-notch wheel in frame 3 reads as 240. Button 0 is held from frame 3 until its
    // release in frame 5, button 2 from frame 4 onwards, and button 1 is never pressed.
    Start("2 mouse 10 -5\n2 mouse 3 3\n3 mouse wheel 2\n3 button 0 down\n4 button 2 down\n5 button 0 up\n");
    struct Expect {
        LONG x, y, z;
        BYTE left, right, middle;
    };
    const Expect expected[] = {
        {0, 0, 0, 0, 0, 0},       {13, -2, 0, 0, 0, 0},  {0, 0, 240, 0x80, 0, 0},
        {0, 0, 0, 0x80, 0, 0x80}, {0, 0, 0, 0, 0, 0x80},
    };
    for (const Expect& e : expected) {
        BYTE keys[256];
        DIMOUSESTATE state;
        Frame(keys, &state);
        EXPECT_EQ(state.lX, e.x);
        EXPECT_EQ(state.lY, e.y);
        EXPECT_EQ(state.lZ, e.z);
        EXPECT_EQ(state.rgbButtons[0], e.left);
        EXPECT_EQ(state.rgbButtons[1], e.right);
        EXPECT_EQ(state.rgbButtons[2], e.middle);
        EXPECT_EQ(state.rgbButtons[3], 0);
    }
}

TEST_F(InputDevicesTest, TypedTextPressesEachKeyWithShiftAhead)
{
    // Typing "Ab": shift goes down alone in frame 1, A joins it in frame 2, frame 3 is empty, and
    // the lowercase b needs no shift in frame 4.
    Start("1 type Ab\n");
    std::vector<std::string> frames;
    for (int frame = 1; frame <= 4; ++frame) {
        BYTE keys[256];
        DIMOUSESTATE state;
        Frame(keys, &state);
        std::string down;
        if (keys[DIK_LSHIFT] & 0x80) {
            down += "shift ";
        }
        if (keys[DIK_A] & 0x80) {
            down += "a ";
        }
        if (keys[DIK_B] & 0x80) {
            down += "b ";
        }
        frames.push_back(down);
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"shift ", "shift a ", "", "b "}));
}

TEST_F(InputDevicesTest, LostInputIsReportedOnceAndAcquireRestoresIt)
{
    Start("1 down ESCAPE\n");
    BYTE keys[256];
    DIMOUSESTATE state;
    Frame(keys, &state);
    PlatformLoseInputDevices();
    // Loss is reported only on the first read. After that the keyboard reads as not acquired until
    // Acquire, and ESCAPE, held since frame 1, is still down.
    EXPECT_EQ(keyboard_->GetDeviceState(256, keys), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard_->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard_->Acquire(), DI_OK);
    ASSERT_EQ(keyboard_->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_ESCAPE], 0x80);
    // The mouse reports its own loss on its first read, independent of the keyboard.
    EXPECT_EQ(mouse_->GetDeviceState(sizeof(state), &state), DIERR_INPUTLOST);
    EXPECT_EQ(mouse_->Acquire(), DI_OK);
    EXPECT_EQ(mouse_->GetDeviceState(sizeof(state), &state), DI_OK);
    // The keyboard is already acquired again, so this Acquire has no effect.
    EXPECT_EQ(keyboard_->Acquire(), DI_NOEFFECT);
}

TEST_F(InputDevicesTest, CallsOutsideTheContractFailCleanly)
{
    Start("");
    BYTE keys[256];
    EXPECT_EQ(keyboard_->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard_->GetDeviceState(256, nullptr), DIERR_INVALIDPARAM);
    // The data format cannot change while the device is acquired, and the exclusive and
    // nonexclusive flags together are refused.
    EXPECT_EQ(keyboard_->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard_->SetCooperativeLevel(window_, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(mouse_->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    mouse_->Unacquire();
    EXPECT_EQ(mouse_->SetDataFormat(&c_dfDIKeyboard), DIERR_INVALIDPARAM);  // a keyboard format on a mouse
    DIMOUSESTATE state;
    EXPECT_EQ(mouse_->GetDeviceState(sizeof(state), &state), DIERR_NOTACQUIRED);

    const GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // A non-null start value, so the test can see that a failed CreateDevice sets it to null.
    IDirectInputDevice8* device = reinterpret_cast<IDirectInputDevice8*>(0x1);
    EXPECT_EQ(input_->CreateDevice(unknown, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
    void* other = nullptr;
    // Version 0x0700 is refused as too old.
    EXPECT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), 0x0700, IID_IDirectInput8, &other, nullptr),
              DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8, &other, nullptr), DIERR_INVALIDPARAM);
    EXPECT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, unknown, &other, nullptr),
              DIERR_NOINTERFACE);
    // None of the three failed creations wrote an interface into other.
    EXPECT_EQ(other, nullptr);
}

TEST(InputWithoutHostTest, DevicesReadIdleBeforeAnyWindow)
{
    host::ResetForTesting();
    PlatformResetWindowsForTesting();
    IDirectInput8* input = nullptr;
    ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8,
                                 reinterpret_cast<void**>(&input), nullptr),
              DI_OK);
    IDirectInputDevice8* keyboard = nullptr;
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    BYTE keys[256];
    // The 0xAA fill shows that the read writes all 256 bytes, as zeros, when no key is down.
    std::memset(keys, 0xAA, sizeof(keys));
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[0], 0);
    EXPECT_EQ(keys[255], 0);
    EXPECT_EQ(host::Started(), nullptr);  // reading did not start a display
    keyboard->Release();
    input->Release();
}

}  // namespace
