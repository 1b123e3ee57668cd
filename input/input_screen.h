#pragma once
// The engine's screen as the input classes read it each frame; the engine's defaults
// (640 x 480, scale 1, full screen) when there is no engine.
#include <cstdint>

#include "platform/types/win32_types.h"

struct InputScreen {
    int32_t width;  // back buffer, pixels
    int32_t height;
    float viewScaleX;  // back buffer / virtual screen
    float viewScaleY;
    bool windowed;  // the engine runs in a window now
    HWND window;
};

InputScreen CurrentInputScreen();
