#pragma once
// The behaviour families a definition is built from, and the lookups from the script words'
// ids to them. Every random draw comes from the engine's generator, in a fixed order, so a
// seeded run repeats draw for draw.
#include <cstdint>

#include "particles/particle_def.h"

// Force functions add to the force that the update cleared and filled with blast forces.
void force_none(Particle* particle, float dt);
void force_basic(Particle* particle, float dt);
void force_targ(Particle* particle, float dt);
void force_dir(Particle* particle, float dt);

void move_none(Particle* particle, float dt);
void move_basic(Particle* particle, float dt);

void spawn_none(Particle* parent, float dt, ParticleDef* spawned, float chance, int32_t number, int32_t variance);
void spawn_dir(Particle* parent, float dt, ParticleDef* spawned, float chance, int32_t number, int32_t variance);
void spawn_op_dir(Particle* parent, float dt, ParticleDef* spawned, float chance, int32_t number, int32_t variance);
void spawn_rand_sphere(Particle* parent, float dt, ParticleDef* spawned, float chance, int32_t number,
                       int32_t variance);
void spawn_rand_hemi_dir(Particle* parent, float dt, ParticleDef* spawned, float chance, int32_t number,
                         int32_t variance);
void spawn_rand_hemi_op_dir(Particle* parent, float dt, ParticleDef* spawned, float chance, int32_t number,
                            int32_t variance);

ParticleFunction ForceFunctionByNumber(uint16_t id);
ParticleFunction MoveFunctionByNumber(uint16_t id);
SpawnFunction SpawnFunctionByNumber(uint16_t id);
