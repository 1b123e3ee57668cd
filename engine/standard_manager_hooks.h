#pragma once
// The one way a manager from above the engine is made, published and forgotten. Every manager
// is allocated without throwing, reported to the memory tracker under its class name, kept in
// its field of the engine while it lives, and published through its global once every manager
// is a child of the engine. A library states only what differs: its tag, how its manager is
// built when that needs more than a default constructor, and its script blocks.
//
//   constexpr char kSoundTag[] = "SoundManager";
//   hooks.managers[kSoundSlot] =
//       StandardManagerHooks<SoundManager, &GameEngine::soundManager, &g_soundManager, kSoundTag>::Slot();
#include <cstdint>
#include <new>

#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "foundation/memory_hooks.h"

// Builds a manager that needs nothing of the engine.
template <class Manager>
Manager* NewDefaultManager(GameEngine&)
{
    return new (std::nothrow) Manager();
}

template <class Manager, Manager* GameEngine::*Field, Manager** Global, const char* Tag,
          Manager* (*Make)(GameEngine&) = NewDefaultManager<Manager>>
struct StandardManagerHooks {
    static NodeClass* Create(GameEngine& engine)
    {
        Manager* manager = Make(engine);
        if (manager != nullptr) {
            MemTrackNew(manager, static_cast<uint32_t>(sizeof(Manager)), Tag, kTrackLineObject);
        }
        engine.*Field = manager;
        return manager;
    }

    static void Publish(GameEngine& engine) { *Global = engine.*Field; }

    static void Forget(GameEngine& engine)
    {
        engine.*Field = nullptr;
        *Global = nullptr;
    }

    // The manager's slot; registerBlocks is null for a manager without script blocks.
    static ManagerHooks Slot(void (*registerBlocks)(GameEngine&) = nullptr)
    {
        return ManagerHooks{Create, Publish, registerBlocks, Forget};
    }
};
