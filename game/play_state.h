#pragma once
// PlayState: one game. It owns the field, turns the player's actions into field commands,
// runs the pause menu and the help panel, switches the music, and at the end records the
// score and shows the table.
#include <cstdint>

#include "game/game_field.h"
#include "states/base_state.h"

class MaterialClass;

class PlayState : public BaseState {
public:
    PlayState();
    ~PlayState() override;
    void Draw() override;
    void EnterOnce() override;
    int32_t Enter() override;
    int32_t Main() override;
    void LeaveOnce() override;
    void OnChildReturn() override { FlushMessages(); }
    void OnMessage(StateMessage* msg) override;

    void FlushMessages() { ClearMessages(); }
    void DrawPauseMenu();

    GameField* Field() const { return field; }
    int32_t PauseSelection() const { return pauseSelection; }
    bool HelpShown() const { return helpShown != 0; }
    int32_t NewScorePosition() const { return newScorePosition; }

private:
    void DrawHelp();
    // The end of a game: the music fades, then a score that entered the table is recorded and
    // shown. 0 once that is done.
    int32_t FinishGame();

    GameField* field = nullptr;
    uint8_t gameOverHandled = 0;
    uint8_t helpShown = 0;
    float helpSlide = 0.0f;
    int32_t newScorePosition = -1;
    int32_t pauseSelection = 2;
    float pausePulse = 0.0f;
    MaterialClass* centre = nullptr;
    MaterialClass* controls = nullptr;
    MaterialClass* icons[kPickupTypeCount] = {};
};
