// The graphics start-up that the "Create" statement runs.
#include "engine/game_engine.h"
#include "engine/graphics_enumerator.h"
#include "engine/manager_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/random.h"
#include "platform/win32/windows.h"

// Logs the warning and closes the log block that StartUp opened. Every failure path after
// StartUp's first log line calls this once before it returns.
void GameEngine::EndStartUp(int32_t result)
{
    // A failed start-up is said in the log; the "Create" statement then fails the script.
    LogWarningLine("Graphics StartUp failed (0x%08X)", static_cast<unsigned>(result));
    LogOutdent();
    LogLine("}");
}

int32_t GameEngine::StartUp()
{
    LogLine("Graphics StartUp {");
    LogIndent();

    // A second "Create" after a successful one changes nothing. After a failed one the
    // window may exist without a device: then the start-up is tried again.
    if (window != nullptr && graphicsStarted) {
        // Returns 0, as a fresh success would, leaving the window, device and flags as they are.
        LogOutdent();
        return 0;
    }
    if (instance == nullptr) {
        EndStartUp(kGraphicsFailure);
        return kGraphicsFailure;
    }
    // The Direct3D object is kept across retries and is created only when there is none.
    if (direct3D == nullptr) {
        direct3D = Direct3DCreate8(D3D_SDK_VERSION);
        if (direct3D == nullptr) {
            EndStartUp(kGraphicsFailure);
            return kGraphicsFailure;
        }
    }

    int32_t result = kGraphicsFailure;
    // Without an enumerator, result stays kGraphicsFailure and the start-up fails as it would on a
    // failed enumeration.
    if (graphicsEnumerator != nullptr) {
        graphicsEnumerator->direct3D = direct3D;
        result =
            graphicsEnumerator->Enumerate(startupSettings.forceConfig, startupSettings.width, startupSettings.height);
    }
    if (result != 0) {
        // Each failure from here on releases Direct3D, so a retry creates it again at the check
        // above.
        ReleaseDirect3D();
        EndStartUp(result);
        return result;
    }

    // A window left by an earlier failed attempt is reused rather than created again.
    if (window == nullptr && !CreateGameWindow()) {
        ReleaseDirect3D();
        EndStartUp(kGraphicsFailure);
        return kGraphicsFailure;
    }

    Random::Init();

    result = CreateDevice();
    if (result != 0) {
        ReleaseDirect3D();
        EndStartUp(result);
        return result;
    }

    CallHook(g_managerHooks.makeBlankMaterials, *this);

    // Run needs graphicsStarted before it loops. Frame draws only when the window is active and no
    // device objects are marked released, so these three values let the first frame draw.
    graphicsStarted = true;
    windowActive = true;
    deviceObjectsReleased = false;

    // The root state is named and run once before any frame.
    topState.SetName("TopState");
    topState.Run();

    CallHook(g_managerHooks.setMouseWindowed, *this, startupSettings.windowedAtStart);

    // StartGraphics sets viewRescale, so it skips ResetViewScale. StartGraphicsWithName keeps
    // whatever value was there before.
    if (!startupSettings.viewRescale) {
        ResetViewScale();
    }
    LogOutdent();
    LogLine("}");

    // Sound starts only after graphics has succeeded, inside its own log block.
    LogLine("Sound StartUp {");
    LogIndent();
    CallHook(g_managerHooks.startSound, *this);
    LogOutdent();
    LogLine("}");
    return 0;
}

// Stores the arguments in startupSettings for StartUp to read. Enumerate uses forceConfig, width
// and height when no matching saved config is used.
int32_t GameEngine::StartGraphics(bool windowed, bool forceConfig, int32_t width, int32_t height, bool minimal)
{
    startupSettings.windowed = windowed;
    startupSettings.forceConfig = forceConfig;
    startupSettings.width = width;
    startupSettings.height = height;
    startupSettings.minimal = minimal;
    startupSettings.viewRescale = true;
    return StartUp();
}

int32_t GameEngine::StartGraphicsNamed(const char* name, bool windowed, bool forceConfig, int32_t width, int32_t height,
                                       bool minimal)
{
    SetAppName(name);
    return StartGraphics(windowed, forceConfig, width, height, minimal);
}

// Starts up with the settings already held; only the name changes.
int32_t GameEngine::StartGraphicsWithName(const char* name)
{
    SetAppName(name);
    return StartUp();
}
