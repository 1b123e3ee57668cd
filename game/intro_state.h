#pragma once
// The intro: the game's large logo fades in from the fifth second; any key, or 51 seconds,
// ends it.
#include "states/base_state.h"

class MaterialClass;

class IntroState : public BaseState {
public:
    IntroState();
    void Draw() override;
    void EnterOnce() override;
    int32_t Main() override;
    int32_t Leave() override { return 0; }
    void LeaveOnce() override;

private:
    MaterialClass* logo = nullptr;
};
