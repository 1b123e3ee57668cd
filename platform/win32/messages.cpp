/*
 * Implements one process-wide message queue as a ring buffer, fed by PostMessage and by host
 * events that are pulled in at each Peek, Get or Wait call. Retrieval scans from the oldest
 * message for the first one that matches the window and range filters, so a filtered take can
 * remove a message from the middle. A pending quit is delivered only when no matching message
 * remains. DispatchMessage and SendMessage call the window procedure directly.
 */
#include "platform/win32/messages.h"

#include <cstdio>

#include "platform/host/host.h"
#include "platform/win32/clock.h"
#include "platform/win32/cursor.h"
#include "platform/win32/window_state.h"

namespace {

// Far more than one frame's worth; a queue this full means nobody is pumping.
constexpr int kQueueCapacity = 1024;

MSG gQueue[kQueueCapacity];
int gHead = 0;
int gCount = 0;
bool gQuitPending = false;
int gQuitCode = 0;
bool gOverflowReported = false;

MSG& At(int index)
{
    // Index 0 is the oldest message; for example, head 1020 and index 6 wrap to slot 2.
    return gQueue[(gHead + index) % kQueueCapacity];
}

void RemoveAt(int index)
{
    // Each older entry moves up one slot over the removed one, then the head advances, so the
    // remaining messages keep their order.
    for (int i = index; i > 0; --i) {
        At(i) = At(i - 1);
    }
    gHead = (gHead + 1) % kQueueCapacity;
    --gCount;
}

bool Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A full queue drops the new message. The warning is printed once until ResetMessages.
    if (gCount == kQueueCapacity) {
        if (!gOverflowReported) {
            std::fprintf(stderr, "quorvex: the message queue is full; message 0x%04X dropped\n", message);
            gOverflowReported = true;
        }
        return false;
    }
    MSG& msg = gQueue[(gHead + gCount) % kQueueCapacity];
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // Time and cursor position are stamped when the message is queued, not when it is retrieved.
    msg.time = timeGetTime();
    GetCursorPos(&msg.pt);
    ++gCount;
    return true;
}

// Turns what the host saw into a message for the window it shows.
void QueueEvent(HWND window, const host::Event& event)
{
    switch (event.type) {
    case host::EventType::Close:
        Enqueue(window, WM_CLOSE, 0, 0);
        break;
    case host::EventType::FocusIn:
        Enqueue(window, WM_ACTIVATE, WA_ACTIVE, 0);
        break;
    case host::EventType::FocusOut:
        Enqueue(window, WM_ACTIVATE, WA_INACTIVE, 0);
        break;
    default:
        break;
    }
}

void QueueHostEvents()
{
    host::Host* h = host::Started();
    const HWND window = win32_state::MainWindow();
    if (h == nullptr || window == nullptr) {
        return;
    }
    host::Event event;
    while (h->PollEvent(&event)) {
        QueueEvent(window, event);
    }
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (window != nullptr && msg.hwnd != window) {
        return false;
    }
    // Both bounds 0 means no range filter, as on the platform.
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

bool TakeMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    for (int i = 0; i < gCount; ++i) {
        if (!Matches(At(i), window, filterMin, filterMax)) {
            continue;
        }
        *msg = At(i);
        if (remove) {
            RemoveAt(i);
        }
        return true;
    }
    // The quit message comes once nothing else is waiting, as the platform does it.
    if (gQuitPending && ((filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax))) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(gQuitCode), 0, timeGetTime(), {0, 0}};
        if (remove) {
            gQuitPending = false;
        }
        return true;
    }
    return false;
}

}  // namespace

namespace win32_state {

void DropMessagesFor(HWND window)
{
    // Walks from the newest down, because a removal shifts only the older, not yet checked
    // entries, and they keep their indexes.
    for (int i = gCount - 1; i >= 0; --i) {
        if (At(i).hwnd == window) {
            RemoveAt(i);
        }
    }
}

void ResetMessages()
{
    gHead = 0;
    gCount = 0;
    gQuitPending = false;
    gQuitCode = 0;
    gOverflowReported = false;
}

}  // namespace win32_state

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (msg == nullptr) {
        return FALSE;
    }
    QueueHostEvents();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    if (TakeMessage(msg, window, filterMin, filterMax, remove)) {
        return TRUE;
    }
    // The run loop finds the queue empty and runs a frame: that is where frames begin.
    if (remove) {
        if (host::Host* h = host::Started()) {
            h->BeginFrame();
        }
    }
    return FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (msg == nullptr) {
        return -1;
    }
    while (true) {
        QueueHostEvents();
        if (TakeMessage(msg, window, filterMin, filterMax, true)) {
            // A quit message returns FALSE (0), which ends a GetMessage loop.
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        host::Host* h = host::Started();
        const HWND mainWindow = win32_state::MainWindow();
        if (h == nullptr || mainWindow == nullptr) {
            return -1;  // nothing could ever arrive
        }
        host::Event event;
        // Blocks for one host event, then loops to try the queue again; an event the switch
        // ignores just leads to another wait.
        h->WaitEvent(&event);
        QueueEvent(mainWindow, event);
    }
}

BOOL WaitMessage()
{
    MSG msg;
    QueueHostEvents();
    // Only peeks: a message already waiting returns at once and stays in the queue.
    if (TakeMessage(&msg, nullptr, 0, 0, false)) {
        return TRUE;
    }
    host::Host* h = host::Started();
    const HWND mainWindow = win32_state::MainWindow();
    if (h == nullptr || mainWindow == nullptr) {
        return FALSE;
    }
    host::Event event;
    h->WaitEvent(&event);
    QueueEvent(mainWindow, event);
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    // Typed characters come from the keyboard device, never from character messages.
    (void)msg;
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr || msg->hwnd == nullptr) {
        return 0;
    }
    HWND__* w = win32_state::Lookup(msg->hwnd);
    if (w == nullptr) {
        return 0;
    }
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is allowed and queues a message with no window; only an unknown non-null
    // window is refused.
    if (window != nullptr && win32_state::Lookup(window) == nullptr) {
        return FALSE;
    }
    return Enqueue(window, message, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND__* w = win32_state::Lookup(window);
    if (w == nullptr) {
        return 0;
    }
    return w->proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    // Only a flag and a code are kept, so a second call replaces the code and a single quit is
    // delivered.
    gQuitPending = true;
    gQuitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off before comparing, as on the platform.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SendMessageA(window, WM_CLOSE, 0, 0);
        }
        return 0;
    default:
        return 0;
    }
}
