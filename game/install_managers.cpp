#include "game/install_managers.h"

#include "engine/manager_joins.h"
#include "sound/sound_joins.h"

void InstallManagers()
{
    InstallSoundJoins(g_managerJoins);
}
