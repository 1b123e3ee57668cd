#pragma once
// Where the platform layer meets the machine. One host runs per process, chosen by
// QUORVEX_HOST ("sdl", the default, or "headless") and started on first use, so the
// script tools never open a display.
//
// The calls below are the fixed contract the Direct3D device relies on; the owners of
// the window, input and sound pieces add what they need beside them.
#include <cstdint>

namespace host {

class Host {
public:
    virtual ~Host() = default;

    // Shows a finished back buffer: 32-bit X8R8G8B8 pixels, rows top-down, pitch in bytes.
    // Paced to 60 Hz by the sdl host; the headless host counts the frame and may capture it.
    // Returns false when the host reports the device as lost for this present.
    virtual bool Present(const uint32_t* pixels, int width, int height, int pitchBytes) = 0;
};

// The process's host, started on the first call. Never null: when the sdl host cannot
// open a display the process ends with a message that names QUORVEX_HOST=headless.
Host* Current();

}  // namespace host
