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
// Destroys window and waits for the display server's answer while the errors are still
// watched: SDL restores the default handling before it closes the connection, and an error
// about a window already gone would end the process there.
void DestroyWatchedWindow(SDL_Window* window);

}  // namespace host
