#include "platform/host/sdl_lost_window.h"

#include <csignal>

// Last: the X11 headers define macros (None, Bool) that clash with ordinary names.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace host {

namespace {

XErrorHandler gPrevious = nullptr;
bool gInstalled = false;
unsigned long gWindow = 0;
volatile sig_atomic_t gLost = 0;

int OnXError(Display* display, XErrorEvent* error)
{
    // BadWindow and BadDrawable about anything, or any error about our own window (the
    // drawing extensions report their own codes), mean the window went away under us.
    if (error->error_code == BadWindow || error->error_code == BadDrawable ||
        (gWindow != 0 && error->resourceid == gWindow)) {
        gLost = 1;
        return 0;
    }
    return gPrevious != nullptr ? gPrevious(display, error) : 0;
}

}  // namespace

void WatchForLostWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    gWindow = static_cast<unsigned long>(info.info.x11.window);
    gLost = 0;
    if (!gInstalled) {
        gInstalled = true;
        gPrevious = XSetErrorHandler(OnXError);
    }
}

bool TakeLostWindow()
{
    if (gLost == 0) {
        return false;
    }
    gLost = 0;
    gWindow = 0;
    return true;
}

void DestroyWatchedWindow(SDL_Window* window)
{
    if (window == nullptr) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Display* display = nullptr;
    if (gInstalled && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        display = info.info.x11.display;
    }
    SDL_DestroyWindow(window);
    if (display != nullptr) {
        XSync(display, False);
    }
    gWindow = 0;
    gLost = 0;
}

}  // namespace host
