// The run loop, the order of work in a frame, and the release and re-creation of the device
// around deactivation, a lost device and changed display settings.
#include "engine/frame_time.h"
#include "engine/game_engine.h"
#include "engine/graphics_enumerator.h"
#include "engine/manager_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/timer_manager.h"
#include "platform/win32/windows.h"

namespace {

// Without a Scene Manager there is no fog colour to clear to.
constexpr D3DCOLOR kDefaultClearColour = 0x00000000;

}  // namespace

int32_t GameEngine::SetTopState(BaseState* state, bool nextFrame)
{
    if (state == nullptr) {
        return 0;
    }
    return topState.SpawnState(state, nextFrame, false);
}

void GameEngine::ReleaseDeviceObjects()
{
    if (deviceObjectsReleased) {
        return;
    }
    LogLine("Releasing device objects before Reset");
    CallHook(g_managerHooks.releaseDeviceTextures, *this);
    CallHook(g_managerHooks.releaseModelDeviceObjects, *this);
    CallHook(g_managerHooks.releaseInputDevices, *this);
    ReleaseDevice();
    deviceObjectsReleased = true;
}

void GameEngine::RestoreDeviceObjects()
{
    if (!deviceObjectsReleased) {
        return;
    }
    const int32_t result = CreateDevice();
    if (device == nullptr) {
        // Tried again on the next active frame; said once, not every frame.
        if (!recreateFailureLogged) {
            LogWarningLine("Could not re-create the device (0x%08X)", static_cast<unsigned>(result));
            recreateFailureLogged = true;
        }
        return;
    }
    recreateFailureLogged = false;
    CallHook(g_managerHooks.restoreDeviceTextures, *this);
    CallHook(g_managerHooks.restoreModelDeviceObjects, *this);
    CallHook(g_managerHooks.reacquireInputDevices, *this);
    deviceObjectsReleased = false;
    LogLine("Created device objects after Reset");
}

void GameEngine::HandleQuit()
{
    if (!quitRequested) {
        return;
    }
    if (topState.HasRunningChild()) {
        topState.RequestLeave();
    } else {
        loopFinished = true;
    }
}

// A frame that cannot draw (inactive window, no device) still lets a requested quit go on:
// the state tree is asked to leave and run without drawing, so the quit never waits on a
// device that may not come back.
void GameEngine::HandleQuitWithoutDrawing()
{
    if (!quitRequested) {
        return;
    }
    if (topState.HasRunningChild()) {
        topState.RequestLeave();
        topState.Run();
    } else {
        loopFinished = true;
    }
}

void GameEngine::Frame()
{
    // An inactive window draws nothing, but a quit still ends the loop.
    if (!windowActive) {
        HandleQuitWithoutDrawing();
        return;
    }
    // Device objects released after a lost device are restored first; drawing resumes next frame.
    if (deviceObjectsReleased) {
        RestoreDeviceObjects();
        HandleQuitWithoutDrawing();
        return;
    }
    if (device == nullptr) {
        HandleQuitWithoutDrawing();
        return;
    }

    // The clear takes the fog's colour, so that where the world ends the fog goes on.
    const D3DCOLOR clearColour =
        g_managerHooks.clearColour != nullptr ? g_managerHooks.clearColour(*this) : kDefaultClearColour;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColour, 1.0f, 0);
    device->BeginScene();
    // The order below is what the states see: the camera has moved and this frame's input
    // has arrived before they run, and the sky is behind everything they draw.
    CallHook(g_managerHooks.updateCamera, *this);
    CallHook(g_managerHooks.updateInput, *this);
    CallHook(g_managerHooks.drawInput, *this);
    CallHook(g_managerHooks.dispatchInputEvents, *this);
    CallHook(g_managerHooks.skyBoxFog, *this);
    CallHook(g_managerHooks.skyBoxRender, *this);
    topState.Run();
    Update(frameTime, this);
    // The count covers what is drawn from here on, which is what the statistics show.
    primitivesDrawn = 0;
    CallHook(g_managerHooks.updateParticles, *this);
    topState.DrawTree(0);
    // The scene batches what the states queued; it is drawn once they are done.
    CallHook(g_managerHooks.flushScene, *this);
    Render(this);
    // A lost device is released and re-created on the next frame; the window stays
    // active, since no activation message would come to wake it.
    device->EndScene();
    const HRESULT presented = device->Present(nullptr, nullptr, nullptr, nullptr);
    if (presented == D3DERR_DEVICELOST) {
        ReleaseDeviceObjects();
    }
    // Once a frame, so that a crash loses at most one frame of the log.
    if (messageManager != nullptr) {
        messageManager->Flush();
    }
    // Settings not yet applied to the device: release it, so the next frame restores it with them.
    if (!startupSettings.settingsApplied) {
        ReleaseDeviceObjects();
    }
    HandleQuit();
}

int32_t GameEngine::Run()
{
    if (!deviceReady || !graphicsStarted) {
        return kGraphicsNotStarted;
    }
    if (timerManager != nullptr) {
        timerManager->Timer(kTimerStart);
    }
    MSG message{};
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    LogLine("%s Start {", windowTitle);
    LogIndent();
    if (timerManager != nullptr) {
        timerManager->Timer(kTimerReset);
    }
    loopFinished = false;

    int32_t result = 0;
    for (;;) {
        bool taken;
        if (deviceReady) {
            taken = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
        } else {
            taken = GetMessageA(&message, nullptr, 0, 0) != -1;
        }
        if (taken) {
            if (message.message == WM_QUIT) {
                result = static_cast<int32_t>(message.wParam);
                break;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (deviceReady && graphicsStarted) {
            Frame();
            const float measured =
                timerManager != nullptr ? static_cast<float>(timerManager->Timer(kTimerElapsed)) : 0.0f;
            frameTime = SmoothFrameTime(frameTime, measured);
            fps = 1.0f / frameTime;
        }
        if (loopFinished) {
            break;
        }
    }

    LogOutdent();
    LogLine("} End");
    ReleaseDirect3D();
    deviceReady = false;
    Shutdown();
    return result;
}
