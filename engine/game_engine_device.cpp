// The window and the Direct3D device: creation from the enumerator's selection, reset,
// release, and the small display operations.
#include <cstdio>
#include <cstring>

#include "engine/display_formats.h"
#include "engine/game_engine.h"
#include "engine/graphics_enumerator.h"
#include "engine/manager_joins.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "platform/win32/windows.h"

namespace {

const char kWindowClassName[] = "D3D Window";

}  // namespace

bool GameEngine::CreateGameWindow()
{
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS | CS_BYTEALIGNCLIENT;
    windowClass.lpfnWndProc = EngineWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = nullptr;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassA(&windowClass);

    const DWORD style = startupSettings.minimal ? minimalStyle : windowedStyle;
    window = CreateWindowExA(WS_EX_TOPMOST, kWindowClassName, windowTitle, style, 0, 0, 10, 10, nullptr, nullptr,
                             instance, nullptr);
    if (window == nullptr) {
        return false;
    }
    windowedStyle = (DWORD)GetWindowLongA(window, GWL_STYLE);
    ShowCursor(FALSE);
    return true;
}

int32_t GameEngine::CreateDevice()
{
    // The settings count as applied from here; a forced windowed size overrides the mode's.
    startupSettings.settingsApplied = true;
    int32_t requestedWidth = -1;
    int32_t requestedHeight = -1;
    if (startupSettings.forceConfig && startupSettings.windowed) {
        requestedWidth = startupSettings.width;
        requestedHeight = startupSettings.height;
    }

    // The chosen adapter, device and mode.
    EnumAdapter* adapter = graphicsEnumerator != nullptr ? graphicsEnumerator->currentAdapter : nullptr;
    EnumDevice* enumDevice = adapter != nullptr ? adapter->currentDevice : nullptr;
    EnumMode* mode = enumDevice != nullptr ? enumDevice->currentMode : nullptr;
    if (mode == nullptr || direct3D == nullptr) {
        return kGraphicsFailure;
    }

    // Windowed only where the device can render to a window.
    windowedInEffect = startupSettings.windowed && enumDevice->canRenderWindowed;
    enumDevice->windowedInUse = windowedInEffect;
    SetWindowLongA(window, GWL_STYLE, (LONG)(windowedInEffect ? windowedStyle : kFullScreenStyle));

    // Presentation parameters for a window or the full screen.
    std::memset(&presentParameters, 0, sizeof presentParameters);
    presentParameters.BackBufferCount = 1;
    presentParameters.Windowed = windowedInEffect ? TRUE : FALSE;
    presentParameters.MultiSampleType = (D3DMULTISAMPLE_TYPE)enumDevice->multiSampleType;
    presentParameters.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    presentParameters.EnableAutoDepthStencil = autoDepthStencil ? TRUE : FALSE;
    presentParameters.AutoDepthStencilFormat = mode->depthFormat;
    presentParameters.hDeviceWindow = window;
    if (windowedInEffect) {
        presentParameters.BackBufferWidth = (UINT)(requestedWidth > 0 ? requestedWidth : mode->width);
        presentParameters.BackBufferHeight = (UINT)(requestedHeight > 0 ? requestedHeight : mode->height);
        presentParameters.BackBufferFormat = adapter->desktopMode.Format;
        presentParameters.FullScreen_RefreshRateInHz = 0;
        presentParameters.FullScreen_PresentationInterval = 0;
    } else {
        presentParameters.BackBufferWidth = (UINT)mode->width;
        presentParameters.BackBufferHeight = (UINT)mode->height;
        presentParameters.BackBufferFormat = mode->format;
        presentParameters.FullScreen_RefreshRateInHz = (UINT)mode->refreshRate;
        presentParameters.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    }

    // The back buffer's size, and the view scale that follows it.
    backBufferWidth = (int32_t)presentParameters.BackBufferWidth;
    backBufferHeight = (int32_t)presentParameters.BackBufferHeight;
    backBufferFormat = presentParameters.BackBufferFormat;
    if (startupSettings.viewRescale) {
        viewScaleX = (float)backBufferWidth * kViewScaleX;
        viewScaleY = (float)backBufferHeight * kViewScaleY;
    } else {
        ResetViewScale();
    }

    // The window has no menu, so none is counted: the client area is the back buffer.
    RECT rect{0, 0, backBufferWidth, backBufferHeight};
    AdjustWindowRect(&rect, startupSettings.minimal ? minimalStyle : windowedStyle, FALSE);
    if (windowedInEffect) {
        SetWindowPos(window, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_SHOWWINDOW);
    }

    // Only a window's style is worth keeping; the full-screen one would cost the window
    // its title bar on the way back.
    if (windowedInEffect) {
        windowedStyle = (DWORD)GetWindowLongA(window, GWL_STYLE);
    }
    GetWindowRect(window, &windowRect);
    GetClientRect(window, &clientRect);
    ShowCursor(FALSE);

    // A device made once; its display format goes to whoever needs it, even when creation failed.
    HRESULT result = D3D_OK;
    if (device == nullptr) {
        result = direct3D->CreateDevice(adapter->ordinal, enumDevice->deviceType, window, mode->behaviourFlags,
                                        &presentParameters, &device);
    }
    CallJoin(g_managerJoins.displayFormatChosen, *this, mode->format);
    if (FAILED(result) || device == nullptr) {
        device = nullptr;
        return FAILED(result) ? (int32_t)result : kGraphicsFailure;
    }

    // Caps, behaviour and the description the log shows.
    device->GetDeviceCaps(&deviceCaps);
    behaviourFlags = mode->behaviourFlags;
    const char* typeName = enumDevice->deviceType == D3DDEVTYPE_REF  ? "REF"
                           : enumDevice->deviceType == D3DDEVTYPE_SW ? "SW"
                                                                     : "HAL";
    std::snprintf(deviceDescription, sizeof deviceDescription, "%s: ", typeName);
    const size_t used = std::strlen(deviceDescription);
    StrCopyN(deviceDescription + used, adapter->identifier.Description, (int32_t)(sizeof deviceDescription - used));

    // Reset once with the parameters chosen here.
    if (ResetDevice() != 0) {
        // Not fatal: the device keeps the parameters it was created with.
    }

    ApplyDeviceDefaults();

    // Ready: the chosen mode goes to the log.
    deviceReady = true;
    char line[128];
    GraphicsEnumerator::FormatScoreLine(mode, line, sizeof line);
    LogPriorityLine(kLogLevelDetail, "%s", "");
    LogPriorityLine(kLogLevelDetail, "%s", "");
    LogPriorityLine(kLogLevelDetail, "Selected Mode");
    LogPriorityLine(kLogLevelDetail, "%s", line);
    LogPriorityLine(kLogLevelDetail, "%s", deviceDescription);
    LogPriorityLine(kLogLevelDetail, "%s", "");
    return 0;
}

int32_t GameEngine::ResetDevice()
{
    if (device == nullptr) {
        return kGraphicsFailure;
    }
    const HRESULT result = device->Reset(&presentParameters);
    if (FAILED(result)) {
        return (int32_t)result;
    }
    IDirect3DSurface8* backBuffer = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer != nullptr) {
        backBuffer->GetDesc(&backBufferDesc);
        backBuffer->Release();
    }
    return 0;
}

void GameEngine::ReleaseDevice()
{
    if (device != nullptr) {
        device->Release();
        device = nullptr;
    }
}

int32_t GameEngine::ReleaseDirect3D()
{
    ReleaseDevice();
    if (direct3D != nullptr) {
        direct3D->Release();
        direct3D = nullptr;
    }
    if (graphicsEnumerator != nullptr) {
        graphicsEnumerator->direct3D = nullptr;
    }
    deviceReady = false;
    return 0;
}

bool GameEngine::ToggleWindowed()
{
    startupSettings.windowed = !startupSettings.windowed;
    startupSettings.settingsApplied = false;
    return startupSettings.windowed;
}

void GameEngine::ToggleWireframe()
{
    if (!deviceReady || device == nullptr) {
        return;
    }
    fillMode = fillMode == D3DFILL_SOLID ? D3DFILL_WIREFRAME : D3DFILL_SOLID;
    device->SetRenderState(D3DRS_FILLMODE, fillMode);
}

int32_t GameEngine::GrabFrontBuffer(const char* name)
{
    if (device == nullptr || name == nullptr) {
        return kGraphicsFailure;
    }
    char fileName[64 + 4];
    StrCopyN(fileName, name, 64);
    char* dot = std::strrchr(fileName, '.');
    if (dot != nullptr) {
        *dot = '\0';
    }
    std::strncat(fileName, ".BMP", sizeof fileName - std::strlen(fileName) - 1);
    IDirect3DSurface8* surface = nullptr;
    HRESULT result =
        device->CreateImageSurface((UINT)backBufferWidth, (UINT)backBufferHeight, D3DFMT_A8R8G8B8, &surface);
    if (FAILED(result) || surface == nullptr) {
        return FAILED(result) ? (int32_t)result : kGraphicsFailure;
    }
    result = device->GetFrontBuffer(surface);
    surface->Release();
    return (int32_t)result;
}

int32_t GameEngine::ApplyWindowStyle()
{
    if (window != nullptr) {
        SetWindowLongA(window, GWL_STYLE, (LONG)(windowedInEffect ? windowedStyle : kFullScreenStyle));
    }
    return 0;
}

int32_t GameEngine::SetWindowPosition(int32_t x, int32_t y, bool topmost)
{
    if (!windowedInEffect || window == nullptr) {
        return 0;
    }
    return SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

int32_t GameEngine::MoveWindowToCursor(int32_t dx, int32_t dy, bool topmost)
{
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    return SetWindowPosition(cursor.x + dx, cursor.y + dy, topmost);
}

void GameEngine::ApplyDeviceDefaults()
{
    if (device == nullptr) {
        return;
    }
    for (DWORD stage = 0; stage < 8; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
    }
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_FILLMODE, fillMode);
}
