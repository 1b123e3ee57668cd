/*
 * Fills the engine's shared manager hooks from the material, scene, particle, input and sound
 * libraries in that order; the input library's own hooks are installed separately and take no hook
 * table.
 */
#include "game/install_managers.h"

#include "engine/manager_hooks.h"
#include "input/hooks/install_input_hooks.h"
#include "input/input_manager_hooks.h"
#include "materials/material_manager_hooks.h"
#include "particles/particle_manager_hooks.h"
#include "scene/scene_manager_hooks.h"
#include "sound/sound_manager_hooks.h"

void InstallManagers()
{
    InstallMaterialManagerHooks(g_managerHooks);
    InstallSceneManagerHooks(g_managerHooks);
    InstallParticleManagerHooks(g_managerHooks);
    InstallInputManagerHooks(g_managerHooks);
    InstallInputHooks();
    InstallSoundManagerHooks(g_managerHooks);
}
