/*
 * Sets a particle definition's defaults and keeps its derived deltas in step with its fields. Each
 * radius or colour setter stores one end and recomputes the difference from start to end, so the
 * two ends can be set in either order. Emit hands the definition to the global Particle Manager.
 */
#include "particles/particle_def.h"

#include "foundation/type_ids.h"
#include "particles/particle_functions.h"
#include "particles/particle_manager.h"

ParticleDef::ParticleDef()
    : name{}, Is2D(0), depth(0.0f), run(DefaultParticleUpdate), force(force_none), move(move_none), material(nullptr),
      InitRad(0.0f), DestRad(0.0f), radiusDelta(0.0f), InitColour{}, DestColour{}, colourDelta{}, Drag(0.0f),
      Thrust(0.0f), ForceConst{}, ForceChaos{}, Blast(0), BlastA(0.0f), BlastB(0.0f), AmountUse(0), AmountCoeff(0.0f),
      DirUse(0), DirSource(0), DirCoeff(0.0f), spawns{}, spawnCount(0), Life(0.0f),
      LifeVariance(0.0f), InitVelChaos{}, InitPosChaos{}
{
    typeId = kTypeIdParticleDef;
    SetName("Particle Definition");
    // Every spawn slot starts with spawn_none as its function.
    for (SpawnEffect& spawn : spawns) {
        spawn.function = spawn_none;
    }
}

Particle* ParticleDef::Emit(const Vector3* position, const Vector3* direction, float amount, InstanceClass* target)
{
    // Returns null when there is no Particle Manager.
    return g_particleManager != nullptr ? g_particleManager->Emit(this, position, direction, amount, target) : nullptr;
}

void ParticleDef::SetInitRad(float value)
{
    InitRad = value;
    // Example: InitRad 2 and DestRad 5 give radiusDelta 3, whichever is set first.
    radiusDelta = DestRad - InitRad;
}

void ParticleDef::SetDestRad(float value)
{
    DestRad = value;
    radiusDelta = DestRad - InitRad;
}

namespace {

ParticleColour Difference(const ParticleColour& to, const ParticleColour& from)
{
    return {to.r - from.r, to.g - from.g, to.b - from.b, to.a - from.a};
}

}  // namespace

void ParticleDef::SetInitColour(const ParticleColour& colour)
{
    InitColour = colour;
    // A per-channel difference: destination minus initial, alpha included.
    colourDelta = Difference(DestColour, InitColour);
}

void ParticleDef::SetDestColour(const ParticleColour& colour)
{
    DestColour = colour;
    colourDelta = Difference(DestColour, InitColour);
}
