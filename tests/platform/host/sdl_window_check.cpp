// Run under a display (xvfb-run): opens the window through the window calls, presents a
// cleared frame and reads it back from the window, then closes the window with a real
// close request from the X server and pumps until the quit message. Exit 0 on success,
// 3 on a failed check. "audio" needs no display: the host attaches a mix to the audio output
// as the game's sound device and music player do, and the caller reads what it printed.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/host/sdl_host.h"
#include "platform/win32/windows.h"

// Last: the X11 headers define macros (None, Bool) that clash with ordinary names.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

int gClosed = 0;
int gDestroyed = 0;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        ++gClosed;
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        ++gDestroyed;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int Fail(const char* what)
{
    std::fprintf(stderr, "sdl window check: %s\n", what);
    return 3;
}

}  // namespace

// Pumps and presents until the quit message; 0 when close and destroy came once each.
int PumpUntilQuit(host::SdlHost* sdl, const std::vector<uint32_t>& frame, int width, int height)
{
    MSG msg;
    for (int turn = 0; turn < 500; ++turn) {  // bounded, so a lost event fails instead of hanging
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                if (msg.wParam != 0) {
                    return Fail("the quit code is not 0");
                }
                if (gClosed != 1 || gDestroyed != 1) {
                    return Fail("close and destroy did not come once each");
                }
                std::printf("sdl window check: passed\n");
                return 0;
            }
            DispatchMessageA(&msg);
        }
        if (sdl->Window() != nullptr) {
            sdl->Present(frame.data(), width, height, width * 4);
        }
        SDL_Delay(10);
    }
    return Fail("no close message arrived");
}

// "fit": a back buffer larger than the screen is shown scaled down, aspect kept, and the
// window lies inside the screen. "destroy": another client destroys the window, which
// must end like a close.
int CheckFitAndLoss(bool destroy)
{
    const int width = 1280;
    const int height = 1024;
    HWND window = CreateWindowExA(0, "D3D Window", "Quorvex check", 0x10C80000, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) {
        return Fail("window not created");
    }
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, width, height, SWP_SHOWWINDOW);
    auto* sdl = dynamic_cast<host::SdlHost*>(host::Started());
    if (sdl == nullptr) {
        return Fail("the sdl host did not start with the window");
    }
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height, 0xFF808080);
    SDL_Rect screen{};
    SDL_GetDisplayBounds(0, &screen);
    int x = 0;
    int y = 0;
    int shownWidth = 0;
    int shownHeight = 0;
    // The display server moves and sizes the window in its own time, later on a loaded
    // machine: pump until the window has stood still inside the screen for a few turns
    // (bounded, so a window that never gets there fails below).
    MSG pending;
    int still = 0;
    for (int turn = 0; turn < 400 && still < 3; ++turn) {
        while (PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&pending);
        }
        sdl->Present(frame.data(), width, height, width * 4);
        SDL_Delay(10);
        int nowX = 0;
        int nowY = 0;
        int nowWidth = 0;
        int nowHeight = 0;
        SDL_GetWindowPosition(sdl->Window(), &nowX, &nowY);
        SDL_GetWindowSize(sdl->Window(), &nowWidth, &nowHeight);
        const bool inside = nowX >= screen.x && nowY >= screen.y && nowX + nowWidth <= screen.x + screen.w &&
                            nowY + nowHeight <= screen.y + screen.h;
        const bool same = nowX == x && nowY == y && nowWidth == shownWidth && nowHeight == shownHeight;
        still = inside && same && turn >= 5 ? still + 1 : 0;
        x = nowX;
        y = nowY;
        shownWidth = nowWidth;
        shownHeight = nowHeight;
    }
    std::printf("sdl window check: screen %dx%d, window %dx%d at %d,%d\n", screen.w, screen.h, shownWidth, shownHeight,
                x, y);
    if (x < screen.x || y < screen.y || x + shownWidth > screen.x + screen.w || y + shownHeight > screen.y + screen.h) {
        return Fail("the window does not lie inside the screen");
    }
    const double aspect = static_cast<double>(shownWidth) / shownHeight;
    if (aspect < 1.24 || aspect > 1.26) {
        return Fail("the scaled window does not keep the picture's aspect");
    }
    int clientX = 0;
    int clientY = 0;
    sdl->GetCursor(&clientX, &clientY);  // reported in back-buffer pixels, whatever the scale
    if (!destroy) {
        // The adapter reports the real display: its desktop mode, and only sizes that fit on it.
        IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
        if (d3d == nullptr) {
            return Fail("no Direct3D object");
        }
        D3DDISPLAYMODE desktop = {};
        d3d->GetAdapterDisplayMode(0, &desktop);
        std::printf("sdl window check: desktop mode %ux%u\n", desktop.Width, desktop.Height);
        bool desktopListed = false;
        for (UINT i = 0; i < d3d->GetAdapterModeCount(0); ++i) {
            D3DDISPLAYMODE mode = {};
            d3d->EnumAdapterModes(0, i, &mode);
            if (mode.Width > desktop.Width || mode.Height > desktop.Height) {
                d3d->Release();
                return Fail("a listed mode is larger than the display");
            }
            desktopListed = desktopListed || (mode.Width == desktop.Width && mode.Height == desktop.Height);
        }
        d3d->Release();
        if (!desktopListed) {
            return Fail("the desktop's own mode is not listed");
        }
        PostMessageA(window, WM_CLOSE, 0, 0);
        return PumpUntilQuit(sdl, frame, width, height);
    }

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl->Window(), &info) || info.subsystem != SDL_SYSWM_X11) {
        return Fail("not an X11 window");
    }
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) {
        return Fail("no second display connection");
    }
    XDestroyWindow(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);
    return PumpUntilQuit(sdl, frame, width, height);
}

// A mix of silence, attached as the sound device and the music player attach theirs: twice,
// then once more after both have let go.
int CheckAudioAttach()
{
    class Silence : public host::AudioSource {
    public:
        void Mix(int16_t* interleavedStereo, int frames) override
        {
            std::memset(interleavedStereo, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
        }
    };
    Silence silence;
    host::SdlHost sdl;
    char error[256] = {};
    if (!sdl.Start(error, sizeof error)) {
        return Fail(error);
    }
    sdl.SetAudioSource(&silence);
    sdl.SetAudioSource(&silence);
    sdl.SetAudioSource(nullptr);
    sdl.SetAudioSource(&silence);
    sdl.SetAudioSource(nullptr);
    std::printf("sdl window check: passed\n");
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "audio") == 0) {
        return CheckAudioAttach();
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.lpszClassName = "D3D Window";
    if (RegisterClassA(&windowClass) == 0) {
        return Fail("class not registered");
    }
    if (argc > 1) {
        return CheckFitAndLoss(std::strcmp(argv[1], "destroy") == 0);
    }
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "D3D Window", "Quorvex check", 0x10C80000, 0, 0, 10, 10, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) {
        return Fail("window not created");
    }
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 64, 48, SWP_SHOWWINDOW);

    auto* sdl = dynamic_cast<host::SdlHost*>(host::Started());
    if (sdl == nullptr) {
        return Fail("the sdl host did not start with the window");
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl->Window(), &width, &height);
    if (width != 64 || height != 48) {
        return Fail("the window does not have the size set");
    }

    const uint32_t colour = 0xFF2040C0;
    std::vector<uint32_t> frame(64 * 48, colour);
    // A few frames through the pump first, as the run loop does: the window server resizes
    // the drawable only once the size change has been through the event queue.
    MSG pending;
    for (int warmUp = 0; warmUp < 5; ++warmUp) {
        while (PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&pending);
        }
        sdl->Present(frame.data(), 64, 48, 64 * 4);
        SDL_Delay(20);
    }
    sdl->KeepNextFrame();
    if (!sdl->Present(frame.data(), 64, 48, 64 * 4)) {
        return Fail("present reported a lost device");
    }
    const std::vector<uint32_t>& kept = sdl->KeptFrame();
    if (kept.empty()) {
        return Fail("the frame could not be read back");
    }
    int wrong = 0;
    for (uint32_t pixel : kept) {
        if ((pixel & 0x00FFFFFF) != (colour & 0x00FFFFFF)) {
            ++wrong;
        }
    }
    if (wrong != 0) {
        std::fprintf(stderr, "sdl window check: %d of %zu pixels differ (first 0x%08X)\n", wrong, kept.size(), kept[0]);
        return 3;
    }

    // The close request a window manager sends when the user closes the window.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl->Window(), &info) || info.subsystem != SDL_SYSWM_X11) {
        return Fail("not an X11 window");
    }
    Display* display = info.info.x11.display;
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = info.info.x11.window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, info.info.x11.window, False, NoEventMask, &close);
    XFlush(display);

    return PumpUntilQuit(sdl, frame, 64, 48);
}