// The window and the Direct3D device: creation from the enumerator's selection, reset,
// release, and the small display operations.
#include <cstdio>
#include <cstring>

#include "engine/display_formats.h"
#include "engine/game_engine.h"
#include "engine/graphics_enumerator.h"
#include "engine/manager_hooks.h"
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
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowClassName;
    // The return value is not checked; if registration fails, CreateWindowExA below finds no class
    // and the method reports false.
    RegisterClassA(&windowClass);

    // Minimal start-up settings pick the popup style; otherwise the window takes the windowedStyle
    // field as it stands.
    const DWORD style = startupSettings.minimal ? minimalStyle : windowedStyle;
    // The window starts topmost at the screen origin and only 10 by 10 pixels; CreateDevice later
    // sizes it to the back buffer through FitWindowToBackBuffer.
    window = CreateWindowExA(WS_EX_TOPMOST, kWindowClassName, windowTitle, style, 0, 0, 10, 10, nullptr, nullptr,
                             instance, nullptr);
    if (window == nullptr) {
        return false;
    }
    // Reading the style back records what the system actually applied, so CreateDevice and
    // ApplyWindowStyle restore that style when returning from full screen.
    windowedStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    // ShowCursor keeps a display count, and each call lowers it by one; FitWindowToBackBuffer
    // lowers it again after every fit.
    ShowCursor(FALSE);
    return true;
}

namespace {

// A window takes a forced windowed size (else the mode's) and the desktop's format; the full
// screen takes the mode's size, format and refresh rate.
void FillPresentParameters(GameEngine& engine, const EnumAdapter& adapter, const EnumDevice& enumDevice,
                           const EnumMode& mode)
{
    const StartupSettings& settings = engine.startupSettings;
    // A forced size needs both forceConfig and windowed, and applies only to a dimension above
    // zero. For example, a forced width of 640 with a height of 0 gives 640 by the mode's height.
    const bool forcedSize = settings.forceConfig && settings.windowed;
    D3DPRESENT_PARAMETERS& parameters = engine.presentParameters;
    // Zeroing leaves every field not set below at zero, such as the presentation flags.
    std::memset(&parameters, 0, sizeof parameters);
    parameters.BackBufferCount = 1;
    parameters.Windowed = engine.windowedInEffect ? TRUE : FALSE;
    parameters.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(enumDevice.multiSampleType);
    parameters.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
    parameters.EnableAutoDepthStencil = engine.autoDepthStencil ? TRUE : FALSE;
    // The depth format is taken from the mode whether or not the automatic depth-stencil is
    // enabled.
    parameters.AutoDepthStencilFormat = mode.depthFormat;
    parameters.hDeviceWindow = engine.window;
    if (engine.windowedInEffect) {
        const int32_t width = forcedSize && settings.width > 0 ? settings.width : mode.width;
        const int32_t height = forcedSize && settings.height > 0 ? settings.height : mode.height;
        parameters.BackBufferWidth = static_cast<UINT>(width);
        parameters.BackBufferHeight = static_cast<UINT>(height);
        // A windowed back buffer uses the desktop's format rather than the mode's format, since it
        // is presented into the desktop.
        parameters.BackBufferFormat = adapter.desktopMode.Format;
        // Refresh rate and presentation interval stay zero for a window; only full screen sets
        // them.
        parameters.FullScreen_RefreshRateInHz = 0;
        parameters.FullScreen_PresentationInterval = 0;
    } else {
        parameters.BackBufferWidth = static_cast<UINT>(mode.width);
        parameters.BackBufferHeight = static_cast<UINT>(mode.height);
        parameters.BackBufferFormat = mode.format;
        parameters.FullScreen_RefreshRateInHz = static_cast<UINT>(mode.refreshRate);
        // Interval one waits for one vertical retrace per present.
        parameters.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    }
}

// The back buffer's size, and the view scale that follows it.
void TakeBackBufferSize(GameEngine& engine)
{
    engine.backBufferWidth = static_cast<int32_t>(engine.presentParameters.BackBufferWidth);
    engine.backBufferHeight = static_cast<int32_t>(engine.presentParameters.BackBufferHeight);
    engine.backBufferFormat = engine.presentParameters.BackBufferFormat;
    // For example, with viewRescale on and a 1024 by 768 back buffer, the scale is 1024 × 0.00125
    // = 1.28 by 768 × 0.0016666667 = 1.28; at 800 by 600 both scales are 1.
    if (engine.startupSettings.viewRescale) {
        engine.viewScaleX = static_cast<float>(engine.backBufferWidth) * kViewScaleX;
        engine.viewScaleY = static_cast<float>(engine.backBufferHeight) * kViewScaleY;
    } else {
        engine.ResetViewScale();
    }
}

void FitWindowToBackBuffer(GameEngine& engine)
{
    // The window has no menu, so none is counted: the client area is the back buffer.
    RECT rect{0, 0, engine.backBufferWidth, engine.backBufferHeight};
    // AdjustWindowRect grows the rect by the frame, so left and top go negative; placing the
    // window there puts the client area, the size of the back buffer, at the screen origin.
    AdjustWindowRect(&rect, engine.startupSettings.minimal ? engine.minimalStyle : engine.windowedStyle, FALSE);
    if (engine.windowedInEffect) {
        // Only a window is moved and sized here; in full screen the window keeps its place.
        SetWindowPos(engine.window, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_SHOWWINDOW);
        // Only a window's style is worth keeping; the full-screen one would cost the window
        // its title bar on the way back.
        engine.windowedStyle = static_cast<DWORD>(GetWindowLongA(engine.window, GWL_STYLE));
    }
    // Both rects are read back after any move, so they hold what the system applied.
    GetWindowRect(engine.window, &engine.windowRect);
    GetClientRect(engine.window, &engine.clientRect);
    ShowCursor(FALSE);
}

// "HAL: <adapter>", the description the log shows.
void DescribeDevice(GameEngine& engine, const EnumAdapter& adapter, const EnumDevice& enumDevice)
{
    // Any device type other than reference or software is named HAL.
    const char* typeName = enumDevice.deviceType == D3DDEVTYPE_REF  ? "REF"
                           : enumDevice.deviceType == D3DDEVTYPE_SW ? "SW"
                                                                    : "HAL";
    char* description = engine.deviceDescription;
    std::snprintf(description, sizeof engine.deviceDescription, "%s: ", typeName);
    // The copy of the adapter name is given only the room left after the prefix in the 128-byte
    // description.
    const size_t used = std::strlen(description);
    StrCopyN(description + used, adapter.identifier.Description,
             static_cast<int32_t>(sizeof engine.deviceDescription - used));
}

void LogSelectedMode(const EnumMode& mode, const char* deviceDescription)
{
    char line[128];
    GraphicsEnumerator::FormatScoreLine(&mode, line, sizeof line);
    // The blank lines set the selected-mode block apart from the lines around it in the log.
    LogPriorityLine(kLogLevelDetail, "%s", "");
    LogPriorityLine(kLogLevelDetail, "%s", "");
    LogPriorityLine(kLogLevelDetail, "Selected Mode");
    LogPriorityLine(kLogLevelDetail, "%s", line);
    LogPriorityLine(kLogLevelDetail, "%s", deviceDescription);
    LogPriorityLine(kLogLevelDetail, "%s", "");
}

}  // namespace

int32_t GameEngine::CreateDevice()
{
    // The settings count as applied from here.
    startupSettings.settingsApplied = true;

    // Each level of the enumerator's selection is followed only when the level above exists; a
    // missing adapter, device or mode, or no Direct3D object, returns kGraphicsFailure.
    EnumAdapter* adapter = graphicsEnumerator != nullptr ? graphicsEnumerator->currentAdapter : nullptr;
    EnumDevice* enumDevice = adapter != nullptr ? adapter->currentDevice : nullptr;
    EnumMode* mode = enumDevice != nullptr ? enumDevice->currentMode : nullptr;
    if (mode == nullptr || direct3D == nullptr) {
        return kGraphicsFailure;
    }

    // Windowed only where the device can render to a window.
    windowedInEffect = startupSettings.windowed && enumDevice->canRenderWindowed;
    // For example, a windowed request on a device without canRenderWindowed runs full screen, and
    // that choice is written back into the device entry.
    enumDevice->windowedInUse = windowedInEffect;
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(windowedInEffect ? windowedStyle : kFullScreenStyle));
    // The order matters: the present parameters must be filled before TakeBackBufferSize reads
    // them, and the sizes taken there are what FitWindowToBackBuffer fits the window to.
    FillPresentParameters(*this, *adapter, *enumDevice, *mode);
    TakeBackBufferSize(*this);
    FitWindowToBackBuffer(*this);

    // A device made once; its display format goes to whoever needs it, even when creation failed.
    HRESULT result = D3D_OK;
    // On a later call with an existing device, creation is skipped; the new parameters reach that
    // device only through the ResetDevice call below.
    if (device == nullptr) {
        result = direct3D->CreateDevice(adapter->ordinal, enumDevice->deviceType, window, mode->behaviourFlags,
                                        &presentParameters, &device);
    }
    CallHook(g_managerHooks.displayFormatChosen, *this, mode->format);
    if (FAILED(result) || device == nullptr) {
        device = nullptr;
        // A failing HRESULT is returned as it is; a success that still left no device becomes
        // kGraphicsFailure.
        return FAILED(result) ? static_cast<int32_t>(result) : kGraphicsFailure;
    }

    device->GetDeviceCaps(&deviceCaps);
    behaviourFlags = mode->behaviourFlags;
    DescribeDevice(*this, *adapter, *enumDevice);

    // Reset once with the parameters chosen here. A failure is not fatal: the device keeps the
    // parameters it was created with.
    ResetDevice();
    ApplyDeviceDefaults();
    // deviceReady is set only on this successful path; ReleaseDirect3D clears it.
    deviceReady = true;
    LogSelectedMode(*mode, deviceDescription);
    return 0;
}

int32_t GameEngine::ResetDevice()
{
    if (device == nullptr) {
        return kGraphicsFailure;
    }
    const HRESULT result = device->Reset(&presentParameters);
    if (FAILED(result)) {
        // On failure backBufferDesc keeps its earlier contents.
        return static_cast<int32_t>(result);
    }
    IDirect3DSurface8* backBuffer = nullptr;
    // The back buffer's description is refreshed after every successful reset, and the reference
    // GetBackBuffer adds is released at once.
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
        // Clearing the pointer lets CreateDevice create a fresh device and makes a repeated
        // release do nothing.
        device = nullptr;
    }
}

int32_t GameEngine::ReleaseDirect3D()
{
    // The device is released before the Direct3D object that created it.
    ReleaseDevice();
    if (direct3D != nullptr) {
        direct3D->Release();
        direct3D = nullptr;
    }
    if (graphicsEnumerator != nullptr) {
        // The enumerator's copy of the pointer is cleared too, so no stale Direct3D pointer is
        // left there.
        graphicsEnumerator->direct3D = nullptr;
    }
    deviceReady = false;
    return 0;
}

bool GameEngine::ToggleWindowed()
{
    // Only the setting flips, and settingsApplied is cleared; the window and the device stay as
    // they are until CreateDevice runs again.
    startupSettings.windowed = !startupSettings.windowed;
    startupSettings.settingsApplied = false;
    return startupSettings.windowed;
}

void GameEngine::ToggleWireframe()
{
    // Without a ready device, the stored fill mode is left unchanged.
    if (!deviceReady || device == nullptr) {
        return;
    }
    // Any value other than solid becomes solid, so repeated calls alternate between solid and
    // wireframe.
    fillMode = fillMode == D3DFILL_SOLID ? D3DFILL_WIREFRAME : D3DFILL_SOLID;
    device->SetRenderState(D3DRS_FILLMODE, fillMode);
}

int32_t GameEngine::GrabFrontBuffer(const char* name)
{
    if (device == nullptr || name == nullptr) {
        return kGraphicsFailure;
    }
    // The buffer holds the name copied with a limit of 64, plus four bytes for the extension.
    char fileName[64 + 4];
    StrCopyN(fileName, name, 64);
    // Everything from the last dot on is dropped before the extension is added, so "shot.png"
    // becomes "shot.BMP".
    char* dot = std::strrchr(fileName, '.');
    if (dot != nullptr) {
        *dot = '\0';
    }
    std::strncat(fileName, ".BMP", sizeof fileName - std::strlen(fileName) - 1);
    IDirect3DSurface8* surface = nullptr;
    // The surface has the back buffer's size in A8R8G8B8, and GetFrontBuffer fills it with a copy
    // of the front buffer.
    HRESULT result = device->CreateImageSurface(static_cast<UINT>(backBufferWidth), static_cast<UINT>(backBufferHeight),
                                                D3DFMT_A8R8G8B8, &surface);
    if (FAILED(result) || surface == nullptr) {
        return FAILED(result) ? static_cast<int32_t>(result) : kGraphicsFailure;
    }
    result = device->GetFrontBuffer(surface);
    surface->Release();
    // The GetFrontBuffer HRESULT is the result; the surface has been released by then.
    return static_cast<int32_t>(result);
}

int32_t GameEngine::ApplyWindowStyle()
{
    if (window != nullptr) {
        // This makes the same style choice as CreateDevice: windowedStyle while windowedInEffect,
        // else the full-screen style.
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(windowedInEffect ? windowedStyle : kFullScreenStyle));
    }
    return 0;
}

int32_t GameEngine::SetWindowPosition(int32_t x, int32_t y, bool topmost)
{
    if (!windowedInEffect || window == nullptr) {
        // In full screen, or with no window, the call does nothing and returns 0.
        return 0;
    }
    // SWP_NOSIZE keeps the current size, so the zero width and height are ignored; the result is
    // SetWindowPos's nonzero-on-success value.
    return SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

int32_t GameEngine::MoveWindowToCursor(int32_t dx, int32_t dy, bool topmost)
{
    POINT cursor{0, 0};
    // If GetCursorPos fails, the point stays at the origin and the window goes to dx, dy.
    GetCursorPos(&cursor);
    return SetWindowPosition(cursor.x + dx, cursor.y + dy, topmost);
}

void GameEngine::ApplyDeviceDefaults()
{
    if (device == nullptr) {
        return;
    }
    // Stages 0 to 7 each get linear minification and magnification filters, a point mip filter and
    // texture coordinate set 0.
    for (DWORD stage = 0; stage < 8; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
    }
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // The stored fill mode is reapplied here, so a wireframe choice survives device creation and
    // the reset that follows it.
    device->SetRenderState(D3DRS_FILLMODE, fillMode);
}
