/*
 * Exercises GameEngine through the shared EngineFixture: construction defaults and the order of
 * its children, shutdown, handing over the memory tracker, the queued command list, the
 * script-driven Graphics StartUp block, directory changes, and start-up and the frame loop once a
 * device exists. EngineStarted builds a started engine from a StartUp statement list followed by
 * Create, and later tests drive it by calling Frame directly and reading the flags it sets. The
 * tracing types near the end log, through the file-wide g_trace vector, the order in which a frame
 * calls state and node hooks.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/graphics_enumerator.h"
#include "foundation/memory_hooks.h"
#include "platform/win32/windows.h"
#include "tests/support/engine_fixture.h"

namespace engine_test {
namespace {

using EngineCore = EngineFixture;

TEST_F(EngineCore, ConstructionBuildsManagersInOrderAndShutdownClearsEverything)
{
    GameEngine* engine = MakeEngine();
    EXPECT_EQ(g_gameEngine, engine);
    EXPECT_STREQ(engine->GetName(), "Game Engine");
    EXPECT_EQ(engine->typeId, 12300604u);
    EXPECT_STREQ(engine->windowTitle, "Velnor - Quorvex Engine");
    EXPECT_EQ(engine->backBufferWidth, 640);
    EXPECT_EQ(engine->backBufferHeight, 480);
    EXPECT_FLOAT_EQ(engine->frameTime, 0.001f);
    EXPECT_FLOAT_EQ(engine->fps, 60.0f);
    EXPECT_STREQ(engine->GetClassName(7300604), "Input Manager");

    // Newest first: the timer, the enumerator, the script manager, the log.
    std::vector<TypeId> children;
    // Walk the sibling list from firstChild by next pointers, collecting each child's type id.
    for (NodeClass* node = engine->firstChild; node != nullptr; node = node->next) {
        children.push_back(node->typeId);
    }
    // The message manager comes last, so it is the oldest child.
    EXPECT_EQ(children, (std::vector<TypeId>{kTypeIdTimerManager, kTypeIdGraphicsEnumerator, kTypeIdScriptManager,
                                             kTypeIdMessageManager}));

    // Shutdown clears both globals as well as each manager field, the child list and the paths.
    engine->Shutdown();
    EXPECT_EQ(g_gameEngine, nullptr);
    EXPECT_EQ(g_messageManager, nullptr);
    EXPECT_EQ(engine->scriptManager, nullptr);
    EXPECT_EQ(engine->graphicsEnumerator, nullptr);
    EXPECT_EQ(engine->timerManager, nullptr);
    EXPECT_EQ(engine->firstChild, nullptr);
    EXPECT_EQ(engine->paths, nullptr);
    engine->Shutdown();  // at most once
}

TEST_F(EngineCore, MemoryTrackerIsTheEnginesWhileItExistsUnlessOneCameBefore)
{
    ASSERT_EQ(GetMemoryTracker(), nullptr);
    MakeEngine();
    // With no tracker set beforehand, making the engine installs one of its own, and destroying
    // the engine removes it.
    MemoryTracker* installed = GetMemoryTracker();
    EXPECT_NE(installed, nullptr);
    DestroyEngine();
    EXPECT_EQ(GetMemoryTracker(), nullptr);

    // A tracker installed first stays in place through the engine's life and after it.
    CountingMemoryTracker counting;
    SetMemoryTracker(&counting);
    MakeEngine();
    EXPECT_EQ(GetMemoryTracker(), &counting);
    DestroyEngine();
    EXPECT_EQ(GetMemoryTracker(), &counting);
    // Reset the global so a later test can again start with no tracker, as the first assertion
    // here needs.
    SetMemoryTracker(nullptr);
}

TEST_F(EngineCore, QueuedCommandsStepAndEmpty)
{
    GameEngine* engine = MakeEngine();
    // An empty queue steps nothing and reports false.
    EXPECT_FALSE(engine->StepQueuedCommands());
    engine->AddQueuedCommand(1, "first");
    engine->AddQueuedCommand(2, "second");
    engine->AddQueuedCommand(3, "third");
    engine->AddQueuedCommand(4, nullptr);  // ignored
    // The null-text command was not queued, so only three count.
    EXPECT_EQ(engine->CountQueuedCommands(), 3);
    // Three steps drain three commands, but only the first two report true: the step that takes
    // the last command returns false, as does any step on an empty queue.
    EXPECT_TRUE(engine->StepQueuedCommands());
    EXPECT_TRUE(engine->StepQueuedCommands());
    EXPECT_FALSE(engine->StepQueuedCommands());
    EXPECT_EQ(engine->CountQueuedCommands(), 0);
    EXPECT_FALSE(engine->StepQueuedCommands());

    // A long text is cut to 255 characters.
    const std::string longText(400, 'x');
    engine->AddQueuedCommand(5, longText.c_str());
    // Queued commands are child nodes of the engine, so the newest one is found by its type id.
    auto* command = static_cast<QueuedCommand*>(engine->FindChildByType(kTypeIdQueuedCommand));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(std::string(command->text), std::string(255, 'x'));
    EXPECT_EQ(command->value, 5);
}

TEST_F(EngineCore, StartUpBlockSetsTheDisplaySettings)
{
    GameEngine* engine = MakeEngine();
    // Statements are separated by ';' and a block is a name followed by '{'; each statement in the
    // StartUp block sets one display setting.
    EXPECT_TRUE(engine->RunScriptText("Graphics {;  StartUp {;  Windowed 1;  Minimal 0;  OnTop 0; "
                                      " Resoloution 1024 768;  ViewRescale 0;  ForceConfig 1;  }; }; "));
    const StartupSettings& s = engine->startupSettings;
    EXPECT_TRUE(s.windowed);
    // Windowed also sets windowedAtStart.
    EXPECT_TRUE(s.windowedAtStart);
    EXPECT_FALSE(s.minimal);
    EXPECT_FALSE(s.onTop);
    EXPECT_EQ(s.width, 1024);
    EXPECT_EQ(s.height, 768);
    EXPECT_FALSE(s.viewRescale);
    EXPECT_TRUE(s.forceConfig);

    // A launch mode other than the game mode is set so that Clear can be seen resetting it.
    engine->startupSettings.launchMode = kLaunchCompile;
    // Clear restores the defaults: not windowed, width -1, minimal on, and the game launch mode.
    EXPECT_TRUE(engine->RunScriptText("Graphics {;  StartUp {;  Clear;  }; }; "));
    EXPECT_FALSE(s.windowed);
    EXPECT_EQ(s.width, -1);
    EXPECT_TRUE(s.minimal);
    EXPECT_EQ(s.launchMode, (uint32_t)kLaunchGame);

    // A wrong argument kind gives false and fails the script.
    EXPECT_FALSE(engine->RunScriptText("Graphics {;  StartUp {;  Windowed \"yes\";  }; }; "));
    // The failing statement leaves windowed at the value Clear gave it.
    EXPECT_FALSE(s.windowed);
}

TEST_F(EngineCore, ChangeDirStatementFallsBackToTheStartUpDirectory)
{
    fs::create_directories(root_ / "Data" / "System");
    GameEngine* engine = MakeEngine();
    // Data\System exists because it was created above, so AddPath records it under the name
    // Scripts.
    engine->AddPath("Data\\System", kPathScripts, "Scripts");
    EXPECT_TRUE(engine->RunScriptText("Graphics {;  ChangeDir Scripts; }; "));
    EXPECT_EQ(Cwd(), (root_ / "Data" / "System").string());
    // An unknown name falls back to the start-up directory, and the statement still succeeds.
    EXPECT_TRUE(engine->RunScriptText("Graphics {;  ChangeDir Nowhere; }; "));
    EXPECT_EQ(Cwd(), root_.string());
}

TEST_F(EngineCore, RunBeforeCreateRefusesWithoutLogging)
{
    GameEngine* engine = MakeEngine();
    const std::string before = Log();
    // Before Create, Run returns this code at once; the whole log is compared to show that nothing
    // was written.
    EXPECT_EQ(engine->Run(), (int32_t)0x8200000E);
    EXPECT_EQ(Log(), before);
    EXPECT_NE(engine->messageManager, nullptr);  // not shut down
}

TEST_F(EngineCore, FailedStartUpIsLoggedAndFailsTheScript)
{
    // A null module handle makes start-up fail, so Create logs the code and fails the script.
    GameEngine* engine = MakeEngine("Velnor", nullptr);
    EXPECT_FALSE(engine->RunScriptText("Graphics {;  Create; }; "));
    EXPECT_FALSE(engine->graphicsStarted);
    EXPECT_NE(Log().find("Graphics StartUp failed (0x82000000)"), std::string::npos) << Log();
    // Trying again still reports the failure, not a success without a device.
    EXPECT_EQ(engine->StartUp(), (int32_t)0x82000000);
    // With no started device, Run still gives the same code it gives before Create.
    EXPECT_EQ(engine->Run(), (int32_t)0x8200000E);
}

// Fixture for tests that need a created device: Start wraps the given StartUp statements in a
// Graphics block, adds Create, runs the script and checks that graphics started.
class EngineStarted : public EngineFixture {
protected:
    GameEngine* Start(const char* statements)
    {
        GameEngine* engine = MakeEngine("Velnor", GetModuleHandleA(nullptr));
        // Callers pass statements without a final ';', since one is added here before the closing
        // brace.
        const std::string script = std::string("Graphics {;  StartUp {; ") + statements + ";  };  Create; }; ";
        EXPECT_TRUE(engine->RunScriptText(script.c_str()));
        EXPECT_TRUE(engine->graphicsStarted);
        return engine;
    }
};

TEST_F(EngineStarted, WindowMatchesTheBackBufferAndTheTopStateIsNamed)
{
    GameEngine* engine = Start(" Windowed 1;  Minimal 0;  ForceConfig 1;  Resoloution 1024 768");
    EXPECT_STREQ(engine->topState.GetName(), "GlobalTop");
    EXPECT_TRUE(engine->windowedInEffect);
    EXPECT_TRUE(engine->deviceReady);
    EXPECT_EQ(engine->backBufferWidth, 1024);
    EXPECT_EQ(engine->backBufferHeight, 768);
    // With ViewRescale left on, both scale factors are 1.28 for a 1024 by 768 back buffer; the
    // next test shows that turning it off keeps them at 1.
    EXPECT_FLOAT_EQ(engine->viewScaleX, 1.28f);
    EXPECT_FLOAT_EQ(engine->viewScaleY, 1.28f);
    // The windowed style is compared as a whole value; the full-screen test below checks the same
    // value.
    EXPECT_EQ(engine->windowedStyle, 0x10C80000u);
    // No menu bar is counted: the client area is exactly the back buffer.
    EXPECT_EQ(engine->clientRect.right - engine->clientRect.left, 1024);
    EXPECT_EQ(engine->clientRect.bottom - engine->clientRect.top, 768);
    EXPECT_EQ(engine->startupSettings.settingsApplied, true);
    EXPECT_EQ(std::string(engine->deviceDescription), "HAL: Quorvex Software Rasterizer");

    // A second "Create" changes nothing.
    EXPECT_TRUE(engine->RunScriptText("Graphics {;  Create; }; "));
    // The size from the first Create is unchanged.
    EXPECT_EQ(engine->backBufferWidth, 1024);
}

TEST_F(EngineStarted, ViewRescaleOffKeepsTheScaleAtOne)
{
    GameEngine* engine = Start(" Windowed 1;  ViewRescale 0");
    EXPECT_FLOAT_EQ(engine->viewScaleX, 1.0f);
    EXPECT_FLOAT_EQ(engine->viewScaleY, 1.0f);
    // Release the device objects, then run one frame; the frame re-creates the device and the
    // scale stays at one.
    engine->ReleaseDeviceObjects();
    engine->Frame();
    EXPECT_NE(engine->device, nullptr);
    EXPECT_FLOAT_EQ(engine->viewScaleX, 1.0f);
}

TEST_F(EngineStarted, ReturningToAWindowAfterFullScreenKeepsTheTitleBar)
{
    GameEngine* engine = Start(" Windowed 0;  Minimal 0");
    EXPECT_FALSE(engine->windowedInEffect);
    EXPECT_EQ(engine->windowedStyle, 0x10C80000u);  // not the full-screen style

    // The toggle takes effect through the next frames, not at the moment of the call.
    EXPECT_TRUE(engine->ToggleWindowed());
    engine->Frame();  // draws, then releases: the settings changed
    EXPECT_TRUE(engine->deviceObjectsReleased);
    engine->Frame();  // re-creates in a window
    EXPECT_FALSE(engine->deviceObjectsReleased);
    EXPECT_TRUE(engine->windowedInEffect);
    // The style is read back from the window itself, not only from the stored field.
    EXPECT_EQ((DWORD)GetWindowLongA(engine->window, GWL_STYLE), 0x10C80000u);
}

TEST_F(EngineStarted, DeviceLossIsReleasedOnceAndRecreatedWhileTheWindowStaysActive)
{
    GameEngine* engine = Start(" Windowed 1");
    engine->ReleaseDeviceObjects();
    // The second release finds nothing left to release and logs nothing, so the message appears
    // once.
    engine->ReleaseDeviceObjects();
    EXPECT_EQ(engine->device, nullptr);
    EXPECT_EQ(CountLogLines("Releasing device objects before Reset"), 1);
    // Releasing the device does not mark the window inactive, so the next Frame goes on to
    // re-create it.
    EXPECT_TRUE(engine->windowActive);
    engine->Frame();
    EXPECT_NE(engine->device, nullptr);
    EXPECT_FALSE(engine->deviceObjectsReleased);
    EXPECT_EQ(CountLogLines("Created device objects after Reset"), 1);
}

// A state whose Main always returns -1; it stays a running child until a quit asks it to leave.
class LeavingState : public BaseState {
public:
    LeavingState() { SetName("LeavingState"); }
    int32_t Main() override { return -1; }
};

TEST_F(EngineStarted, QuitCompletesWhenTheDeviceCannotBeRecreated)
{
    GameEngine* engine = Start(" Windowed 1");
    // SetTopState gives a positive value on success; the first Frame makes the state a running
    // child.
    ASSERT_GT(engine->SetTopState(new LeavingState(), false), 0);
    engine->Frame();
    EXPECT_TRUE(engine->topState.HasRunningChild());

    // No mode to create a device from: every re-creation fails.
    engine->ReleaseDeviceObjects();
    engine->graphicsEnumerator->RemoveAdapters();
    engine->RequestQuit();
    // The loop stops at 20 frames, so a quit that never completes fails the test instead of
    // hanging.
    for (int frame = 0; frame < 20 && !engine->loopFinished; ++frame) {
        engine->Frame();
    }
    EXPECT_EQ(engine->device, nullptr);
    EXPECT_FALSE(engine->topState.HasRunningChild());
    EXPECT_TRUE(engine->loopFinished);
    // The failure to re-create is logged only once across all the frames run.
    EXPECT_EQ(CountLogLines("WARNING : Could not re-create the device (0x82000000)"), 1) << Log();
}

TEST_F(EngineStarted, QuitWithoutAChildEndsTheLoopAtTheEndOfTheFrame)
{
    GameEngine* engine = Start(" Windowed 1");
    engine->RequestQuit();
    // With no running child, a single Frame is enough for the quit to finish the loop.
    engine->Frame();
    EXPECT_TRUE(engine->loopFinished);
}

TEST_F(EngineStarted, WindowProcedureRules)
{
    GameEngine* engine = Start(" Windowed 0");
    HWND window = engine->window;
    // The procedure handles WM_SETCURSOR itself and returns 1.
    EXPECT_EQ(EngineWindowProc(window, WM_SETCURSOR, 0, 0), 1);
    EXPECT_EQ(EngineWindowProc(window, WM_SYSCOMMAND, SC_KEYMENU, 0), 1);  // swallowed in full screen
    // A screen-saver request is swallowed as well.
    EXPECT_EQ(EngineWindowProc(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);

    // Deactivating the window marks it inactive and releases the device objects at once.
    EngineWindowProc(window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(engine->windowActive);
    EXPECT_TRUE(engine->deviceObjectsReleased);
    engine->Frame();  // idle: nothing happens
    EXPECT_EQ(engine->device, nullptr);
    // An activation state of 1 makes the window active again.
    EngineWindowProc(window, WM_ACTIVATE, 1, 0);
    EXPECT_TRUE(engine->windowActive);
    // Once the window is active, the next frame re-creates the device.
    engine->Frame();
    EXPECT_NE(engine->device, nullptr);
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// Shared by the tracing types below, whose hooks write through it without checking; only the test
// that uses them sets it, and that test clears it at the end.
std::vector<std::string>* g_trace = nullptr;

class TracingState : public BaseState {
public:
    TracingState() { SetName("TracingState"); }
    int32_t Main() override
    {
        g_trace->push_back("state main");
        return -1;
    }
    void Draw() override { g_trace->push_back("state draw"); }
    void LeaveOnce() override { g_trace->push_back("state leave"); }
};

// Records whether the context passed to a child's update is the global engine.
class TracingNode : public NodeClass {
public:
    void Update(float, NodeClass* context) override
    {
        // Any other context writes "update?", so a wrong context breaks the trace comparison.
        g_trace->push_back(context == g_gameEngine ? "engine update" : "update?");
    }
    void Render(NodeClass*) override { g_trace->push_back("engine render"); }
};

TEST_F(EngineStarted, FrameRunsTheTreeThenUpdatesThenDrawsThenRenders)
{
    std::vector<std::string> trace;
    g_trace = &trace;
    GameEngine* engine = Start(" Windowed 1");
    engine->AddChild(new TracingNode());
    ASSERT_GT(engine->SetTopState(new TracingState(), false), 0);
    engine->Frame();  // the child enters
    // Clear after the frame in which the child enters, so that only the calls of one ordinary
    // frame are compared.
    trace.clear();
    engine->Frame();
    // Update and Render reach the child node, each placed after the state's matching call.
    EXPECT_EQ(trace, (std::vector<std::string>{"state main", "engine update", "state draw", "engine render"}));

    // A quit with a running child asks it to leave; the loop ends once it is gone.
    engine->RequestQuit();
    int frames = 0;
    while (!engine->loopFinished && frames < 20) {
        engine->Frame();
        ++frames;
    }
    EXPECT_TRUE(engine->loopFinished);
    // More than one frame is needed, because the child has to leave first.
    EXPECT_GT(frames, 1);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "state leave"), trace.end());
    // Reset so no hook writes into this local vector once it is gone.
    g_trace = nullptr;
}

}  // namespace
}  // namespace engine_test
