#include "sound/sound_manager_hooks.h"

#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "engine/standard_manager_hooks.h"
#include "platform/dsound8/dsound8.h"
#include "sound/sound_manager.h"

namespace {

constexpr char kSoundManagerTag[] = "SoundManager";
using SoundHooks = StandardManagerHooks<SoundManager, &GameEngine::soundManager, &g_soundManager, kSoundManagerTag>;

// "Create" starts the sound; its result is not looked at.
void StartSound(GameEngine& engine)
{
    if (engine.soundManager != nullptr) {
        engine.soundManager->Init(DSSCL_PRIORITY);
    }
}

}  // namespace

void InstallSoundManagerHooks(ManagerHookTable& hooks)
{
    // No script blocks here: they come with the sound's start.
    hooks.managers[kSoundSlot] = SoundHooks::Slot();
    hooks.startSound = StartSound;
}
