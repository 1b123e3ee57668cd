/*
 * Joins the Particle Manager to the engine through five slot functions: creation allocates and
 * tracks it, publishing copies it into the global pointer, registration adds its script blocks,
 * forgetting clears both pointers, and the update and instance-gone callbacks reach it each frame
 * or when an instance is deleted. Each callback checks its pointer first, so any of them is a
 * no-op while no manager exists.
 */
#include "particles/particle_joins.h"

#include <new>

#include "engine/game_engine.h"
#include "engine/manager_joins.h"
#include "foundation/memory_hooks.h"
#include "particles/particle_blocks.h"
#include "particles/particle_manager.h"
#include "script/script_manager.h"

namespace {

NodeClass* CreateParticleManager(GameEngine& engine)
{
    // With nothrow new a failed allocation gives null; the engine field is still set, so it reads
    // null and the caller sees the failure in the return value.
    ParticleManager* manager = new (std::nothrow) ParticleManager();
    if (manager != nullptr) {
        MemTrackNew(manager, sizeof *manager, "ParticleManager", kTrackLineObject);
    }
    engine.particleManager = manager;
    return manager;
}

void PublishParticleManager(GameEngine& engine)
{
    g_particleManager = engine.particleManager;
}

void RegisterParticleBlocks(GameEngine& engine)
{
    ScriptManager* scripts = engine.scriptManager;
    ParticleManager* manager = engine.particleManager;
    if (scripts == nullptr || manager == nullptr) {
        return;
    }
    // Each block is registered under its enclosing block: Particles inside Graphics, Definition
    // inside Particles, Spawn inside Definition, the last two with their begin handlers as well.
    scripts->AddCallback(ParticlesScriptBlock, manager, "Particles", "Graphics");
    scripts->AddCallback(ParticleDefinitionField, manager, "Definition", "Particles");
    scripts->SetBeginHandler(ParticleDefinitionBegin, "Definition", "Particles");
    scripts->AddCallback(ParticleSpawnField, manager, "Spawn", "Definition");
    scripts->SetBeginHandler(ParticleSpawnBegin, "Spawn", "Definition");
}

void ForgetParticleManager(GameEngine& engine)
{
    // The global is cleared too, so InstanceGone, which reads only the global, no longer reaches
    // this manager.
    engine.particleManager = nullptr;
    g_particleManager = nullptr;
}

void UpdateParticles(GameEngine& engine, float frameTime)
{
    if (engine.particleManager != nullptr) {
        engine.particleManager->Update(frameTime);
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

void InstallParticleJoins(ManagerJoins& joins)
{
    joins.managers[kParticleSlot] = {CreateParticleManager, PublishParticleManager, RegisterParticleBlocks,
                                     ForgetParticleManager};
    joins.updateParticles = UpdateParticles;
    joins.instanceGone = InstanceGone;
}
