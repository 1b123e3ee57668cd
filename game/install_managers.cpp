#include "game/install_managers.h"

#include "engine/manager_joins.h"
#include "materials/material_joins.h"
#include "scene/scene_joins.h"

void InstallManagers()
{
    InstallMaterialJoins(g_managerJoins);
    InstallSceneJoins(g_managerJoins);
}
