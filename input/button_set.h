#pragma once
// ButtonSet: the per-frame rules of a device's keys or buttons: edges, hold time, auto-repeat
// and single or double press. The device keeps the flags in its own arrays (read directly by
// the actions and the game); this only points at them for the frame.
#include <cstdint>

template <typename Code>
struct ButtonSet {
    uint8_t* down;
    uint8_t* pressed;
    uint8_t* released;
    uint8_t* single;
    uint8_t* doublePressed;
    uint8_t* repeat;
    float* heldTime;
    float* repeatTimer;
    float& doublePressTimer;
    Code& lastPressed;
    Code none;
    float repeatDelay;  // held this long before the auto-repeat starts; below 0 from the first frame
    float repeatInterval;
    float doublePressWindow;

    // The first press starts the double-press window (and repeats at once); the same one
    // pressed again inside the window is a double press and closes it.
    void Step(int32_t i, uint8_t now, float dt)
    {
        if (!now && down[i]) {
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
            if (heldTime[i] > repeatDelay) {
                repeatTimer[i] += dt;
                if (repeatTimer[i] > repeatInterval) {
                    repeatTimer[i] -= repeatInterval;
                    repeat[i] = 1;
                }
            }
        }

        if (pressed[i]) {
            if (doublePressTimer >= 0.001f) {
                if (lastPressed == static_cast<Code>(i)) {
                    doublePressed[i] = 1;
                    doublePressTimer = 0.0f;
                    lastPressed = none;
                }
            } else {
                single[i] = 1;
                repeat[i] = 1;
                lastPressed = static_cast<Code>(i);
                doublePressTimer = doublePressWindow;
            }
        }
    }

    void EndFrame(float dt)
    {
        doublePressTimer -= dt;
        if (doublePressTimer < 0.0f) {
            doublePressTimer = 0.0f;
        }
    }
};
