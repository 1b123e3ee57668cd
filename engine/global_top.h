#pragma once
// The root of the state tree: embedded in the engine, entered at once, never leaving.
#include "states/base_state.h"

class GlobalTop : public BaseState {
public:
    GlobalTop() = default;
    ~GlobalTop() override = default;

    void DrawEnter() override {}
    void Draw() override {}
    void DrawLeave() override {}
    void EnterOnce() override;
    int32_t Enter() override { return 0; }
    int32_t Main() override { return -1; }
    int32_t Leave() override { return 0; }
    void LeaveOnce() override {}
};
