#pragma once
// The host without a display: scripted input, a frame counter that drives the virtual
// clock, optional PNG captures of presented frames and a WAV recording of the audio.
#include <cstddef>
#include <string>

#include "platform/host/host.h"
#include "platform/host/host_settings.h"
#include "platform/host/input_script.h"
#include "platform/host/wav_writer.h"

namespace host {

class HeadlessHost : public Host {
public:
    static constexpr int kDefaultWidth = 640;
    static constexpr int kDefaultHeight = 480;
    static constexpr int kAudioFramesPerFrame = kAudioRate / 60;

    // Settings come in parsed. Check reads the script and checks the output paths without
    // writing anything; Start checks (once) and then creates the capture directory and
    // opens the recording.
    explicit HeadlessHost(const HeadlessSettings& settings);
    bool Check(char* error, size_t errorSize);
    bool Start(char* error, size_t errorSize);
    // Replaces the script (tests feed text without a file).
    bool UseScript(const char* text, char* error, size_t errorSize);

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
    void ShowCursor(bool visible) override { cursorVisible_ = visible; }

    void SetAudioSource(AudioSource* source) override { audio_ = source; }

    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    bool WindowOpen() const { return windowOpen_; }
    bool CursorVisible() const { return cursorVisible_; }

private:
    void ApplyInput(const ScriptEvent& event);
    void ClampCursor();

    HeadlessSettings settings_;
    InputScript script_;
    size_t nextMessage_ = 0;  // next scripted event to hand out as a message
    size_t nextInput_ = 0;    // next scripted event to apply as a device state
    int64_t frame_ = 0;
    bool closeSent_ = false;
    bool deviceLost_ = false;
    bool captureFailed_ = false;
    bool checked_ = false;

    bool windowOpen_ = false;
    int width_ = kDefaultWidth;
    int height_ = kDefaultHeight;
    bool cursorVisible_ = true;
    int cursorX_ = kDefaultWidth / 2;
    int cursorY_ = kDefaultHeight / 2;

    uint8_t keys_[256] = {};
    MouseSample mouse_;

    AudioSource* audio_ = nullptr;
    WavWriter wav_;
};

}  // namespace host
