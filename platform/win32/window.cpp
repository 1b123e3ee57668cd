/*
 * Emulates the Win32 window-class and window calls with fixed in-process tables: up to kMaxClasses
 * registered classes and win32_state::kMaxWindows window slots. A window handle is the address of
 * its slot in gWindows, and win32_state::Lookup accepts it only while that slot is marked alive.
 * CreateWindowExA copies the class procedure into a free slot and makes the first live window the
 * main one, which opens the host window. It then calls the procedure directly with WM_CREATE and,
 * for visible windows, WM_ACTIVATE. Size and title changes on the main window go to the started
 * host, and DestroyWindow sends WM_DESTROY, drops queued messages and closes the host window.
 */
#include "platform/win32/window.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/win32/messages.h"
#include "platform/win32/window_state.h"

namespace {

// One registration slot; used false marks it free, and UnregisterClassA resets it to the default.
struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    bool used = false;
};

constexpr int kMaxClasses = 16;
// GetSystemMetrics reports this fixed screen size; nothing here clamps windows to it.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

WindowClass gClasses[kMaxClasses];
HWND__ gWindows[win32_state::kMaxWindows];
// Handle of the window that owns the host window; MainWindow() re-checks it through Lookup, so a
// dead slot reads as no main window.
HWND gMainWindow = nullptr;

// Any non-null value the callers compare or pass back; nothing reads through them.
char gInstanceToken;
char gCursorToken;
char gIconToken;
char gBrushTokens[8];
// Backing storage for GetCommandLineA; a pointer returned earlier may be invalidated when
// PlatformSetCommandLine rebuilds this string.
std::string gCommandLine;

// Class names match without regard to case, so "Main" and "MAIN" name the same class.
bool SameNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Returns the used slot whose name matches ignoring case, or null for a null or unknown name.
WindowClass* FindClass(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (WindowClass& c : gClasses) {
        if (c.used && SameNoCase(c.name, name)) {
            return &c;
        }
    }
    return nullptr;
}

// Width is right minus left, e.g. rect {10,20,110,70} gives 100 wide and 50 high.
LONG ClientWidth(const HWND__* w)
{
    return w->rect.right - w->rect.left;
}

LONG ClientHeight(const HWND__* w)
{
    return w->rect.bottom - w->rect.top;
}

// Only the main window's size reaches the host, and only once the host has started; other windows
// just keep their rect.
void ShowSize(HWND__* w)
{
    if (!w->ownsHostWindow) {
        return;
    }
    if (host::Host* h = host::Started()) {
        h->ResizeWindow(ClientWidth(w), ClientHeight(w));
    }
}

}  // namespace

namespace win32_state {

// Handles are matched by slot address, so a pointer outside gWindows or to a destroyed slot yields
// null, while a slot reused by a later window answers to the same handle value.
HWND__* Lookup(HWND window)
{
    for (HWND__& w : gWindows) {
        if (&w == window && w.alive) {
            return &w;
        }
    }
    return nullptr;
}

HWND MainWindow()
{
    return Lookup(gMainWindow) != nullptr ? gMainWindow : nullptr;
}

}  // namespace win32_state

// Rejects a missing name or procedure and any name already registered; the atom is 0xC000 plus the
// slot index, e.g. slot 2 gives 0xC002.
ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) {
        return 0;
    }
    if (FindClass(windowClass->lpszClassName) != nullptr) {
        return 0;  // already registered
    }
    for (int i = 0; i < kMaxClasses; ++i) {
        if (gClasses[i].used) {
            continue;
        }
        gClasses[i].name = windowClass->lpszClassName;
        gClasses[i].proc = windowClass->lpfnWndProc;
        gClasses[i].style = windowClass->style;
        gClasses[i].used = true;
        return static_cast<ATOM>(0xC000 + i);
    }
    return 0;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance)
{
    (void)instance;
    WindowClass* c = FindClass(className);
    if (c == nullptr) {
        return FALSE;
    }
    *c = WindowClass();
    return TRUE;
}

// Takes the first free slot; default or non-positive sizes become 1 and default positions 0, e.g.
// width CW_USEDEFAULT and height -5 give a 1 by 1 window.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    (void)parent;
    (void)menu;
    (void)instance;
    (void)param;
    const WindowClass* c = FindClass(className);
    if (c == nullptr) {
        return nullptr;
    }
    HWND__* w = nullptr;
    for (HWND__& slot : gWindows) {
        if (!slot.alive) {
            w = &slot;
            break;
        }
    }
    if (w == nullptr) {
        return nullptr;
    }
    if (x == CW_USEDEFAULT) {
        x = 0;
    }
    if (y == CW_USEDEFAULT) {
        y = 0;
    }
    if (width == CW_USEDEFAULT || width < 1) {
        width = 1;
    }
    if (height == CW_USEDEFAULT || height < 1) {
        height = 1;
    }
    *w = HWND__();
    w->className = c->name;
    w->title = windowName != nullptr ? windowName : "";
    w->proc = c->proc;
    w->style = style;
    w->exStyle = exStyle;
    w->rect = RECT{x, y, x + width, y + height};
    w->alive = true;

    // The first window is the one the host shows; the host starts here and not before.
    if (win32_state::MainWindow() == nullptr) {
        gMainWindow = w;
        w->ownsHostWindow = true;
        // Uses host::Current() rather than Started(), and opens before WM_CREATE runs, so the
        // procedure already sees the host window.
        host::Current()->OpenWindow(w->title.c_str(), width, height);
    }
    // A procedure returning -1 for WM_CREATE aborts creation: the window gets WM_DESTROY and null
    // is returned.
    if (w->proc(w, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    // The procedure may destroy the window while handling WM_CREATE, so alive is checked before
    // WM_ACTIVATE and again before the handle is returned.
    if ((style & WS_VISIBLE) != 0 && w->alive) {
        w->proc(w, WM_ACTIVATE, WA_ACTIVE, 0);
    }
    return w->alive ? w : nullptr;
}

BOOL DestroyWindow(HWND window)
{
    HWND__* w = win32_state::Lookup(window);
    if (w == nullptr) {
        return FALSE;
    }
    // WM_DESTROY is sent while the slot is still alive, so the procedure can still query the
    // window; afterwards the handle fails Lookup.
    w->proc(window, WM_DESTROY, 0, 0);
    w->alive = false;
    win32_state::DropMessagesFor(window);
    if (w->ownsHostWindow) {
        if (host::Host* h = host::Started()) {
            h->CloseWindow();
        }
        gMainWindow = nullptr;
    }
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return win32_state::Lookup(window) != nullptr ? TRUE : FALSE;
}

// An unknown window and an unsupported index both read as 0.
LONG GetWindowLongA(HWND window, int index)
{
    const HWND__* w = win32_state::Lookup(window);
    if (w == nullptr) {
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return static_cast<LONG>(w->userData);
    default:
        return 0;
    }
}

// Returns the old value; an unsupported index changes nothing and returns 0.
LONG SetWindowLongA(HWND window, int index, LONG value)
{
    HWND__* w = win32_state::Lookup(window);
    if (w == nullptr) {
        return 0;
    }
    LONG previous = 0;
    switch (index) {
    case GWL_STYLE:
        previous = static_cast<LONG>(w->style);
        w->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        previous = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_USERDATA:
        previous = static_cast<LONG>(w->userData);
        w->userData = value;
        break;
    default:
        break;
    }
    return previous;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    const HWND__* w = win32_state::Lookup(window);
    if (w == nullptr) {
        return 0;
    }
    // User data is returned at full pointer width here, whereas GetWindowLongA narrows it to LONG.
    if (index == GWLP_USERDATA) {
        return w->userData;
    }
    if (index == GWL_WNDPROC) {
        return reinterpret_cast<LONG_PTR>(w->proc);
    }
    return GetWindowLongA(window, index);
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    HWND__* w = win32_state::Lookup(window);
    if (w == nullptr) {
        return 0;
    }
    if (index == GWLP_USERDATA) {
        const LONG_PTR previous = w->userData;
        w->userData = value;
        return previous;
    }
    if (index == GWL_WNDPROC) {
        const LONG_PTR previous = reinterpret_cast<LONG_PTR>(w->proc);
        // A zero value leaves the procedure in place but still returns the current one.
        if (value != 0) {
            w->proc = reinterpret_cast<WNDPROC>(value);
        }
        return previous;
    }
    return SetWindowLongA(window, index, static_cast<LONG>(value));
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    (void)style;
    (void)menu;
    (void)exStyle;
    // Frames have no size here: the rectangle stays as it is.
    return rect != nullptr ? TRUE : FALSE;
}

// Non-positive sizes become 1; with SWP_NOSIZE the size is kept while the origin may move, e.g.
// {0,0,200,100} moved to 50,60 becomes {50,60,250,160}.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    (void)insertAfter;
    HWND__* w = win32_state::Lookup(window);
    if (w == nullptr) {
        return FALSE;
    }
    LONG width = ClientWidth(w);
    LONG height = ClientHeight(w);
    if ((flags & SWP_NOSIZE) == 0) {
        width = cx > 0 ? cx : 1;
        height = cy > 0 ? cy : 1;
    }
    LONG left = w->rect.left;
    LONG top = w->rect.top;
    if ((flags & SWP_NOMOVE) == 0) {
        left = x;
        top = y;
    }
    w->rect = RECT{left, top, left + width, top + height};
    if ((flags & SWP_SHOWWINDOW) != 0) {
        w->style |= WS_VISIBLE;
    }
    // When both show and hide flags are given, hiding wins because it is applied second.
    if ((flags & SWP_HIDEWINDOW) != 0) {
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    // The host hears only about size changes, not moves.
    if ((flags & SWP_NOSIZE) == 0) {
        ShowSize(w);
    }
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    (void)repaint;
    // Passes the size through SetWindowPos, so non-positive sizes again become 1.
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    const HWND__* w = win32_state::Lookup(window);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    const HWND__* w = win32_state::Lookup(window);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = RECT{0, 0, ClientWidth(w), ClientHeight(w)};
    return TRUE;
}

BOOL ShowWindow(HWND window, int command)
{
    HWND__* w = win32_state::Lookup(window);
    if (w == nullptr) {
        return FALSE;
    }
    // The result is the visibility before the call, not success; any command other than SW_HIDE
    // shows the window.
    const BOOL wasVisible = (w->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
    if (command == SW_HIDE) {
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    } else {
        w->style |= WS_VISIBLE;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window)
{
    return win32_state::Lookup(window) != nullptr ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    HWND__* w = win32_state::Lookup(window);
    if (w == nullptr) {
        return FALSE;
    }
    w->title = text != nullptr ? text : "";
    if (w->ownsHostWindow) {
        if (host::Host* h = host::Started()) {
            h->SetTitle(w->title.c_str());
        }
    }
    return TRUE;
}

int GetSystemMetrics(int index)
{
    if (index == SM_CXSCREEN) {
        return kScreenWidth;
    }
    if (index == SM_CYSCREEN) {
        return kScreenHeight;
    }
    // Every other metric reads as 0.
    return 0;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    (void)instance;
    (void)name;
    return reinterpret_cast<HCURSOR>(&gCursorToken);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    (void)instance;
    (void)name;
    return reinterpret_cast<HICON>(&gIconToken);
}

HGDIOBJ GetStockObject(int object)
{
    // Stock objects 0 to 7 each get their own token address; other indexes give null.
    if (object < 0 || object >= 8) {
        return nullptr;
    }
    return &gBrushTokens[object];
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    if (name != nullptr) {
        return nullptr;  // only the program itself is known
    }
    return reinterpret_cast<HMODULE>(&gInstanceToken);
}

void PlatformSetCommandLine(int argc, char** argv)
{
    gCommandLine.clear();
    // Quotes the program name and appends the remaining arguments unquoted, separated by single
    // spaces, stopping at the first null entry, e.g. {"app","-x","a b"} gives "app" -x a b.
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        if (i == 0) {
            gCommandLine += '"';
            gCommandLine += argv[0];
            gCommandLine += '"';
        } else {
            gCommandLine += ' ';
            gCommandLine += argv[i];
        }
    }
}

LPSTR GetCommandLineA()
{
    return gCommandLine.data();
}

// Clears every class and window slot and the main window, then resets the message queue and cursor
// state kept elsewhere.
void PlatformResetWindowsForTesting()
{
    for (WindowClass& c : gClasses) {
        c = WindowClass();
    }
    for (HWND__& w : gWindows) {
        w = HWND__();
    }
    gMainWindow = nullptr;
    win32_state::ResetMessages();
    win32_state::ResetCursor();
}
