#pragma once
// The system cursor: a show counter, the current cursor shape and the position in
// screen coordinates (the window's rectangle plus the host's cursor in the client area).
#include "platform/types/win32_types.h"

int ShowCursor(BOOL show);
HCURSOR SetCursor(HCURSOR cursor);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
BOOL ClipCursor(const RECT* rect);

// Whether the cursor shows now: the counter is not negative and a shape is set.
bool PlatformCursorVisible();
