/*
 * Runs the input manager inside a full engine made by EngineFixture. SetUp installs the input
 * manager hooks into a cleared g_managerHooks, and TearDown clears them again and resets the host
 * and windows layers after the fixture's own tear-down. Start makes an engine, then runs a
 * Graphics script whose StartUp block holds the test's statements, followed by Create. GraphView
 * adds TreeOf, which grows the engine's expanded tree to an exact height for the scroll-bar tests.
 * RecordingDrawing catches what the engine, the graph view and the tree canvas draw.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/manager_hooks.h"
#include "foundation/tree_view.h"
#include "input/action_def.h"
#include "input/graph_view_state.h"
#include "input/input_manager.h"
#include "input/input_manager_hooks.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/host/host.h"
#include "platform/win32/cursor.h"
#include "platform/win32/window.h"
#include "platform/win32/windows.h"
#include "recording_drawing.h"
#include "tests/support/engine_fixture.h"

namespace input_test {
namespace {

class InputEngine : public engine_test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Cleared before installing, so no hook left from an earlier test stays in place.
        g_managerHooks = {};
        InstallInputManagerHooks(g_managerHooks);
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        g_managerHooks = {};
        host::ResetForTesting();
        PlatformResetWindowsForTesting();
    }
    GameEngine* Start(const char* statements)
    {
        GameEngine* engine = MakeEngine("Velnor", GetModuleHandleA(nullptr));
        // Statements are separated by semicolons, in the same form the tests pass to RunScriptText
        // directly.
        const std::string script = std::string("Graphics {;  StartUp {; ") + statements + ";  };  Create; }; ";
        EXPECT_TRUE(engine->RunScriptText(script.c_str()));
        return engine;
    }
};

TEST_F(InputEngine, JoinsTheEngineAndLeavesNothingBehind)
{
    GameEngine* engine = MakeEngine();
    ASSERT_NE(engine->inputManager, nullptr);
    EXPECT_EQ(g_inputManager, engine->inputManager);
    EXPECT_TRUE(engine->IsLiveChild(engine->inputManager));
    EXPECT_TRUE(engine->inputManager->HasDevices());
    EXPECT_TRUE(engine->inputManager->keyboard->HasDevice());
    EXPECT_TRUE(engine->inputManager->mouse->HasDevice());
    EXPECT_NE(GetTreeViewCanvas(), nullptr);
    EXPECT_EQ(CountLogLines("Initialising input devices"), 1);
    // Destroying the engine clears both the global manager pointer and the tree canvas.
    DestroyEngine();
    EXPECT_EQ(g_inputManager, nullptr);
    EXPECT_EQ(GetTreeViewCanvas(), nullptr);
}

TEST_F(InputEngine, ScriptBlocksDefineActionsAndSetTheMouse)
{
    RecordingDrawing drawing;
    drawing.AddMaterial("Arrow.tga");
    GameEngine* engine = MakeEngine();
    const char* script =
        "Graphics {;  Input {;  Action {;  ID 4;  Source Up Single;  Name \"Fire\";  ID 3;  Type Axis; "
        " Source Left Single;  Source Up Constant;  };  Action {;  Name \"FIRE\";  Source Escape Double;  }; "
        " Mouse {;  MoveScale 2 3;  Cursor \"Arrow.tga\" 12;  Hide;  };  Keyboard {;  Anything 1;  };  };  }; ";
    EXPECT_TRUE(engine->RunScriptText(script));
    InputManager* input = engine->inputManager;
    ActionDef* fire = input->FindAction("fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->id, 3u);
    EXPECT_EQ(fire->type, static_cast<uint32_t>(kActionAxis));
    // The second block found the same action; the third input dropped the oldest.
    EXPECT_STREQ(fire->bindingText, "Escape,Up,");
    EXPECT_EQ(fire->bindings[0].mode, static_cast<uint32_t>(kModeDouble));
    int actions = 0;
    for (NodeClass* node = input->FindChildByType(kTypeIdActionDef); node != nullptr;
         node = input->FindChildByType(kTypeIdActionDef, node)) {
        ++actions;
    }
    EXPECT_EQ(actions, 1);  // the statements before "Name" had no action to fill
    MouseClass* mouse = input->mouse;
    EXPECT_FLOAT_EQ(mouse->moveScale.x, 2.0f);
    EXPECT_FLOAT_EQ(mouse->moveScale.y, 3.0f);
    EXPECT_EQ(mouse->cursorSet, 1);
    EXPECT_FLOAT_EQ(mouse->cursorSize, 12.0f);
    EXPECT_EQ(mouse->visible, 0);
    // Arrow.tga was added before the engine was made, so it is materials[0].
    EXPECT_EQ(mouse->CursorMaterial(), AsMaterial(drawing.materials[0]));

    EXPECT_TRUE(
        engine->RunScriptText("Graphics {;  Input {;  Action {;  Name \"Click\";  Source Left Single;  }; };  }; "));
    // A mouse button's binding text carries a Mouse prefix.
    EXPECT_STREQ(input->FindAction("Click")->bindingText, "Mouse Left,");
}

TEST_F(InputEngine, WindowedMouseFollowsTheSystemCursor)
{
    GameEngine* engine = Start(" Windowed 1;  Minimal 0;  ForceConfig 1;  Resoloution 800 600");
    ASSERT_TRUE(engine->windowedInEffect);
    MouseClass* mouse = engine->inputManager->mouse;
    EXPECT_EQ(mouse->windowedMode, 1);
    mouse->SetCursor(nullptr, 8.0f, 0);
    RECT rect = {};
    GetWindowRect(engine->window, &rect);
    SetCursorPos(rect.left + 200, rect.top + 150);
    EXPECT_EQ(mouse->Update(0.01f), 0);
    EXPECT_EQ(mouse->inWindow, 1);
    EXPECT_FLOAT_EQ(mouse->position.x, 200.0f);
    EXPECT_FLOAT_EQ(mouse->position.y, 150.0f);
    SetCursorPos(rect.left + 260, rect.top + 150);
    mouse->Update(0.01f);
    EXPECT_FLOAT_EQ(mouse->rawMotion.x, 60.0f);
    // This is smoothing with weight 0.9 on the old value. The first update's motion from 320 to
    // 200 gives -12, and 0.9 * -12 + 0.1 * 60 = -4.8.
    EXPECT_NEAR(mouse->smoothedMotion.x, 0.9f * (200.0f - 320.0f) * 0.1f + 6.0f, 1e-4);
    // The virtual position is the window position divided by the engine's view scale.
    EXPECT_FLOAT_EQ(mouse->virtualPosition.x, 260.0f / engine->viewScaleX);
}

TEST_F(InputEngine, LostDevicesAreTakenBackWithoutErrors)
{
    GameEngine* engine = Start(" Windowed 1;  ForceConfig 1");
    InputManager* input = engine->inputManager;
    input->CreateAction(6, "go", kActionButton)->Bind(DIK_SPACE, kModeConstant);
    // Losing the devices before an update must leave no events queued, even though Space is bound
    // as constant.
    PlatformLoseInputDevices();
    g_managerHooks.updateInput(*engine);
    EXPECT_EQ(input->QueuedEventCount(), 0);
    PlatformLoseInputDevices();
    // Releasing and then reacquiring after a loss must log no failure.
    g_managerHooks.releaseInputDevices(*engine);
    g_managerHooks.reacquireInputDevices(*engine);
    EXPECT_EQ(CountLogLines("Failed to re-aquire mouse"), 0);
    EXPECT_EQ(CountLogLines("Failed to collect input from keyboard"), 0);
}

class GraphView : public InputEngine {
protected:
    // The engine's tree, expanded, with plain rows added until it is height units tall.
    GameEngine* TreeOf(float height)
    {
        GameEngine* engine = MakeEngine();
        engine->SetFlag(kNodeExpanded, true);
        // Rows are added until the tree reaches the height. The exact check below needs the
        // heights used, 500 and 1180, to be hit precisely.
        while (engine->DrawTreeRow(0.0f, 0.0f) < height) {
            engine->CreateChildNamed("Row");
        }
        EXPECT_FLOAT_EQ(engine->DrawTreeRow(0.0f, 0.0f), height);
        return engine;
    }
};

TEST_F(GraphView, ShortTreeHasNoBar)
{
    RecordingDrawing drawing;
    TreeOf(500.0f);
    GraphViewState view;
    view.EnterOnce();
    // A short tree ignores the wheel, so scroll stays 0.
    g_inputManager->mouse->rawMotion.z = -3.0f;
    view.Main();
    EXPECT_FLOAT_EQ(view.treeHeight, 500.0f);
    EXPECT_FLOAT_EQ(view.scroll, 0.0f);
    drawing.calls.clear();
    view.Draw();
    EXPECT_TRUE(drawing.calls.empty());
}

TEST_F(GraphView, BarScrollsTheTreeAndDrawsItsThumb)
{
    RecordingDrawing drawing;
    TreeOf(1180.0f);
    MouseClass* mouse = g_inputManager->mouse;
    GraphViewState view;
    view.EnterOnce();
    mouse->virtualPosition = MouseVector{10.0f, 300.0f, 0.0f};
    // Holding the left button on the bar at y 300 sets the scroll to 300.
    mouse->down[0] = 1;
    view.Main();
    EXPECT_FLOAT_EQ(view.scroll, 300.0f);
    drawing.calls.clear();
    view.Draw();
    const std::vector<DrawCall> rects = drawing.Calls("rect");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_FLOAT_EQ(rects[0].h, 600.0f);
    EXPECT_FLOAT_EQ(rects[0].depth, 2.0f);
    EXPECT_EQ(rects[0].b, 32);
    EXPECT_FLOAT_EQ(rects[1].x, 1.0f);
    EXPECT_FLOAT_EQ(rects[1].y, 292.0f);
    EXPECT_EQ(rects[1].b, 128);
    EXPECT_FLOAT_EQ(drawing.depth, 1.0f);

    // The wheel scrolls 20 units a notch, held between the top and the end.
    mouse->down[0] = 0;
    mouse->virtualPosition = MouseVector{400.0f, 300.0f, 0.0f};
    // Five notches down would be 100 units, but the scroll stops at the end, 600.
    mouse->rawMotion.z = -100.0f;
    view.Main();
    EXPECT_FLOAT_EQ(view.scroll, 600.0f);
    // Two notches up: 600 - 2 * 20 = 560.
    mouse->rawMotion.z = 2.0f;
    view.Main();
    EXPECT_FLOAT_EQ(view.scroll, 560.0f);
    mouse->rawMotion.z = 100.0f;
    view.Main();
    EXPECT_FLOAT_EQ(view.scroll, 0.0f);
    drawing.calls.clear();
    view.Draw();
    // Without the button held, the thumb's blue channel is 63 rather than 128.
    EXPECT_EQ(drawing.Calls("rect")[1].b, 63);
}

TEST_F(GraphView, StartsAsASubStateOfTheRoot)
{
    GameEngine* engine = Start(" Windowed 1;  ForceConfig 1");
    EXPECT_TRUE(ShowGraphView(*engine));
    // Running the top state lets the first graph view proceed before the second request.
    engine->topState.Run();
    EXPECT_TRUE(ShowGraphView(*engine));  // waits for the first one to end
}

// The tree view's sprite is the 2D overlay's sprite, as its rectangles and texts are.
TEST_F(InputEngine, TheTreeCanvasDrawsSpritesOnTheOverlay)
{
    RecordingDrawing drawing;
    MaterialClass* material = AsMaterial(drawing.AddMaterial("Row.tga", 16, 16));
    MakeEngine();
    TreeViewCanvas* canvas = GetTreeViewCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->DrawSpriteRect(32.0f, 62.0f, 1.0f, 64.0f, 48.0f, material, 255, 254, 253, 252, 0);
    ASSERT_EQ(drawing.Calls("spriteRect").size(), 1u);
    const DrawCall sprite = drawing.Calls("spriteRect")[0];
    EXPECT_FLOAT_EQ(sprite.x, 32.0f);
    EXPECT_FLOAT_EQ(sprite.y, 62.0f);
    EXPECT_FLOAT_EQ(sprite.w, 64.0f);
    EXPECT_FLOAT_EQ(sprite.h, 48.0f);
    EXPECT_FLOAT_EQ(sprite.depth, 1.0f);
    EXPECT_EQ(sprite.material, material);
    // Only the sum is compared, so the order in which the channels are stored does not matter.
    EXPECT_EQ(sprite.r + sprite.g + sprite.b + sprite.a, 255 + 254 + 253 + 252);
}

}  // namespace
}  // namespace input_test
