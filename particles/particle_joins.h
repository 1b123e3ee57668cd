#pragma once
// Fills the Particle Manager's slots in the engine's manager joins: its creation, its script
// blocks, the frame's particle update and the clearing of targets when an instance goes.
struct ManagerJoins;

void InstallParticleJoins(ManagerJoins& joins);
