#pragma once
// InitState, the name entry: the player types a name; "Invalid Name" and Escape are refused,
// and every key press clicks.
#include "game/core_state.h"
#include "states/base_state.h"

class MaterialClass;

class InitState : public BaseState {
public:
    InitState();
    void Draw() override;
    void EnterOnce() override;
    int32_t Main() override;
    void LeaveOnce() override {}

    const char* NextInitialText() const { return name; }

private:
    char name[kPlayerNameSize] = {};
    float pulse = 0.0f;
    MaterialClass* centre = nullptr;
};
