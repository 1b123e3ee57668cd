#pragma once
// GameEngine: the root object of the system. It creates and owns every manager as a child
// node, holds the window, the Direct3D objects and the display settings, keeps the data paths
// and the application name, embeds the root of the state tree, runs the frame loop and tears
// everything down in a fixed order. Exactly one exists; it is published in g_gameEngine.
#include <cstddef>
#include <cstdint>

#include "engine/command_line.h"
#include "engine/component_names.h"
#include "engine/global_top.h"
#include "engine/manager_hooks.h"
#include "engine/path_record.h"
#include "engine/queued_command.h"
#include "engine/startup_settings.h"
#include "foundation/memory_hooks.h"
#include "foundation/node_list_class.h"
#include "platform/d3d8/d3d8.h"
#include "platform/types/win32_types.h"
#include "platform/win32/window.h"

class MessageManager;
class ScriptManager;
class GraphicsEnumerator;
class TimerManager;
class BaseState;
class EngineArchiveEnvironment;
class CameraManager;
class MaterialManager;
class SceneManager;
class ParticleManager;
class InputManager;
class SkyBoxManager;
class SoundManager;

typedef void (*EngineShutdownHook)();

// Window styles.
constexpr DWORD kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kMinimalStyle = WS_POPUP | WS_VISIBLE;
constexpr DWORD kFullScreenStyle = WS_POPUP | WS_VISIBLE | WS_BORDER | WS_SYSMENU;

// The virtual screen the 2D overlay is laid out on.
constexpr float kViewScaleX = 0.00125f;       // 1 / 800
constexpr float kViewScaleY = 0.0016666667f;  // 1 / 600

class GameEngine : public NodeListClass {
public:
    GameEngine(HINSTANCE instance, bool logToFile, const char* applicationName);
    ~GameEngine() override;

    // The ordered tear-down (it takes the node's Shutdown slot, which nothing else calls on
    // the engine); runs at most once: at the loop's end, or on the entry's early paths.
    void Shutdown() override;
    void RequestQuit() { quitRequested = true; }

    // Component names.
    const char* GetClassName(uint32_t typeId) const { return componentNames.GetClassName(typeId); }
    void RegisterClassName(uint32_t typeId, const char* name) { componentNames.RegisterClassName(typeId, name); }

    // Queued commands.
    void AddQueuedCommand(int32_t value, const char* text);
    int32_t CountQueuedCommands() const;
    bool StepQueuedCommands();

    // Data paths.
    void AddPath(const char* path, uint32_t id, const char* name);
    void ChangeDirById(uint32_t id);
    void ChangeDirByName(const char* name);
    const char* GetPathById(uint32_t id) const;
    const char* GetPathByName(const char* name) const;
    bool ChangeDirectory(const char* directory);
    // The record a lookup by name finds, or null (no fallback).
    const PathRecord* FindPathByName(const char* name) const;

    // Registry values under Software\Thornquillery\<application name>.
    bool SetRegistryString(const char* valueName, const char* text);
    bool GetRegistryString(const char* valueName, char* out, size_t outSize = MAX_PATH);
    bool SetRegistryFloat(const char* valueName, float value);
    bool GetRegistryFloat(const char* valueName, float* out);
    bool SetRegistryDword(const char* valueName, uint32_t value);
    bool GetRegistryDword(const char* valueName, uint32_t* out);
    bool SetRegistryBinary(const char* valueName, const void* data, uint32_t size);
    // outSize: the room in out on entry, the stored byte count on success. Data that does
    // not fit fails and leaves out unchanged.
    bool GetRegistryBinary(const char* valueName, void* out, uint32_t* outSize);

    void SetAppName(const char* name);
    const char* GetAppName() const { return applicationName; }
    void RegisterFileType(const char* description, const char* extension, int32_t iconIndex, const char* verb,
                          const char* arguments);
    void ParseCommandLine(CommandSwitchHandler handler, const char* commandLine);
    void ParseCommandLine(CommandSwitchTarget& target, const char* commandLine);

    // Script runners: the script's ok flag (false for a missing or empty script).
    bool RunScriptFile(const char* fileName);
    bool RunScriptText(const char* text);
    bool RunScript();

    // Graphics start-up, the loop and the frame.
    int32_t StartUp();
    int32_t Run();
    void Frame();
    int32_t SetTopState(BaseState* state, bool nextFrame);
    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();

    // Window and device.
    int32_t CreateDevice();
    int32_t ResetDevice();
    // Linear filtering on every stage, dithering, counter-clockwise culling and the fill mode.
    void ApplyDeviceDefaults();
    int32_t ReleaseDirect3D();
    void ResetViewScale() { viewScaleX = viewScaleY = 1.0f; }
    bool ToggleWindowed();
    void ToggleWireframe();
    int32_t GrabFrontBuffer(const char* name);
    int32_t StartGraphics(bool windowed, bool forceConfig, int32_t width, int32_t height, bool minimal);
    int32_t StartGraphicsNamed(const char* name, bool windowed, bool forceConfig, int32_t width, int32_t height,
                               bool minimal);
    int32_t StartGraphicsWithName(const char* name);
    int32_t ApplyWindowStyle();
    int32_t SetWindowPosition(int32_t x, int32_t y, bool topmost);
    int32_t MoveWindowToCursor(int32_t dx, int32_t dy, bool topmost);
    // The window procedure's engine half.
    LRESULT HandleWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The memory tracking clean-up hook of the entry, passed to the engine's tracker.
    void Cleanup() { memoryTracker.Cleanup(); }

    // Fields read by other parts of the system.
    bool windowedInEffect;
    bool deviceReady;
    bool graphicsStarted;
    bool quitRequested;
    bool loopFinished;
    bool deviceObjectsReleased;
    bool windowActive;
    bool autoDepthStencil;
    HWND window;
    HINSTANCE instance;
    D3DPRESENT_PARAMETERS presentParameters;
    IDirect3D8* direct3D;
    IDirect3DDevice8* device;
    D3DCAPS8 deviceCaps;
    D3DSURFACE_DESC backBufferDesc;
    D3DFORMAT backBufferFormat;
    uint32_t behaviourFlags;
    float fps;
    uint32_t primitivesDrawn;
    float frameTime;
    char deviceDescription[128];
    char windowTitle[64];
    int32_t backBufferWidth;
    int32_t backBufferHeight;
    DWORD windowedStyle;
    DWORD minimalStyle;
    RECT windowRect;
    RECT clientRect;
    float viewScaleX;
    float viewScaleY;

    // Managers, in creation order. Those from camera on are made through g_managerHooks and
    // stay null when their library is not part of the program.
    MessageManager* messageManager;
    ScriptManager* scriptManager;
    GraphicsEnumerator* graphicsEnumerator;
    TimerManager* timerManager;
    CameraManager* cameraManager;
    MaterialManager* materialManager;
    SceneManager* sceneManager;
    ParticleManager* particleManager;
    InputManager* inputManager;
    SkyBoxManager* skyBoxManager;
    SoundManager* soundManager;

    QueuedCommand* commandCursor;
    QueuedCommand* commandAnchor;
    StartupSettings startupSettings;
    EngineShutdownHook shutdownHook;
    char applicationName[32];
    ComponentNameTable componentNames;
    uint32_t fillMode;
    PathRecord* paths;
    PathRecord* defaultPath;
    PathRecord* appPath;
    GlobalTop topState;

private:
    bool OpenAppKey(bool forWriting, HKEY* appKey);
    bool WriteValue(const char* valueName, DWORD type, const void* data, DWORD size);
    bool ReadValue(const char* valueName, DWORD expectedType, void* out, DWORD* size);
    PathRecord* NewPathRecord(const char* directory, const char* name, uint32_t id);
    const PathRecord* FindPathById(uint32_t id) const;
    bool CreateGameWindow();
    void EndStartUp(int32_t result);
    void HandleQuit();
    void HandleQuitWithoutDrawing();
    void ReleaseDevice();
    void FreePaths();

    // The joined managers as nodes, by ManagerSlot, for the child list and the kill order.
    NodeClass* joinedManagers[kManagerSlotCount];
    bool shutdownDone;
    bool recreateFailureLogged;
    EngineArchiveEnvironment* archiveEnvironment;
    // Installed while the engine exists, unless a tracker was installed before it (a test's).
    MemoryTracker memoryTracker;
};

extern GameEngine* g_gameEngine;

// The window procedure of the "D3D Window" class.
LRESULT CALLBACK EngineWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
