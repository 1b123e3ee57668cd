#pragma once
// The pooled records of the particle system. They are plain structs, not nodes: the Particle
// Manager hands them out from its pools and takes them back, never to the heap.
#include "foundation/vector3.h"

class ParticleDef;
class InstanceClass;

struct Particle {
    Particle* next;
    Particle* previous;
    ParticleDef* definition;
    float radius;
    float amount;       // the strength it was emitted with
    Vector3 direction;  // unit length or zero
    Vector3 position;
    Vector3 velocity;
    Vector3 force;  // accumulated afresh every update
    InstanceClass* target;
    float previousLife;  // remaining life before the last update, seconds
    float life;          // remaining life, seconds
};

struct Blast {
    Blast* next;
    Blast* previous;
    Vector3 centre;
    float radius;
    float maxRadius;
    float growthSpeed;
    float strength;
    float initialStrength;
};
