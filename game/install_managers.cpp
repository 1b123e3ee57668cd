#include "game/install_managers.h"

#include "engine/manager_joins.h"
#include "input/input_joins.h"

void InstallManagers()
{
    InstallInputJoins(g_managerJoins);
}
