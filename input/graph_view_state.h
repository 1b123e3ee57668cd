#pragma once
// GraphViewState: a debug view of the engine's whole node tree, one row per node, with a
// scroll bar and the mouse wheel to move through it. It runs as a sub-state of the engine's
// root state until something ends it from outside.
#include <cstdint>

#include "states/base_state.h"

class GameEngine;

class GraphViewState : public BaseState {
public:
    GraphViewState();
    ~GraphViewState() override = default;

    void Draw() override;
    void EnterOnce() override;
    int32_t Main() override;
    void LeaveOnce() override {}

    float scroll;      // virtual-screen units scrolled up
    float treeHeight;  // measured every frame
};

// Starts a graph view as a sub-state of kind 1 of the engine's root state; false when it
// could not be started.
bool ShowGraphView(GameEngine& engine);
