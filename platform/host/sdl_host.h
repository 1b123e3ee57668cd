#pragma once
// The host with a real window: SDL2 shows presented frames scaled to the window, paced
// to 60 Hz, and reads the keyboard, the mouse and the window's close and focus events.
#include <SDL2/SDL.h>

#include <mutex>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/tap_latch.h"

namespace host {

class SdlHost : public Host {
public:
    ~SdlHost() override;

    // False with SDL's reason when no display can be opened.
    bool Start(char* error, size_t errorSize);

    bool Present(const uint32_t* pixels, int width, int height, int pitchBytes) override;

    void OpenWindow(const char* title, int width, int height) override;
    void ResizeWindow(int width, int height) override;
    void SetTitle(const char* title) override;
    void CloseWindow() override;
    void SetFullScreen(bool fullScreen) override;

    bool PollEvent(Event* event) override;
    void WaitEvent(Event* event) override;
    void BeginFrame() override;
    int64_t FrameNumber() const override { return frame_; }

    const uint8_t* KeyState() const override { return keys_; }
    MouseSample TakeMouse() override;
    void GetCursor(int* x, int* y) const override;
    void SetCursor(int x, int y) override;
    void ShowCursor(bool visible) override;

    void SetAudioSource(AudioSource* source) override;
    bool ReadDisplay(DisplayMode* desktop, DisplayMode* modes, int maxModes, int* count) override;

    // The next Present keeps a copy of what it drew, for checking the window's content.
    void KeepNextFrame() { keepNextFrame_ = true; }
    const std::vector<uint32_t>& KeptFrame() const { return keptFrame_; }
    SDL_Window* Window() const { return window_; }

private:
    // Returns true with *event set when the SDL event becomes a window message.
    bool Translate(const SDL_Event& sdl, Event* event);
    void Pace();
    // Sizes the window to the back buffer, scaled down (aspect kept) to fit the usable area
    // of its display, and centres it there.
    void FitAndCentre();
    static void AudioCallback(void* self, Uint8* stream, int length);
    // Without an audio device the mix is still pulled with the clock, so sounds end on time.
    void PumpSilentAudio();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    int clientWidth_ = 640;
    int clientHeight_ = 480;
    bool fullScreen_ = false;
    bool vsync_ = false;
    int64_t frame_ = 0;
    Uint64 nextPresent_ = 0;

    uint8_t keys_[256] = {};
    MouseSample mouse_;
    TapLatch<256> keyTaps_;
    TapLatch<4> buttonTaps_;

    bool keepNextFrame_ = false;
    std::vector<uint32_t> keptFrame_;

    std::mutex audioMutex_;
    AudioSource* audio_ = nullptr;
    SDL_AudioDeviceID audioDevice_ = 0;
    bool audioProbed_ = false;
    Uint64 silentPumpedAt_ = 0;
};

}  // namespace host
