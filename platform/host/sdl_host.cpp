/*
 * Runs the windowed host on SDL2. Frames are uploaded into a streaming texture, stretched over the
 * window and paced to 60 a second. SDL events become close and focus messages, while keys, buttons
 * and mouse motion update keys_ and mouse_ in place. Presses pass through TapLatch, so BeginFrame
 * must run before a frame reads KeyState for held-back releases to land a frame late. An attached
 * audio source is mixed by SDL's callback thread, or pulled by the frame clock when no device
 * opened; audioMutex_ guards the shared source pointer.
 */
#include "platform/host/sdl_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/sdl_keymap.h"
#include "platform/host/sdl_lost_window.h"
#include "platform/host/sdl_quiet_audio.h"

namespace host {

// The audio device closes first, so the callback, which locks audioMutex_ and uses this object,
// has stopped before members go away. SDL_Quit comes after every SDL object is destroyed.
SdlHost::~SdlHost()
{
    if (audioDevice_ != 0) {
        SDL_CloseAudioDevice(audioDevice_);
    }
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    DestroyWatchedWindow(window_);
    SDL_Quit();
}

// Only video and events start here; audio is brought up on the first SetAudioSource. The SDL error
// text is copied into error, cut to errorSize.
bool SdlHost::Start(char* error, size_t errorSize)
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::snprintf(error, errorSize, "%s", SDL_GetError());
        return false;
    }
    // Without a usable display SDL falls back to drivers that show nothing; a game run
    // there would play unseen for ever. Only an explicit request gets them.
    const char* driver = SDL_GetCurrentVideoDriver();
    // A fallback driver is accepted only when its name appears somewhere in SDL_VIDEODRIVER, so
    // SDL_VIDEODRIVER=dummy lets a "dummy" run go on.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        (asked == nullptr || std::strstr(asked, driver) == nullptr)) {
        std::snprintf(error, errorSize, "only the \"%s\" video driver is available, which shows nothing", driver);
        // Undoes SDL_Init, since this host will not be used.
        SDL_Quit();
        return false;
    }
    return true;
}

void SdlHost::OpenWindow(const char* title, int width, int height)
{
    // A second call while a window exists is ignored, so the first title and size stand.
    if (window_ != nullptr) {
        return;
    }
    // Sizes below 1 become 1, so the divisions by clientWidth_ and clientHeight_ in FitAndCentre,
    // GetCursor and SetCursor never divide by zero.
    clientWidth_ = width > 0 ? width : 1;
    clientHeight_ = height > 0 ? height : 1;
    window_ = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               clientWidth_, clientHeight_, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
        std::fprintf(stderr, "quorvex: cannot open a window (%s); set QUORVEX_HOST=headless to run without one\n",
                     SDL_GetError());
        // The process ends with status 2 instead of returning, because OpenWindow has no result to
        // report failure through.
        std::exit(2);
    }
    // vsync_ records whether the accelerated, vsync-waiting renderer was obtained. The software
    // fallback has no such wait, and Pace holds frames to 60 a second either way.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    vsync_ = renderer_ != nullptr;
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        std::fprintf(stderr,
                     "quorvex: cannot draw into the window (%s); set QUORVEX_HOST=headless to run without one\n",
                     SDL_GetError());
        std::exit(2);
    }
    // Set before Present creates its first texture, so scaled frames are filtered linearly.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    FitAndCentre();
    // From here on, an X error about this window is noted, and PollEvent and WaitEvent report it
    // as Close.
    WatchForLostWindow(window_);
}

void SdlHost::FitAndCentre()
{
    // In full screen the display decides the size, so nothing is refitted; SetFullScreen calls
    // this again on leaving full screen.
    if (window_ == nullptr || fullScreen_) {
        return;
    }
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0) {
        display = 0;
    }
    SDL_Rect usable{};
    // When the usable area cannot be read, the window just takes the client size, neither scaled
    // nor centred.
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        SDL_SetWindowSize(window_, clientWidth_, clientHeight_);
        return;
    }
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // If the borders cannot be read, the window is treated as having none.
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    // Room is the usable area less the borders, unless the borders would take it all, in which
    // case the whole usable area is used.
    const int roomWidth = usable.w - left - right > 0 ? usable.w - left - right : usable.w;
    const int roomHeight = usable.h - top - bottom > 0 ? usable.h - top - bottom : usable.h;
    int width = clientWidth_;
    int height = clientHeight_;
    // Only shrinks. A 1600x1200 client in a 1280x984 room gives scaleX 0.8 and scaleY 0.82, so the
    // scale is 0.8 and the size 1280x960, centred with 12 pixels spare above and below.
    if (width > roomWidth || height > roomHeight) {
        const double scaleX = static_cast<double>(roomWidth) / width;
        const double scaleY = static_cast<double>(roomHeight) / height;
        const double scale = scaleX < scaleY ? scaleX : scaleY;
        width = static_cast<int>(width * scale);
        height = static_cast<int>(height * scale);
        if (width < 1) {
            width = 1;
        }
        if (height < 1) {
            height = 1;
        }
    }
    SDL_SetWindowSize(window_, width, height);
    // The left and top borders are added so that the decorated window, not only its client area,
    // sits inside the usable area.
    SDL_SetWindowPosition(window_, usable.x + left + (roomWidth - width) / 2,
                          usable.y + top + (roomHeight - height) / 2);
}

void SdlHost::ResizeWindow(int width, int height)
{
    // The back buffer size is kept as the client size even when the display is too small for it;
    // FitAndCentre shrinks only the window.
    clientWidth_ = width > 0 ? width : 1;
    clientHeight_ = height > 0 ? height : 1;
    FitAndCentre();
}

bool SdlHost::ReadDisplay(DisplayMode* desktop, DisplayMode* modes, int maxModes, int* count)
{
    *count = 0;
    // Modes are read for the display that holds the window, or display 0 when there is no window
    // or its display is unknown.
    int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (display < 0) {
        display = 0;
    }
    SDL_DisplayMode current{};
    // On failure *count is 0 and *desktop is left untouched.
    if (SDL_GetDesktopDisplayMode(display, &current) != 0 || current.w <= 0 || current.h <= 0) {
        return false;
    }
    *desktop = DisplayMode{current.w, current.h, current.refresh_rate};
    const int listed = SDL_GetNumDisplayModes(display);
    // Listing stops silently at maxModes, and any modes after that are dropped.
    for (int i = 0; i < listed && *count < maxModes; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
            continue;
        }
        // Modes differing only in pixel format are one mode here: every mode shows X8R8G8B8.
        bool known = false;
        for (int k = 0; k < *count && !known; ++k) {
            known = modes[k].width == mode.w && modes[k].height == mode.h && modes[k].refreshRate == mode.refresh_rate;
        }
        if (!known) {
            modes[(*count)++] = DisplayMode{mode.w, mode.h, mode.refresh_rate};
        }
    }
    return true;
}

void SdlHost::SetTitle(const char* title)
{
    if (window_ != nullptr) {
        SDL_SetWindowTitle(window_, title != nullptr ? title : "");
    }
}

void SdlHost::CloseWindow()
{
    // All three pointers are cleared, so Present does nothing until a new window exists, and then
    // builds a new texture for the new renderer.
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    DestroyWatchedWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void SdlHost::SetFullScreen(bool fullScreen)
{
    if (window_ == nullptr || fullScreen == fullScreen_) {
        return;
    }
    fullScreen_ = fullScreen;
    // Desktop full screen covers the display at its current mode rather than switching mode.
    SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Full screen reads relative motion only; the cursor must not leave the display.
    SDL_SetRelativeMouseMode(fullScreen ? SDL_TRUE : SDL_FALSE);
    if (!fullScreen) {
        // Leaving full screen refits, since ResizeWindow may have changed the client size
        // meanwhile.
        FitAndCentre();
    }
}

bool SdlHost::Present(const uint32_t* pixels, int width, int height, int pitchBytes)
{
    // Nothing to draw still counts as success; every path through Present returns true, including
    // a failed texture creation.
    if (renderer_ == nullptr || pixels == nullptr || width <= 0 || height <= 0) {
        return true;
    }
    // The texture is rebuilt only when the frame size changes. The size is stored even when
    // creation fails, and the null texture_ makes the next call try again.
    if (texture_ == nullptr || width != textureWidth_ || height != textureHeight_) {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        // RGB888 is SDL's 32-bit format with an unused top byte, the same layout as the X8R8G8B8
        // frame, so rows upload unconverted with the caller's pitch.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        textureWidth_ = width;
        textureHeight_ = height;
        if (texture_ == nullptr) {
            return true;
        }
    }
    SDL_UpdateTexture(texture_, nullptr, pixels, pitchBytes);
    // The logical size scales the frame to the output with its aspect kept; the clear to black
    // fills the bars left at the sides.
    SDL_RenderSetLogicalSize(renderer_, width, height);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    // The copy is read after drawing and before presenting, at the renderer's full output size.
    // The logical size is reset to 0x0 first so the read rectangle covers the whole output, and it
    // is set again on the next Present. A failed read leaves KeptFrame empty.
    if (keepNextFrame_) {
        keepNextFrame_ = false;
        int outWidth = 0;
        int outHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
        keptFrame_.assign(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight), 0);
        SDL_Rect all{0, 0, outWidth, outHeight};
        SDL_RenderSetLogicalSize(renderer_, 0, 0);
        if (SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_ARGB8888, keptFrame_.data(), outWidth * 4) != 0) {
            keptFrame_.clear();
        }
    }
    SDL_RenderPresent(renderer_);
    // Pacing follows the present, so its wait comes on top of any vsync wait.
    Pace();
    return true;
}

// The game moves per frame, so frames must not come faster than 60 a second even where
// the display does not wait for its retrace.
void SdlHost::Pace()
{
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    // nextPresent_ is the counter value at which the next frame may go. With a 1,000,000 Hz
    // counter, interval is 16,666 ticks.
    const Uint64 interval = frequency / 60;
    Uint64 now = SDL_GetPerformanceCounter();
    // On the first frame, or when more than four intervals late, the schedule restarts at now, so
    // a stall brings no burst of catch-up frames.
    if (nextPresent_ == 0 || now > nextPresent_ + interval * 4) {
        nextPresent_ = now;  // fell far behind: restart
    }
    while (now < nextPresent_) {
        const Uint64 waitMs = (nextPresent_ - now) * 1000 / frequency;
        // The sleep is one millisecond shorter than the wait, and the loop checks the counter
        // again. Under 2 ms of wait it calls SDL_Delay(0) and spins until the time is reached.
        SDL_Delay(waitMs > 1 ? static_cast<Uint32>(waitMs - 1) : 0);
        now = SDL_GetPerformanceCounter();
    }
    // The schedule advances from its own last value rather than from now, so one late frame does
    // not shift every later one.
    nextPresent_ += interval;
}

bool SdlHost::Translate(const SDL_Event& sdl, Event* event)
{
    // Only Close, FocusIn and FocusOut are returned. Input events update keys_ and mouse_ and
    // return false, so PollEvent keeps draining the queue.
    switch (sdl.type) {
    case SDL_QUIT:
        event->type = EventType::Close;
        return true;
    case SDL_WINDOWEVENT:
        if (sdl.window.event == SDL_WINDOWEVENT_CLOSE) {
            event->type = EventType::Close;
            return true;
        }
        if (sdl.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            event->type = EventType::FocusIn;
            return true;
        }
        if (sdl.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys let go while another window had the focus must not stay down.
            keyTaps_.ReleaseAll(keys_);
            buttonTaps_.ReleaseAll(mouse_.buttons);
            event->type = EventType::FocusOut;
            return true;
        }
        return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int dik = DikFromSdlScancode(sdl.key.keysym.scancode);
        // A key the keymap gives 0 for is ignored.
        if (dik != 0 && sdl.type == SDL_KEYDOWN) {
            keyTaps_.Press(keys_, dik);
        }
        if (dik != 0 && sdl.type == SDL_KEYUP) {
            keyTaps_.Release(keys_, dik);
        }
        return false;
    }
    case SDL_MOUSEMOTION:
        // Motion adds up until TakeMouse clears it.
        mouse_.dx += sdl.motion.xrel;
        mouse_.dy += sdl.motion.yrel;
        return false;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel is negated so the sign means the same direction either way. Each notch
        // adds 120, so two notches give 240.
        const int notches = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.y : sdl.wheel.y;
        mouse_.wheel += notches * 120;
        return false;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int index = -1;
        // Only four buttons map, to indices 0 to 3 to match TapLatch<4>; any other button is
        // dropped.
        switch (sdl.button.button) {
        case SDL_BUTTON_LEFT:
            index = 0;
            break;
        case SDL_BUTTON_RIGHT:
            index = 1;
            break;
        case SDL_BUTTON_MIDDLE:
            index = 2;
            break;
        case SDL_BUTTON_X1:
            index = 3;
            break;
        default:
            break;
        }
        if (index >= 0 && sdl.type == SDL_MOUSEBUTTONDOWN) {
            buttonTaps_.Press(mouse_.buttons, index);
        }
        if (index >= 0 && sdl.type == SDL_MOUSEBUTTONUP) {
            buttonTaps_.Release(mouse_.buttons, index);
        }
        return false;
    }
    default:
        return false;
    }
}

bool SdlHost::PollEvent(Event* event)
{
    // A stop request or a lost window is checked before the SDL queue, so it is answered even
    // while input is pending.
    if (TakeStopRequest() || TakeLostWindow()) {
        event->type = EventType::Close;
        return true;
    }
    SDL_Event sdl;
    // Input events are consumed on the way to the first event that becomes a message; false means
    // the queue is empty.
    while (SDL_PollEvent(&sdl)) {
        if (Translate(sdl, event)) {
            return true;
        }
    }
    return false;
}

void SdlHost::WaitEvent(Event* event)
{
    // Waits in short steps, so that a stop signal is seen while nothing else happens.
    SDL_Event sdl;
    for (;;) {
        if (TakeStopRequest() || TakeLostWindow()) {
            event->type = EventType::Close;
            return;
        }
        // The 100 ms timeout bounds how long a stop request or a lost window waits to be seen.
        if (SDL_WaitEventTimeout(&sdl, 100) != 0 && Translate(sdl, event)) {
            return;
        }
    }
}

MouseSample SdlHost::TakeMouse()
{
    // Motion and wheel are deltas and reset on each take; buttons are state and stay.
    MouseSample sample = mouse_;
    mouse_.dx = 0;
    mouse_.dy = 0;
    mouse_.wheel = 0;
    return sample;
}

void SdlHost::GetCursor(int* x, int* y) const
{
    int windowX = 0;
    int windowY = 0;
    SDL_GetMouseState(&windowX, &windowY);
    int windowWidth = clientWidth_;
    int windowHeight = clientHeight_;
    // Without a window, the client size stands in for the window size. With a 1280x960 window over
    // a 640x480 client, a cursor at 300,200 reports 150,100.
    if (window_ != nullptr) {
        SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    }
    // The frame is scaled to the window; report the cursor in client pixels.
    *x = windowWidth > 0 ? windowX * clientWidth_ / windowWidth : windowX;
    *y = windowHeight > 0 ? windowY * clientHeight_ / windowHeight : windowY;
}

void SdlHost::SetCursor(int x, int y)
{
    if (window_ == nullptr) {
        return;
    }
    int windowWidth = clientWidth_;
    int windowHeight = clientHeight_;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    // This is the inverse of GetCursor: client 150,100 in a window twice the client size warps to
    // 300,200.
    SDL_WarpMouseInWindow(window_, x * windowWidth / clientWidth_, y * windowHeight / clientHeight_);
}

void SdlHost::ShowCursor(bool visible)
{
    // SDL_ShowCursor acts on the cursor as a whole, not only inside this window.
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlHost::BeginFrame()
{
    ++frame_;
    // Releases held back during the last frame are applied here, before this frame reads the
    // states.
    keyTaps_.BeginFrame(keys_);
    buttonTaps_.BeginFrame(mouse_.buttons);
    PumpSilentAudio();
}

void SdlHost::PumpSilentAudio()
{
    if (audioDevice_ != 0) {
        return;
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    // The first call only stamps the time; no audio is pulled until a later frame.
    if (silentPumpedAt_ == 0 || frequency == 0) {
        silentPumpedAt_ = now;
        return;
    }
    // At most a tenth of a second at once: a long stall is not caught up.
    constexpr int kMaxFrames = kAudioRate / 10;
    // frames is the whole number of audio frames since the last pull: a 60th of a second gives
    // kAudioRate / 60.
    Uint64 frames = (now - silentPumpedAt_) * kAudioRate / frequency;
    if (frames == 0) {
        return;
    }
    // The stamp moves on by the time of the whole frames counted, so the remainder carries into
    // the next call. After a stall longer than the cap, the stamp restarts at now and the extra
    // time is dropped.
    silentPumpedAt_ = frames > kMaxFrames ? now : silentPumpedAt_ + frames * frequency / kAudioRate;
    if (frames > kMaxFrames) {
        frames = kMaxFrames;
    }
    // The buffer holds two channels for the largest pull; what is mixed into it is thrown away.
    static int16_t discarded[kMaxFrames * 2];
    // The lock keeps SetAudioSource from swapping the source during a mix.
    std::lock_guard<std::mutex> lock(audioMutex_);
    if (audio_ != nullptr) {
        audio_->Mix(discarded, static_cast<int>(frames));
    }
}

void SdlHost::AudioCallback(void* self, Uint8* stream, int length)
{
    SdlHost* host = static_cast<SdlHost*>(self);
    // This runs on SDL's audio thread. The stream is zeroed first, so it stays silent without a
    // source. Each stereo 16-bit frame is 4 bytes, so 4096 bytes ask Mix for 1024 frames.
    std::memset(stream, 0, static_cast<size_t>(length));
    std::lock_guard<std::mutex> lock(host->audioMutex_);
    if (host->audio_ != nullptr) {
        host->audio_->Mix(reinterpret_cast<int16_t*>(stream), length / 4);
    }
}

void SdlHost::SetAudioSource(AudioSource* source)
{
    {
        std::lock_guard<std::mutex> lock(audioMutex_);
        // The source is stored even if no device ever opens; passing null detaches it, and the
        // callback then gives silence.
        audio_ = source;
    }
    // The device is looked for once: the sound device and the music player each attach the
    // mix, and a later attach takes the answer of the first look without saying it again.
    if (source == nullptr || audioProbed_) {
        return;
    }
    // Set before any attempt, so a failure is reported once and never retried.
    audioProbed_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "quorvex: no audio output (%s); running silent\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // The buffer is 1024 frames. No obtained spec is passed, so SDL converts to whatever the
    // device really uses.
    want.samples = 1024;
    want.callback = AudioCallback;
    want.userdata = this;
    {
        const QuietSoundLibrary quiet;
        audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    if (audioDevice_ == 0) {
        std::fprintf(stderr, "quorvex: no audio output (%s); running silent\n", SDL_GetError());
        // audioDevice_ stays 0, so PumpSilentAudio keeps pulling the mix in time.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // A device opens paused; unpausing starts the callbacks.
    SDL_PauseAudioDevice(audioDevice_, 0);
}

}  // namespace host
