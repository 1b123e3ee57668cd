#pragma once
// The one display adapter the software device offers: its identity, desktop mode, mode
// list and capabilities. On a host with a real display the desktop mode and the modes are
// the display's; otherwise (headless) they are fixed, so mode scoring is reproducible.
#include "platform/types/d3d8_types.h"

namespace d3d8 {

constexpr UINT kAdapterCount = 1;

// Mode list, in the adapter's order. Every mode is X8R8G8B8; the fixed ones are at 60 Hz.
UINT DisplayModeCount();
D3DDISPLAYMODE DisplayModeAt(UINT index);

// The desktop: the display's, or 1024 x 768 at 60 Hz in X8R8G8B8.
D3DDISPLAYMODE DesktopMode();

// True when width x height in `format` is one of the listed modes, at `refreshRate` Hz
// (0 accepts any listed rate).
bool IsListedMode(UINT width, UINT height, UINT refreshRate, D3DFORMAT format);

// Description, driver and a fixed non-zero device identifier.
void FillAdapterIdentifier(D3DADAPTER_IDENTIFIER8* identifier);

// Capabilities of the HAL device on `adapter`. Limits are chosen as round powers of two
// so that scores derived from them divide exactly.
void FillDeviceCaps(UINT adapter, D3DCAPS8* caps);

}  // namespace d3d8
