#pragma once
// A keyboard on a fake device, stepped a frame at a time.
#include <memory>

#include "fake_direct_input.h"
#include "input/keyboard.h"

namespace input_test {

// An exact binary fraction, so timings land on whole frames.
constexpr float kFrame = 1.0f / 64.0f;

struct KeyboardRig {
    KeyboardRig() : keyboard(std::make_unique<KeyboardClass>(&input, nullptr)) {}

    int32_t Frame(float dt = kFrame) { return keyboard->Update(dt); }
    void Down(int code) { input.keyboard.keys[code] = 0x80; }
    void Up(int code) { input.keyboard.keys[code] = 0; }
    // Down for one frame, up the next.
    void Tap(int code)
    {
        Down(code);
        Frame();
        Up(code);
        Frame();
    }

    FakeInput input;
    std::unique_ptr<KeyboardClass> keyboard;
};

}  // namespace input_test
