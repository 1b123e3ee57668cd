#pragma once
// ParticleDef: one kind of particle, filled by a "Definition" script block. How it is drawn,
// how its radius and colour run over its life, and the plain functions that push, move and
// spawn it; the Particle Manager runs every live particle's run function once per update.
#include <cstdint>

#include "foundation/node_class.h"
#include "foundation/vector3.h"

struct Particle;
class ParticleDef;
class MaterialClass;
class InstanceClass;

using ParticleFunction = void (*)(Particle* particle, float dt);
using SpawnFunction = void (*)(Particle* parent, float dt, ParticleDef* spawned, float chance, int32_t number,
                               int32_t variance);

constexpr int32_t kParticleNameSize = 64;
constexpr int32_t kMaxSpawnEffects = 16;

struct SpawnEffect {
    uint32_t trigger;  // SpawnTrigger
    ParticleDef* definition;
    char definitionName[kParticleNameSize];
    float Chance;  // the probability that the entry fires in one call
    int32_t Number;
    int32_t Variance;
    SpawnFunction function;
};

struct ParticleColour {
    float r, g, b, a;
};

class ParticleDef : public NodeClass {
public:
    ParticleDef();

    // The Particle Manager's Emit with this definition.
    Particle* Emit(const Vector3* position, const Vector3* direction, float amount, InstanceClass* target);

    void SetInitRad(float value);
    void SetDestRad(float value);
    void SetInitColour(const ParticleColour& colour);
    void SetDestColour(const ParticleColour& colour);

    char name[kParticleNameSize];
    uint8_t Is2D;
    float depth;
    ParticleFunction run;
    ParticleFunction force;
    ParticleFunction move;
    MaterialClass* material;
    float InitRad;
    float DestRad;
    float radiusDelta;
    ParticleColour InitColour;
    ParticleColour DestColour;
    ParticleColour colourDelta;
    float Drag;
    float Thrust;
    Vector3 ForceConst;
    Vector3 ForceChaos;
    uint8_t Blast;
    float BlastA;
    float BlastB;
    uint8_t AmountUse;
    float AmountCoeff;
    uint8_t DirUse;
    uint8_t DirSource;
    float DirCoeff;
    SpawnEffect spawns[kMaxSpawnEffects];
    int32_t spawnCount;
    float Life;
    float LifeVariance;
    Vector3 InitVelChaos;
    Vector3 InitPosChaos;
};

// The run function of every definition: force, move, direction, spawns, radius and colour,
// drawing, and the end of life.
void DefaultParticleUpdate(Particle* particle, float dt);

// A colour component in 0..1 as the byte drawn: trunc(value x 255), low 8 bits. Values out of
// range wrap as the byte arithmetic does; NaN and infinities, which a plain conversion leaves
// undefined, give 0 and the int32 limits' bytes.
uint8_t ParticleColourByte(float value);
