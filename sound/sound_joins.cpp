#include "sound/sound_joins.h"

#include <new>

#include "engine/game_engine.h"
#include "engine/manager_joins.h"
#include "foundation/memory_hooks.h"
#include "platform/dsound8/dsound8.h"
#include "sound/sound_manager.h"

namespace {

NodeClass* CreateSoundManager(GameEngine& engine)
{
    engine.soundManager = new (std::nothrow) SoundManager();
    return engine.soundManager;
}

void PublishSoundManager(GameEngine& engine)
{
    g_soundManager = engine.soundManager;
}

void ForgetSoundManager(GameEngine& engine)
{
    engine.soundManager = nullptr;
    g_soundManager = nullptr;
}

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
    ManagerJoin& join = joins.managers[kSoundSlot];
    join.create = CreateSoundManager;
    join.publish = PublishSoundManager;
    join.registerBlocks = nullptr;  // the blocks come with the sound's start
    join.forget = ForgetSoundManager;
    joins.startSound = StartSound;
}
