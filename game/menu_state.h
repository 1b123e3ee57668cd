#pragma once
// The main menu: "Play", "Scores", "Quit", over the pulsing centre ring.
#include <cstdint>

#include "states/base_state.h"

class MaterialClass;

// The pulsing centre ring and disc the menus and the name entry share.
void DrawCentrePulse(MaterialClass* centre, float* pulse);
// Three menu items at (400, 270 + 20 i), the selected one in the pulsing colour.
void DrawMenuItems(const char* const items[3], int32_t selection, float timer);

class MenuState : public BaseState {
public:
    MenuState();
    void Draw() override;
    void EnterOnce() override;
    int32_t Main() override;
    void LeaveOnce() override {}
    void OnChildReturn() override { FlushMessages(); }
    void OnMessage(StateMessage* msg) override;

    void FlushMessages() { ClearMessages(); }
    int32_t Selection() const { return selection; }

private:
    int32_t selection = 0;
    MaterialClass* centre = nullptr;
    float pulse = 0.0f;
};
