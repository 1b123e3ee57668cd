#pragma once
// Fills the Particle Manager's slots in the engine's manager hooks: its creation, its script
// blocks, the frame's particle update and the clearing of targets when an instance goes.
struct ManagerHookTable;

void InstallParticleManagerHooks(ManagerHookTable& hooks);
