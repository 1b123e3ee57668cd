#pragma once
// SDL scancodes to keyboard-device scan codes.

namespace host {

// The scan code for an SDL scancode, or 0 for a key the device does not report.
int DikFromSdlScancode(int scancode);

}  // namespace host
