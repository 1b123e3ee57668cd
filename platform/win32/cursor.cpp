/*
 * Emulates the platform cursor calls on top of the host. A show counter and the current cursor
 * handle together decide whether the cursor is visible, and every change to either is sent to a
 * started host. Positions convert between screen coordinates and the host's window-relative cursor
 * using the main window's rectangle origin. Without a main window or a started host, reads give
 * (0, 0), writes do nothing, and both report success.
 */
#include "platform/win32/cursor.h"

#include "platform/host/host.h"
#include "platform/win32/window_state.h"

namespace {

char gArrowToken;
int gShowCount = 0;
// The default shape is a non-null handle made from a private object's address, so the cursor
// counts as shown before any SetCursor call.
HCURSOR gCursor = reinterpret_cast<HCURSOR>(&gArrowToken);

void TellHost()
{
    if (host::Host* h = host::Started()) {
        h->ShowCursor(PlatformCursorVisible());
    }
}

}  // namespace

namespace win32_state {

void ResetCursor()
{
    gShowCount = 0;
    gCursor = reinterpret_cast<HCURSOR>(&gArrowToken);
}

}  // namespace win32_state

bool PlatformCursorVisible()
{
    // As on the platform, a single ShowCursor(FALSE) from the start takes the counter to -1 and
    // hides the cursor, and SetCursor(nullptr) hides it too.
    return gShowCount >= 0 && gCursor != nullptr;
}

int ShowCursor(BOOL show)
{
    gShowCount += show ? 1 : -1;
    TellHost();
    return gShowCount;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR previous = gCursor;
    gCursor = cursor;
    TellHost();
    return previous;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (point == nullptr) {
        return FALSE;
    }
    point->x = 0;
    point->y = 0;
    const HWND window = win32_state::MainWindow();
    host::Host* h = host::Started();
    if (window == nullptr || h == nullptr) {
        return TRUE;
    }
    RECT rect;
    GetWindowRect(window, &rect);
    int x = 0;
    int y = 0;
    h->GetCursor(&x, &y);
    point->x = rect.left + x;
    point->y = rect.top + y;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    const HWND window = win32_state::MainWindow();
    host::Host* h = host::Started();
    if (window == nullptr || h == nullptr) {
        return TRUE;
    }
    RECT rect;
    GetWindowRect(window, &rect);
    h->SetCursor(x - rect.left, y - rect.top);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    (void)rect;
    return TRUE;
}
