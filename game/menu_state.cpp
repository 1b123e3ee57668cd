/*
 * Runs the main menu: OnMessage moves a selection among three items on the menu up and down
 * actions, and on enter it spawns a PlayState or ScoresState child or asks the game to quit. Draw
 * paints a pulsing ring and the item list, but only while no child is running. DrawCentrePulse and
 * DrawMenuItems are free functions that keep no state, so the pulse phase and the selection belong
 * to the caller and are passed in each frame. Messages that are not input events, or that arrive
 * while a child runs, go to BaseState.
 */
#include "game/menu_state.h"

#include <cmath>
#include <new>

#include "foundation/frame_clock.h"
#include "game/core_state.h"
#include "game/game_input.h"
#include "game/manager_lookups.h"
#include "game/play_state.h"
#include "game/scores_state.h"
#include "input/input_event.h"
#include "scene/scene_manager.h"

namespace {

constexpr const char* kMenuItems[3] = {"Play", "Scores", "Quit"};

}  // namespace

// The caller's pulse adds frame time and wraps at 2, so p runs from 0 to 1. The outer ring's alpha
// then falls from 128 to 0 while its last argument grows from 128 to 384: at pulse 1.0, p is 0.5,
// giving alpha 64 and 256. The inner disc is drawn at full alpha.
void DrawCentrePulse(MaterialClass* centre, float* pulse)
{
    SceneManager* scene = GameScene();
    *pulse += CurrentFrameTime();
    // Subtracting 2 rather than zeroing keeps the overshoot, so the phase stays continuous when a
    // frame runs long.
    if (*pulse > 2.0f) {
        *pulse -= 2.0f;
    }
    const float p = *pulse * 0.5f;
    scene->DrawRotatedSprite(400.0f, 300.0f, 50.0f, centre, 0.0f, 1.0f, 255, 255, 255,
                             static_cast<uint8_t>(static_cast<int32_t>(128.0f - 128.0f * p)), 128.0f + 256.0f * p);
    scene->DrawRotatedSprite(400.0f, 300.0f, 20.0f, centre, 0.0f, 1.0f, 255, 255, 255, 255, -1.0f);
}

void DrawMenuItems(const char* const items[3], int32_t selection, float timer)
{
    SceneManager* scene = GameScene();
    // The sine swings c between 160 and 224 around 192; at 12 radians a second one swing takes
    // about 0.52 s.
    const uint8_t c = static_cast<uint8_t>(static_cast<int32_t>(std::sin(12.0f * timer) * 32.0f + 192.0f));
    for (int32_t i = 0; i < 3; ++i) {
        if (i == selection) {
            scene->SetTextColour(c, 173, 146, 255);
        } else {
            scene->SetTextColour(32, 32, 32, 128);
        }
        // The items sit 20 apart from y 270, at 270, 290 and 310.
        scene->DrawTextLiteral(400.0f, 270.0f + 20.0f * i, 18.0f, items[i]);
    }
}

MenuState::MenuState()
{
    SetName("MenuState");
}

void MenuState::EnterOnce()
{
    selection = 0;
    centre = FindGameMaterial("Centre.tga");
    pulse = 0.0f;
}

int32_t MenuState::Main()
{
    if (AnyKeyPressed()) {
        pulse = 0.0f;
    }
    return -1;
}

void MenuState::OnMessage(StateMessage* msg)
{
    const InputEvent* event = InputEventOf(msg);
    // While a child runs, input goes to BaseState, so the hidden menu does not act on keys meant
    // for the child.
    if (event == nullptr || HasRunningChild()) {
        BaseState::OnMessage(msg);
        return;
    }
    switch (event->id) {
    case kActionEnter: {
        PlayRootSound(kSoundMenuAccept);
        BaseState* next = nullptr;
        if (selection == 0) {
            next = new (std::nothrow) PlayState;
        } else if (selection == 1) {
            next = new (std::nothrow) ScoresState;
        } else {
            // Quit leaves next null; a failed nothrow allocation also gives null, and in both
            // cases next is still passed to SpawnOrDelete.
            RequestGameQuit();
        }
        SpawnOrDelete(next, true, false);
        break;
    }
    case kActionCancel:
        PlayRootSound(kSoundMenuBack);
        break;
    case kActionMenuUp:
        if (selection > 0) {
            --selection;
            PlayRootSound(kSoundBoop);
        }
        break;
    case kActionMenuDown:
        // The selection is clamped to 0..2 and does not wrap; the boop plays only when it actually
        // moved.
        if (selection < 2) {
            ++selection;
            PlayRootSound(kSoundBoop);
        }
        break;
    default:
        break;
    }
}

void MenuState::Draw()
{
    SceneManager* scene = GameScene();
    // The menu draws nothing while a child runs.
    if (HasRunningChild() || scene == nullptr) {
        return;
    }
    scene->SetTextFlags(kTextFlagCentre);
    scene->OverlayDepth = 10.0f;
    DrawCentrePulse(centre, &pulse);
    DrawMenuItems(kMenuItems, selection, stateTimer);
}
