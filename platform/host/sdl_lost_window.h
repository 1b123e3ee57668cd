#pragma once
// A window destroyed by another program (a window manager's "kill", xdotool windowclose):
// the display server then answers our calls on it with errors, whose default handling ends
// the process. Those errors are noted instead, and the host reports them as a close.
#include <SDL2/SDL.h>

namespace host {

// Watches the display connection of window for errors about it (once per process).
void WatchForLostWindow(SDL_Window* window);
// True once after an error showed that the watched window is gone.
bool TakeLostWindow();

}  // namespace host
