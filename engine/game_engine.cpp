#include "engine/game_engine.h"
#include "engine/manager_hooks.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/engine_archive_environment.h"
#include "engine/graphics_enumerator.h"
#include "engine/startup_blocks.h"
#include "foundation/frame_clock.h"
#include "foundation/message_manager.h"
#include "foundation/random.h"
#include "foundation/strings.h"
#include "foundation/timer_manager.h"
#include "platform/win32/files.h"
#include "script/script_manager.h"

GameEngine* g_gameEngine = nullptr;

namespace {

const char kBrandText[] = "Quorvex Engine";

void QuitThroughEngine(void* context)
{
    static_cast<GameEngine*>(context)->RequestQuit();
}

}  // namespace

QueuedCommand::QueuedCommand() : value(-1), text{}
{
    typeId = kTypeIdQueuedCommand;
}

GameEngine::GameEngine(HINSTANCE instanceHandle, bool logToFile, const char* name)
    : windowedInEffect(false), deviceReady(false), graphicsStarted(false), quitRequested(false), loopFinished(false),
      deviceObjectsReleased(false), windowActive(false), autoDepthStencil(true), window(nullptr),
      instance(instanceHandle), presentParameters{}, direct3D(nullptr), device(nullptr), deviceCaps{}, backBufferDesc{},
      backBufferFormat(D3DFMT_UNKNOWN), behaviourFlags(0), fps(60.0f), primitivesDrawn(0),
      frameTime(0.001f), deviceDescription{}, windowTitle{}, backBufferWidth(640), backBufferHeight(480),
      windowedStyle(kWindowedStyle), minimalStyle(kMinimalStyle), windowRect{}, clientRect{}, viewScaleX(1.0f),
      viewScaleY(1.0f), messageManager(nullptr), scriptManager(nullptr), graphicsEnumerator(nullptr),
      timerManager(nullptr), cameraManager(nullptr), materialManager(nullptr), sceneManager(nullptr),
      particleManager(nullptr), inputManager(nullptr), skyBoxManager(nullptr), soundManager(nullptr),
      commandCursor(nullptr), commandAnchor(nullptr), shutdownHook(nullptr), applicationName{}, fillMode(D3DFILL_SOLID),
      paths(nullptr), defaultPath(nullptr), appPath(nullptr), joinedManagers{}, shutdownDone(false),
      recreateFailureLogged(false), archiveEnvironment(nullptr)
{
    if (GetMemoryTracker() == nullptr) {
        SetMemoryTracker(&memoryTracker);
    }
    // Settings, the random generator, the identity, the global and the title.
    startupSettings.Reset();
    Random::Init();
    typeId = kTypeIdGameEngine;
    SetName("Game Engine");
    g_gameEngine = this;
    if (name != nullptr && name[0] != '\0') {
        std::snprintf(windowTitle, sizeof windowTitle, "%s - %s", name, kBrandText);
    } else {
        StrCopyN(windowTitle, kBrandText, static_cast<int32_t>(sizeof windowTitle));
    }
    SetFrameTimeSource(&frameTime);

    // These allocations throw: the engine cannot run without them and nothing is yet worth
    // saving, so a failed one ends the program here.
    // The log comes first so that everything after it can report.
    messageManager = new MessageManager();
    AddChild(messageManager);
    messageManager->Open(1, logToFile);
    SetQuitHook(QuitThroughEngine, this);

    // Component names.
    componentNames.FillBuiltIn();

    // The managers that exist in this build, in creation order.
    scriptManager = new ScriptManager();
    graphicsEnumerator = new GraphicsEnumerator();
    timerManager = new TimerManager();
    for (int32_t slot = 0; slot < kManagerSlotCount; ++slot) {
        const ManagerHooks& join = g_managerHooks.managers[slot];
        joinedManagers[slot] = join.create != nullptr ? join.create(*this) : nullptr;
    }
    AddChild(scriptManager);
    AddChild(graphicsEnumerator);
    AddChild(timerManager);
    for (NodeClass* manager : joinedManagers) {
        if (manager != nullptr) {
            AddChild(manager);
        }
    }
    CallManagerHooks(&ManagerHooks::publish, *this, joinedManagers);

    // Script blocks.
    paths = nullptr;
    RegisterEngineScriptBlocks(this);
    CallManagerHooks(&ManagerHooks::registerBlocks, *this, joinedManagers);

    // The start-up directory.
    AddPath(nullptr, kPathWorking, "Working");
    defaultPath = paths;

    // Log sections.
    messageManager->AddSection("3ds Loader");
    messageManager->AddSection("Texture Loader");
    messageManager->AddSection("Debug Info");

    // The application key and the base directory.
    if (name != nullptr && std::strlen(name) < sizeof applicationName) {
        SetAppName(name);
        char stored[MAX_PATH];
        if (!GetRegistryString("Path", stored, sizeof stored) && defaultPath != nullptr) {
            SetRegistryString("Path", defaultPath->directory);
        }
    }

    // The base directory record.
    AddPath("", kPathApp, "AppPath");
    appPath = paths;

    archiveEnvironment = new EngineArchiveEnvironment(this);
    SetArchiveEnvironment(archiveEnvironment);

    fillMode = D3DFILL_SOLID;
}

GameEngine::~GameEngine()
{
    // States go before the managers they may still call in their tear-down.
    topState.DeleteChildren();
    if (!shutdownDone) {
        // The managers are deleted by the node list below; nothing may reach them after.
        SetArchiveEnvironment(nullptr);
        SetQuitHook(nullptr, nullptr);
        SetFrameTimeSource(nullptr);
        ReleaseDevice();
        if (direct3D != nullptr) {
            direct3D->Release();
            direct3D = nullptr;
        }
        FreePaths();
        if (g_gameEngine == this) {
            g_gameEngine = nullptr;
        }
    }
    delete archiveEnvironment;
    archiveEnvironment = nullptr;
    if (GetMemoryTracker() == &memoryTracker) {
        SetMemoryTracker(nullptr);
    }
}

void GameEngine::Shutdown()
{
    if (shutdownDone) {
        return;
    }
    shutdownDone = true;

    // The game tears down its own part first.
    if (shutdownHook != nullptr) {
        shutdownHook();
    }
    // The device and the Direct3D object go before anything that made resources on them.
    ReleaseDevice();
    if (direct3D != nullptr) {
        direct3D->Release();
        direct3D = nullptr;
    }
    deviceReady = false;

    // The state tree leaves before the managers: a state's tear-down may still use them.
    topState.DeleteChildren();

    // Kill in creation order; the purge deletes them newest first.
    SetArchiveEnvironment(nullptr);
    Kill(scriptManager);
    Kill(graphicsEnumerator);
    Kill(timerManager);
    for (NodeClass* manager : joinedManagers) {
        if (manager != nullptr) {
            Kill(manager);
        }
    }
    PurgeDead();

    // No reference to a deleted manager stays behind.
    CallManagerHooks(&ManagerHooks::forget, *this, joinedManagers);
    for (NodeClass*& manager : joinedManagers) {
        manager = nullptr;
    }
    scriptManager = nullptr;
    graphicsEnumerator = nullptr;
    timerManager = nullptr;
    g_timerManager = nullptr;
    g_scriptManager = nullptr;
    SetFrameTimeSource(nullptr);

    // Paths, the last log lines and the globals that point at this engine.
    FreePaths();
    if (messageManager != nullptr) {
        messageManager->Flush();
    }
    g_gameEngine = nullptr;
    SetQuitHook(nullptr, nullptr);

    // The log is the last thing to go.
    Kill(messageManager);
    PurgeDead();
    messageManager = nullptr;
    g_messageManager = nullptr;
}

void GameEngine::AddQueuedCommand(int32_t value, const char* text)
{
    if (text == nullptr) {
        return;
    }
    QueuedCommand* command = new (std::nothrow) QueuedCommand();
    if (command == nullptr) {
        LogWarningLine("Queued command dropped, out of memory : %s", text);
        return;
    }
    command->value = value;
    StrCopyN(command->text, text, QueuedCommand::kTextSize);
    if (commandAnchor == nullptr || !IsLiveChild(commandAnchor)) {
        commandAnchor = command;
        AddChild(command);
    } else {
        InsertAfter(commandAnchor, command);
    }
}

int32_t GameEngine::CountQueuedCommands() const
{
    int32_t count = 0;
    for (NodeClass* node = FindChildByType(kTypeIdQueuedCommand); node != nullptr;
         node = FindChildByType(kTypeIdQueuedCommand, node)) {
        ++count;
    }
    return count;
}

bool GameEngine::StepQueuedCommands()
{
    if (commandCursor == nullptr) {
        commandCursor = static_cast<QueuedCommand*>(FindChildByType(kTypeIdQueuedCommand));
        if (commandCursor == nullptr) {
            return false;
        }
    }
    commandCursor = static_cast<QueuedCommand*>(FindChildByType(kTypeIdQueuedCommand, commandCursor));
    if (commandCursor != nullptr) {
        return true;
    }
    for (NodeClass* node = FindChildByType(kTypeIdQueuedCommand); node != nullptr;
         node = FindChildByType(kTypeIdQueuedCommand, node)) {
        Kill(node);
    }
    PurgeDead();
    commandAnchor = nullptr;
    return false;
}
