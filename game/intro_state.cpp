/*
 * Runs the intro: entering loads the large logo and starts the music, each frame keeps both root
 * spinners on, and drawing fades the logo in after five seconds.
 */
#include "game/intro_state.h"

#include <algorithm>

#include "game/core_state.h"
#include "game/game_input.h"
#include "game/manager_lookups.h"
#include "scene/scene_manager.h"

IntroState::IntroState()
{
    SetName("IntroState");
}

void IntroState::EnterOnce()
{
    logo = FindGameMaterial("LargeLogo.TGA");
    StartMusic();
}

int32_t IntroState::Main()
{
    if (g_coreState != nullptr) {
        g_coreState->spinnerOneOn = 1;
        g_coreState->spinnerTwoOn = 1;
    }
    return AnyKeyPressed() || stateTimer > 51.0f ? 0 : -1;
}

void IntroState::LeaveOnce()
{
    if (g_coreState != nullptr) {
        g_coreState->spinnerOneOn = 1;
        g_coreState->spinnerTwoOn = 1;
    }
}

void IntroState::Draw()
{
    SceneManager* scene = GameScene();
    if (stateTimer <= 5.0f || scene == nullptr) {
        return;
    }
    // Alpha rises 128 per second after the fifth: at 6 s it is 128, and from 7 s it clamps at 255.
    const int32_t alpha = std::clamp(static_cast<int32_t>((stateTimer - 5.0f) * 128.0f), 0, 255);
    scene->DrawSpriteRect(-112.0f, 44.0f, 10.0f, 1024.0f, 512.0f, logo, 255, 255, 255, static_cast<uint8_t>(alpha), 0);
}
