/*
 * Holds g_managerJoins; CallManagerJoins reads all kManagerSlotCount entries of madeManagers and
 * passes each made manager's join to CallJoin.
 */
#include "engine/manager_joins.h"

ManagerJoins g_managerJoins = {};

void CallManagerJoins(void (*ManagerJoin::*slot)(GameEngine&), GameEngine& engine, NodeClass* const* madeManagers)
{
    for (int32_t index = 0; index < kManagerSlotCount; ++index) {
        if (madeManagers[index] != nullptr) {
            CallJoin(g_managerJoins.managers[index].*slot, engine);
        }
    }
}
