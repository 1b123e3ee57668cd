/*
 * Runs the node-tree view. Each Main call has the engine draw the tree rows 20 units in from the
 * left, shifted up by scroll, and measures the tree's height from where the rows ended. When the
 * tree fits in 600 units, scroll is held at 0 and Draw shows nothing. Otherwise, holding the first
 * mouse button in the 20-unit bar at the left sets the scroll from the cursor's height, and the
 * wheel moves it.
 */
#include "input/graph_view_state.h"

#include <new>

#include "engine/game_engine.h"
#include "input/input_drawing.h"
#include "input/input_manager.h"
#include "input/mouse.h"

namespace {

constexpr float kBarWidth = 20.0f;
constexpr float kScreenHeight = 600.0f;
constexpr float kVisibleHeight = 580.0f;  // the last rows stay above the bottom edge
constexpr float kWheelStep = 20.0f;

MouseClass* Mouse()
{
    return g_inputManager != nullptr ? g_inputManager->mouse : nullptr;
}

bool CursorInBar()
{
    MouseClass* mouse = Mouse();
    return mouse != nullptr && mouse->IsInRect(0.0f, 0.0f, kBarWidth, kScreenHeight);
}

}  // namespace

GraphViewState::GraphViewState() : scroll(0.0f), treeHeight(0.0f)
{
    SetName("GraphViewState");
}

void GraphViewState::EnterOnce()
{
    scroll = 0.0f;
    treeHeight = 0.0f;
}

int32_t GraphViewState::Main()
{
    const float bottom = g_gameEngine != nullptr ? g_gameEngine->DrawTreeRow(20.0f, -scroll) : -scroll;
    // DrawTreeRow gives the bottom of the rows drawn from -scroll, so adding scroll back gives the
    // height whatever the scroll.
    treeHeight = bottom + scroll;
    if (treeHeight <= kScreenHeight) {
        scroll = 0.0f;
        return -1;
    }
    const float range = treeHeight - kVisibleHeight;
    MouseClass* mouse = Mouse();
    if (mouse != nullptr) {
        if (CursorInBar() && mouse->down[0]) {
            // The cursor's height maps proportionally onto the range: with a tree 1180 high (range
            // 600), a cursor at y 300 gives a scroll of 300.
            scroll = mouse->virtualPosition.y / kScreenHeight * range;
        }
        // Each wheel unit moves 20 units; a positive z scrolls back toward the top.
        scroll -= kWheelStep * mouse->rawMotion.z;
    }
    scroll = scroll < 0.0f ? 0.0f : (scroll > range ? range : scroll);
    return -1;
}

void GraphViewState::Draw()
{
    InputDrawing* drawing = GetInputDrawing();
    if (treeHeight <= kScreenHeight || drawing == nullptr) {
        return;
    }
    // t runs from 0 to 1 over the range; the 18-unit thumb is drawn 8 above that point on the bar.
    const float t = scroll / (treeHeight - kVisibleHeight);
    drawing->SetOverlayDepth(2.0f);
    drawing->DrawRect(0.0f, 0.0f, kBarWidth, kScreenHeight, 0, 0, 32, 255, false);
    drawing->SetOverlayDepth(1.0f);
    drawing->DrawRect(1.0f, t * kScreenHeight - 8.0f, 18.0f, 18.0f, 0, 0, CursorInBar() ? 128 : 63, 255, false);
}

bool ShowGraphView(GameEngine& engine)
{
    // nothrow new gives null instead of throwing when allocation fails.
    GraphViewState* view = new (std::nothrow) GraphViewState();
    if (view == nullptr) {
        return false;
    }
    if (!engine.topState.SpawnSubState(1, view, false, false)) {
        // Once the spawn fails, topState does not hold the view, so it is deleted through
        // DeleteState here.
        engine.topState.DeleteState(view);
        return false;
    }
    return true;
}
