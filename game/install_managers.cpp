#include "game/install_managers.h"

#include "engine/manager_joins.h"
#include "materials/material_joins.h"

void InstallManagers()
{
    InstallMaterialJoins(g_managerJoins);
}
