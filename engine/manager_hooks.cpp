/*
 * Holds the hook table the program fills; CallManagerHooks runs one hook per made manager, in slot
 * order, skipping unmade ones.
 */
#include "engine/manager_hooks.h"

ManagerHookTable g_managerHooks = {};

void CallManagerHooks(void (*ManagerHooks::*slot)(GameEngine&), GameEngine& engine, NodeClass* const* madeManagers)
{
    for (int32_t index = 0; index < kManagerSlotCount; ++index) {
        if (madeManagers[index] != nullptr) {
            CallHook(g_managerHooks.managers[index].*slot, engine);
        }
    }
}
