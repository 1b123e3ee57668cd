#include "game/core_state.h"

#include <cmath>

#include "foundation/frame_clock.h"
#include "foundation/random.h"
#include "foundation/strings.h"
#include "game/background_layer.h"
#include "game/manager_lookups.h"

CoreState* g_coreState = nullptr;

namespace {

constexpr const char* kGameSoundFiles[kGameSoundCount] = {
    "MenuAccept.wav", "MenuBack.wav", "Boop.wav", "Spawn.wav", "Pickup.wav", "BadPickup.wav", "Badhit.wav",
};

}  // namespace

const char* GameSoundFile(int32_t sound)
{
    return sound >= 0 && sound < kGameSoundCount ? kGameSoundFiles[sound] : "";
}

CoreState::CoreState()
{
    SetName("CoreState");
    ClearFields();
}

CoreState::~CoreState()
{
    DeleteLayers();
    if (g_coreState == this) {
        g_coreState = nullptr;
    }
}

void CoreState::ClearFields()
{
    // Reset the screen stage, flags and background timing.
    screenStage = kStageStartup;
    smallLogoOn = backgroundOn = spinnerOneOn = spinnerTwoOn = 0;
    firstGame = 1;
    smallLogoAlpha = 0;
    backgroundTime = backgroundTarget = 0.0f;
    // Empty the layers, effects, sounds, scores and player name.
    for (BackgroundLayer*& layer : layers) {
        layer = nullptr;
    }
    for (EffectSprite& effect : effects) {
        effect = EffectSprite{};
    }
    for (int32_t sound = 0; sound < kGameSoundCount; ++sound) {
        samples[sound] = nullptr;
        soundPlays[sound] = 0;
    }
    smallLogo = spinner = nullptr;
    for (HighScoreEntry& entry : table) {
        entry = HighScoreEntry{};
    }
    playerName[0] = '\0';
    lastLoad = kLoadNoFile;
    tableWritten = 0;
    newScoresUnsaved = 0;
    keptFileNamed = 0;
}

void CoreState::EnterOnce()
{
    // Register as the core state.
    g_coreState = this;
    // Layers left from an earlier entry go first, so that none is lost.
    DeleteLayers();
    ClearFields();
    // Load the saved high scores.
    LoadHighScores();
}

int32_t CoreState::Main()
{
    UpdateBackground();
    if (!HasRunningChild() && GetPendingChild() == nullptr) {
        SpawnNextScreen();
    }
    return -1;
}

int32_t CoreState::Leave()
{
    UpdateBackground();
    return stateTimer >= 2.0f ? 0 : -1;
}

void CoreState::LeaveOnce()
{
    // The shutdown hook may have written the table already (a close, a stop signal).
    SaveHighScoresIfUnwritten();
    DeleteLayers();
    if (g_coreState == this) {
        g_coreState = nullptr;
    }
}

void CoreState::UpdateBackground()
{
    // Update every background layer.
    for (BackgroundLayer* layer : layers) {
        if (layer != nullptr) {
            layer->Update(backgroundTime);
        }
    }
    // Update the effect sprites.
    UpdateEffects();
    // Move the background time towards its target by at most one frame's time.
    const float dt = CurrentFrameTime();
    if (backgroundTarget > backgroundTime) {
        backgroundTime = std::fmin(backgroundTime + dt, backgroundTarget);
    } else if (backgroundTarget < backgroundTime) {
        backgroundTime = std::fmax(backgroundTime - dt, backgroundTarget);
    }
}

void CoreState::DeleteLayers()
{
    for (BackgroundLayer*& layer : layers) {
        delete layer;
        layer = nullptr;
    }
}

bool CoreState::AddLayer(BackgroundLayer* layer)
{
    for (BackgroundLayer*& slot : layers) {
        if (slot == nullptr) {
            slot = layer;
            return true;
        }
    }
    return false;
}

void CoreState::SetBackgroundTarget(float value, uint8_t snap)
{
    backgroundTarget = value;
    if (snap != 0) {
        backgroundTime = value;
    }
}

bool CoreState::SetPlayerName(const char* newName)
{
    if (newName == nullptr) {
        return false;
    }
    StrCopyN(playerName, newName, kPlayerNameSize);
    return true;
}

void CoreState::PlaySound(int32_t sound)
{
    if (sound < 0 || sound >= kGameSoundCount) {
        return;
    }
    ++soundPlays[sound];
    PlayGameSample(samples[sound]);
}

void PlayRootSound(int32_t sound)
{
    if (g_coreState != nullptr) {
        g_coreState->PlaySound(sound);
    }
}

void CoreState::LoadGameResources()
{
    // Find the game's sound samples.
    for (int32_t sound = 0; sound < kGameSoundCount; ++sound) {
        samples[sound] = FindGameSample(kGameSoundFiles[sound]);
    }
    // Find the logo and spinner materials.
    smallLogo = FindGameMaterial("SmallLogo.tga");
    spinner = FindGameMaterial("Spinner1.tga");
    // A second call replaces the layers rather than adding twelve more.
    DeleteLayers();
    CreateGameLayers(*this);
    // Order the layers by depth.
    SortLayers();
}

void CoreState::SortLayers()
{
    // Close the gaps: every empty slot moves behind the layers.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 0; i < kLayerSlots - 1; ++i) {
            if (layers[i] == nullptr && layers[i + 1] != nullptr) {
                layers[i] = layers[i + 1];
                layers[i + 1] = nullptr;
                changed = true;
            }
        }
    }
    // A stable bubble sort, the deepest first.
    changed = true;
    while (changed) {
        changed = false;
        for (int i = 0; i < kLayerSlots - 1; ++i) {
            if (layers[i] != nullptr && layers[i + 1] != nullptr && layers[i + 1]->depth > layers[i]->depth) {
                BackgroundLayer* held = layers[i];
                layers[i] = layers[i + 1];
                layers[i + 1] = held;
                changed = true;
            }
        }
    }
}

void CoreState::AddEffect(float x, float y, float targetX, float targetY, float arriveDistance, float depth, float life,
                          MaterialClass* material)
{
    for (EffectSprite& effect : effects) {
        if (effect.active != 0) {
            continue;
        }
        effect.active = 1;
        effect.position[0] = x;
        effect.position[1] = y;
        effect.position[2] = 0.0f;
        effect.target[0] = targetX;
        effect.target[1] = targetY;
        effect.target[2] = 0.0f;
        // The x draw comes first.
        const float vx = static_cast<float>(Random::Signed(0));
        const float vy = static_cast<float>(Random::Signed(0));
        effect.velocity[0] = vx;
        effect.velocity[1] = vy;
        effect.velocity[2] = 0.0f;
        effect.depth = depth;
        effect.life = life;
        effect.arriveDistance = arriveDistance;
        effect.material = material;
        return;
    }
}

void CoreState::UpdateEffects()
{
    for (EffectSprite& effect : effects) {
        if (effect.active == 0) {
            continue;
        }
        // Accelerate towards the target, fading out on arrival; without a target, just fade.
        float acceleration[3] = {0.0f, 0.0f, 0.0f};
        if (effect.target[0] > 0.0f) {
            float d[3];
            for (int axis = 0; axis < 3; ++axis) {
                d[axis] = effect.target[axis] - effect.position[axis];
            }
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (length < effect.arriveDistance) {
                effect.life -= 1.0f;
                if (effect.life < 1.0f) {
                    effect.active = 0;
                }
            } else if (length > 0.0f) {
                for (int axis = 0; axis < 3; ++axis) {
                    acceleration[axis] = 0.1f * d[axis] / length;
                }
            }
        } else {
            effect.life *= 0.995f;
            if (effect.life < 1.0f) {
                effect.active = 0;
            }
        }
        // Apply the acceleration with drag and move.
        for (int axis = 0; axis < 3; ++axis) {
            effect.velocity[axis] += acceleration[axis] - 0.02f * effect.velocity[axis];
            effect.position[axis] += effect.velocity[axis];
        }
    }
}

int32_t CoreState::ActiveEffects() const
{
    int32_t count = 0;
    for (const EffectSprite& effect : effects) {
        count += effect.active != 0 ? 1 : 0;
    }
    return count;
}
