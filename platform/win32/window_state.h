#pragma once
// The records behind window handles, shared by the window, message and cursor code.
#include <string>

#include "platform/win32/window.h"

struct HWND__ {
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect = {0, 0, 0, 0};  // outer rectangle in screen coordinates
    LONG_PTR userData = 0;
    bool alive = false;
    bool ownsHostWindow = false;
};

namespace win32_state {

constexpr int kMaxWindows = 8;

// The window record a handle names while it lives, else null.
HWND__* Lookup(HWND window);
// The window the host shows, or null.
HWND MainWindow();
// Drops queued messages for a window being destroyed.
void DropMessagesFor(HWND window);
void ResetMessages();
void ResetCursor();

}  // namespace win32_state
