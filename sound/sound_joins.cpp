#include "sound/sound_joins.h"

#include "engine/game_engine.h"
#include "engine/manager_joins.h"
#include "engine/standard_manager_join.h"
#include "platform/dsound8/dsound8.h"
#include "sound/sound_manager.h"

namespace {

constexpr char kSoundManagerTag[] = "SoundManager";
using SoundJoin = StandardManagerJoin<SoundManager, &GameEngine::soundManager, &g_soundManager, kSoundManagerTag>;

// "Create" starts the sound; its result is not looked at.
void StartSound(GameEngine& engine)
{
    if (engine.soundManager != nullptr) {
        engine.soundManager->Init(DSSCL_PRIORITY);
    }
}

}  // namespace

void InstallSoundJoins(ManagerJoins& joins)
{
    // No script blocks here: they come with the sound's start.
    joins.managers[kSoundSlot] = SoundJoin::Join();
    joins.startSound = StartSound;
}
