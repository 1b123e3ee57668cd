// The root state's background drawing and the spawning of the screens.
#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/message_manager.h"
#include "game/background_layer.h"
#include "game/core_state.h"
#include "game/intro_state.h"
#include "game/manager_lookups.h"
#include "game/menu_state.h"
#include "game/name_entry_state.h"
#include "game/startup_state.h"
#include "scene/scene_manager.h"

// Each layer skips drawing itself outside its window. The scene is not checked here, which is why
// Draw and DrawLeave check it before calling.
void CoreState::DrawLayersAndSpinners()
{
    SceneManager* scene = GameScene();
    for (BackgroundLayer* layer : layers) {
        if (layer != nullptr) {
            layer->Draw();
        }
    }
    const float t = stateTimer;
    if (spinnerOneOn != 0) {
        // Spinner one turns backwards at one radian per second, nearly transparent, in black.
        scene->DrawRotatedSprite(400.0f, 300.0f, 1000.0f, spinner, std::sin(-t), std::cos(-t), 0, 0, 0, 32, -1.0f);
    }
    if (spinnerTwoOn != 0) {
        // Spinner two turns forwards at 0.3 radians per second, at size 600 and slightly fainter.
        scene->DrawRotatedSprite(400.0f, 300.0f, 1100.0f, spinner, std::sin(0.3f * t), std::cos(0.3f * t), 0, 0, 0, 24,
                                 600.0f);
    }
}

void CoreState::DrawSmallLogo()
{
    if (smallLogoOn != 0 && stateTimer > 2.0f) {
        // Alpha rises one step per drawn frame after the two-second fade-in, up to 128. Otherwise
        // it falls one step per frame, so fading out from 128 takes 128 frames.
        smallLogoAlpha = std::min(smallLogoAlpha + 1, 128);
    } else {
        smallLogoAlpha = std::max(smallLogoAlpha - 1, 0);
    }
    if (smallLogoAlpha > 0) {
        GameScene()->DrawSprite(0.0f, 0.0f, 5.0f, smallLogo, 255, 255, 255, static_cast<uint8_t>(smallLogoAlpha), 0,
                                -1.0f);
    }
}

void CoreState::DrawEffects()
{
    SceneManager* scene = GameScene();
    if (scene == nullptr) {
        return;
    }
    for (const EffectSprite& effect : effects) {
        if (effect.active == 0) {
            continue;
        }
        // Example: life 5 gives alpha 127, and a life of 10 or more is fully opaque. Life also
        // sets the sprite's size.
        const uint8_t alpha =
            static_cast<uint8_t>(static_cast<int32_t>(std::clamp(effect.life * 0.1f, 0.0f, 1.0f) * 255.0f));
        scene->OverlayDepth = effect.depth;
        scene->DrawRotatedSprite(effect.position[0], effect.position[1], effect.depth, effect.material, 1.0f, 0.0f, 255,
                                 255, 255, alpha, effect.life);
    }
}

void CoreState::Draw()
{
    SceneManager* scene = GameScene();
    if (backgroundOn == 0 || scene == nullptr) {
        return;
    }
    DrawLayersAndSpinners();
    DrawEffects();
    DrawSmallLogo();
    const float t = stateTimer;
    // A white cover fades out over the first two seconds. Example: t = 1 gives alpha 127, and at t
    // = 2 nothing is drawn.
    if (t < 2.0f) {
        scene->OverlayDepth = 1.0f;
        scene->DrawRect(0.0f, 0.0f, 800.0f, 600.0f, 255, 255, 255,
                        static_cast<uint8_t>(static_cast<int32_t>((1.0f - 0.5f * t) * 255.0f)), false);
    }
}

void CoreState::DrawLeave()
{
    SceneManager* scene = GameScene();
    if (scene == nullptr) {
        return;
    }
    DrawLayersAndSpinners();
    DrawSmallLogo();
    const float t = stateTimer;
    if (t < 2.0f) {
        // While leaving, a black cover rises and the music falls together. Example: t = 1 gives
        // alpha 127 and music at 0.5.
        const float f = 0.5f * t;
        FadeMusicTo(1.0f - f);
        scene->OverlayDepth = 1.0f;
        scene->DrawRect(0.0f, 0.0f, 800.0f, 600.0f, 0, 0, 0, static_cast<uint8_t>(static_cast<int32_t>(255.0f * f)),
                        false);
    }
}

void CoreState::SpawnNextScreen()
{
    BaseState* screen = nullptr;
    switch (screenStage) {
    case kStageStartup:
        screen = new (std::nothrow) StartupState;
        break;
    case kStageIntro:
        screen = new (std::nothrow) IntroState;
        break;
    case kStageNameEntry:
        screen = new (std::nothrow) InitState;
        break;
    default:
        screen = new (std::nothrow) MenuState;
        break;
    }
    if (screen == nullptr) {
        LogErrorLine("Game screen cannot be allocated : stage %d", screenStage);
        return;
    }
    // The stage advances only after a successful spawn. Since Main spawns whenever there is no
    // child, the same screen is tried again next frame.
    if (!SpawnOrDelete(screen, false, false)) {
        return;
    }
    // The stage stops at the menu, so every later spawn is a fresh MenuState.
    if (screenStage < kStageMenu) {
        ++screenStage;
    }
}
