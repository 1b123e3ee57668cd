#pragma once
// The high-score table, revealed ten rows a second; a highlighted row marks a new score.
#include <cstdint>

#include "states/base_state.h"

class ScoresState : public BaseState {
public:
    ScoresState();
    void Draw() override;
    void EnterOnce() override { reveal = 0.0f; }
    int32_t Main() override { return -1; }
    void LeaveOnce() override {}
    void OnMessage(StateMessage* msg) override;

    int32_t highlight = -1;

private:
    float reveal = 0.0f;
};
