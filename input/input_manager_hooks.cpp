/*
 * Connects the Input Manager to the engine through its hook table. Creation, publishing,
 * script-block registration and forgetting go through the standard manager hooks, and the
 * per-frame update, draw, dispatch and device calls are thin wrappers. Each wrapper does nothing
 * while the engine has no input manager.
 */
#include "input/input_manager_hooks.h"

#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "engine/standard_manager_hooks.h"
#include "foundation/frame_clock.h"
#include "foundation/tree_view.h"
#include "input/input_blocks.h"
#include "input/input_manager.h"
#include "input/input_tree_canvas.h"
#include "input/mouse.h"

namespace {

InputTreeCanvas g_treeCanvas;

// The input devices are made for the engine's window.
InputManager* NewInputManager(GameEngine& engine)
{
    // The nothrow form gives null on a failed allocation instead of throwing.
    return new (std::nothrow) InputManager(engine.instance, engine.window);
}

constexpr char kInputManagerTag[] = "InputManager";
using InputHooks =
    StandardManagerHooks<InputManager, &GameEngine::inputManager, &g_inputManager, kInputManagerTag, NewInputManager>;

// Besides its global, the input manager is what draws the tree view.
void PublishInput(GameEngine& engine)
{
    InputHooks::Publish(engine);
    // The tree canvas is set only when none is installed, so a canvas installed elsewhere is kept.
    if (GetTreeViewCanvas() == nullptr) {
        SetTreeViewCanvas(&g_treeCanvas);
    }
}

void RegisterInputBlocks(GameEngine& engine)
{
    RegisterInputScriptBlocks(engine.scriptManager, engine.inputManager);
}

void ForgetInput(GameEngine& engine)
{
    InputHooks::Forget(engine);
    // Cleared only if the installed canvas is still this one.
    if (GetTreeViewCanvas() == &g_treeCanvas) {
        SetTreeViewCanvas(nullptr);
    }
}

void SetMouseWindowed(GameEngine& engine, bool windowed)
{
    if (engine.inputManager != nullptr && engine.inputManager->mouse != nullptr) {
        engine.inputManager->mouse->windowedMode = windowed ? 1 : 0;
    }
}

void UpdateInput(GameEngine& engine)
{
    if (engine.inputManager != nullptr) {
        // The frame time becomes the update's dt. The result, including a device failure, is
        // discarded here.
        engine.inputManager->Update(CurrentFrameTime());
    }
}

void DrawInput(GameEngine& engine)
{
    if (engine.inputManager != nullptr) {
        engine.inputManager->Draw();
    }
}

void DispatchInput(GameEngine& engine)
{
    if (engine.inputManager != nullptr) {
        // Events go to every state under the engine's top state.
        engine.inputManager->DispatchEvents(&engine.topState);
    }
}

void ReleaseInputDevices(GameEngine& engine)
{
    if (engine.inputManager != nullptr) {
        engine.inputManager->ReleaseDevices();
    }
}

void ReacquireInputDevices(GameEngine& engine)
{
    if (engine.inputManager != nullptr) {
        engine.inputManager->ReacquireDevices();
    }
}

}  // namespace

void InstallInputManagerHooks(ManagerHookTable& hooks)
{
    hooks.managers[kInputSlot] = ManagerHooks{InputHooks::Create, PublishInput, RegisterInputBlocks, ForgetInput};
    hooks.setMouseWindowed = SetMouseWindowed;
    hooks.updateInput = UpdateInput;
    hooks.drawInput = DrawInput;
    hooks.dispatchInputEvents = DispatchInput;
    hooks.releaseInputDevices = ReleaseInputDevices;
    hooks.reacquireInputDevices = ReacquireInputDevices;
}
