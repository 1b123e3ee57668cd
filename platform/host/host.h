#pragma once
// Where the platform layer meets the machine. One host runs per process, chosen by
// QUORVEX_HOST ("sdl" or "headless"; the default is sdl in a program that links the sdl host,
// see host_choice.h) and started on first use, so the script tools never open a display.
//
// The calls below are what the Direct3D device relies on; the window, input and sound code
// add their own calls beside them.
#include <cstdint>

#include "platform/types/audio_rate.h"

namespace host {

// What the message pump turns into window messages.
enum class EventType {
    None,
    Close,     // the user closed the window: WM_CLOSE
    FocusIn,   // WM_ACTIVATE active
    FocusOut,  // WM_ACTIVATE inactive
};

struct Event {
    EventType type = EventType::None;
};

// Relative mouse motion since the last read and the buttons as the device orders them
// (0 left, 1 right, 2 middle, 3 fourth); a button byte has bit 7 set while it is down.
struct MouseSample {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t wheel = 0;  // 120 a notch
    uint8_t buttons[4] = {0, 0, 0, 0};
};

// Mixed audio the host pulls: interleaved 16-bit stereo at AudioRate() frames a second.
// The sdl host calls Mix from its audio thread; the headless host calls it once a frame.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void Mix(int16_t* interleavedStereo, int frames) = 0;
};

using ::kAudioRate;

// A display mode as the display reports it; refresh 0 when it does not say.
struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // Shows a finished back buffer: 32-bit X8R8G8B8 pixels, rows top-down, pitch in bytes.
    // Paced to 60 Hz by the sdl host; the headless host counts the frame and may capture it.
    // Returns false when the host reports the device as lost for this present.
    virtual bool Present(const uint32_t* pixels, int width, int height, int pitchBytes) = 0;

    // The window. Sizes are the client area in pixels.
    virtual void OpenWindow(const char* title, int width, int height) = 0;
    virtual void ResizeWindow(int width, int height) = 0;
    virtual void SetTitle(const char* title) = 0;
    virtual void CloseWindow() = 0;
    // Full screen shows the presented frames over the whole display.
    virtual void SetFullScreen(bool fullScreen) = 0;

    // Events for the message pump. PollEvent never waits; the headless host hands out the
    // scripted events of the frame about to run. WaitEvent blocks until one arrives.
    virtual bool PollEvent(Event* event) = 0;
    virtual void WaitEvent(Event* event) = 0;
    // The pump found the queue empty: the run loop starts its next frame now.
    virtual void BeginFrame() = 0;
    // Frames begun so far (the number of the frame running now; 0 before the first).
    virtual int64_t FrameNumber() const = 0;

    // Input as the devices read it. KeyState is 256 bytes indexed by DIK code.
    virtual const uint8_t* KeyState() const = 0;
    virtual MouseSample TakeMouse() = 0;
    // The system cursor inside the client area, and showing it.
    virtual void GetCursor(int* x, int* y) const = 0;
    virtual void SetCursor(int x, int y) = 0;
    virtual void ShowCursor(bool visible) = 0;

    // Audio: the source stays the caller's; null stops pulling.
    virtual void SetAudioSource(AudioSource* source) = 0;

    // The real display's desktop mode and up to maxModes of its modes. False on a host without
    // one: the headless host keeps the adapter's fixed modes, so that runs stay reproducible.
    virtual bool ReadDisplay(DisplayMode* desktop, DisplayMode* modes, int maxModes, int* count)
    {
        (void)desktop;
        (void)modes;
        (void)maxModes;
        *count = 0;
        return false;
    }
};

// Reads and checks every setting of the chosen host (QUORVEX_HOST, the clocks, and for the
// headless host its input script and output paths) without writing anything. A program
// calls it before it writes its first file; a bad setting ends the process with a message
// and exit code 2, as it would at the host's start.
void CheckSettings();

// The process's host, started on the first call. Never null: when the sdl host cannot
// open a display the process ends with a message that names QUORVEX_HOST=headless.
Host* Current();

// The host if one has started, else null. Devices use this so that they never start a
// display by themselves.
Host* Started();

// SIGINT and SIGTERM end the run like a close of the window: once a host has started, the
// first of them is taken by the host's event poll as a Close event (a second one ends the
// process at once). True once per signal.
bool TakeStopRequest();

// Puts the stop handlers in place. A program calls it first thing, so that a signal sent while it
// starts is kept for the first poll rather than ending it; a host's start calls it again.
void CatchStopSignals();

// The clocks the platform reads. Neither starts the host.
bool VirtualClock();         // headless without QUORVEX_CLOCK=real
int64_t VirtualFrames();     // frames begun under the virtual clock
int64_t VirtualTimeOfDay();  // QUORVEX_TIME_OF_DAY, default 43200

// Ends the current host and forgets every setting, so that a test can start another with
// new settings in the same process.
void ResetForTesting();

}  // namespace host
