// The window procedure of the "D3D Window" class.
#include "engine/game_engine.h"
#include "platform/win32/windows.h"

namespace {

// Matches the system commands that are swallowed in full screen. The low four bits of the command
// are used by the system, so they are masked off before the compare.
bool IsSwallowedInFullScreen(WPARAM command)
{
    switch (command & 0xFFF0) {
    case SC_SIZE:
    case SC_MOVE:
    case SC_MAXIMIZE:
    case SC_KEYMENU:
    case SC_TASKLIST:
    case SC_SCREENSAVE:
    case SC_MONITORPOWER:
        return true;
    default:
        return false;
    }
}

}  // namespace

LRESULT CALLBACK EngineWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message that arrives while there is no engine returns 0 and gets no default handling.
    if (g_gameEngine == nullptr) {
        return 0;
    }
    return g_gameEngine->HandleWindowMessage(hwnd, message, wParam, lParam);
}

LRESULT GameEngine::HandleWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        // window is cleared only when its own window is destroyed, but every destroy posts the
        // quit that ends Run's loop.
        if (hwnd == window) {
            window = nullptr;
        }
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE:
        // Losing activation releases the device objects; Frame restores them once the window is
        // active again.
        if ((wParam & 0xFFFF) == WA_INACTIVE) {
            windowActive = false;
            ReleaseDeviceObjects();
        } else {
            windowActive = true;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SETCURSOR:
        // Hides the cursor over the window; returning 1 stops any further cursor handling.
        SetCursor(nullptr);
        return 1;
    case WM_SYSCOMMAND:
        // These commands are swallowed only when windowed mode is not in effect.
        if (!windowedInEffect && IsSwallowedInFullScreen(wParam)) {
            return 1;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
