#include "game/install_managers.h"

#include "engine/manager_joins.h"
#include "input/input_joins.h"
#include "input/services/input_services.h"
#include "materials/material_joins.h"
#include "particles/particle_joins.h"
#include "scene/scene_joins.h"
#include "sound/sound_joins.h"

void InstallManagers()
{
    InstallMaterialJoins(g_managerJoins);
    InstallSceneJoins(g_managerJoins);
    InstallParticleJoins(g_managerJoins);
    InstallInputJoins(g_managerJoins);
    InstallInputServices();
    InstallSoundJoins(g_managerJoins);
}
