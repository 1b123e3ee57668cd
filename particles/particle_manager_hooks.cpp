/*
 * Installs the Particle Manager through the standard manager hooks. That template, given the
 * engine field, the global pointer and a tag, supplies the slot's shared steps, and this file adds
 * the script-block registration to the slot. The frame update reads the frame time from the clock
 * itself, and an instance's deletion clears every particle target aimed at it.
 */
#include "particles/particle_manager_hooks.h"

#include "engine/game_engine.h"
#include "engine/manager_hooks.h"
#include "engine/standard_manager_hooks.h"
#include "foundation/frame_clock.h"
#include "particles/particle_blocks.h"
#include "particles/particle_manager.h"
#include "script/script_manager.h"

namespace {

// A named array rather than a literal, because a string literal cannot be a template argument.
constexpr char kParticleManagerTag[] = "ParticleManager";
using ParticleHooks =
    StandardManagerHooks<ParticleManager, &GameEngine::particleManager, &g_particleManager, kParticleManagerTag>;

void RegisterParticleBlocks(GameEngine& engine)
{
    // Registration needs both managers; when either is missing no block is added.
    ScriptManager* scripts = engine.scriptManager;
    ParticleManager* manager = engine.particleManager;
    if (scripts == nullptr || manager == nullptr) {
        return;
    }
    scripts->AddCallback(ParticlesScriptBlock, manager, "Particles", "Graphics");
    scripts->AddCallback(ParticleDefinitionField, manager, "Definition", "Particles");
    scripts->SetBeginHandler(ParticleDefinitionBegin, "Definition", "Particles");
    scripts->AddCallback(ParticleSpawnField, manager, "Spawn", "Definition");
    scripts->SetBeginHandler(ParticleSpawnBegin, "Spawn", "Definition");
}

void UpdateParticles(GameEngine& engine)
{
    if (engine.particleManager != nullptr) {
        // The update reads the time step from CurrentFrameTime instead of taking it as an
        // argument.
        engine.particleManager->Update(CurrentFrameTime());
    }
}

// Read through the published pointer, which the manager clears as it goes: at shutdown the
// particle manager is deleted before the scene that then deletes its instances.
void InstanceGone(GameEngine&, InstanceClass* instance)
{
    if (g_particleManager != nullptr) {
        g_particleManager->ClearTargetsOf(instance);
    }
}

}  // namespace

void InstallParticleManagerHooks(ManagerHookTable& hooks)
{
    // Slot takes the registration function and fills in the template's steps around it.
    hooks.managers[kParticleSlot] = ParticleHooks::Slot(RegisterParticleBlocks);
    hooks.updateParticles = UpdateParticles;
    hooks.instanceGone = InstanceGone;
}
