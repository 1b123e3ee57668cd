#pragma once
// Everything of the window system the engine calls, in one include.
#include "platform/types/win32_types.h"
#include "platform/win32/clock.h"
#include "platform/win32/cursor.h"
#include "platform/win32/files.h"
#include "platform/win32/messages.h"
#include "platform/win32/registry.h"
#include "platform/win32/window.h"
