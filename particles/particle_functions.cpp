#include "particles/particle_functions.h"

#include <cmath>

#include "foundation/random.h"
#include "particles/particle_manager.h"
#include "particles/particle_records.h"
#include "particles/particle_target.h"
#include "particles/particle_vocabulary.h"

namespace {

Vector3 Scaled(const Vector3& v, float f)
{
    Vector3 out = v;
    out.Scale(f);
    return out;
}

// Where the children of a parent start: behind it along its velocity by a random fraction.
Vector3 BehindParent(const Particle* parent)
{
    Vector3 position = parent->position;
    position.Subtract(Scaled(parent->velocity, static_cast<float>(Random::Unit(0))));
    return position;
}

// Whether the entry fires, and how many children it gives: 0 for none. A count beyond what
// the pools may hold could never be emitted, so it is cut there.
int32_t ChildCount(float chance, int32_t number, int32_t variance)
{
    if (!Random::Chance(1.0f - chance)) {
        return 0;
    }
    const double count = static_cast<double>(number) + std::trunc(Random::Signed(0) * static_cast<double>(variance));
    if (!(count >= 1.0)) {
        return 0;
    }
    return count > static_cast<double>(kParticleLimit) ? static_cast<int32_t>(kParticleLimit)
                                                       : static_cast<int32_t>(count);
}

float ChildAmount(const Particle* parent)
{
    return parent->amount * parent->definition->AmountCoeff;
}

float DirCoeffOf(const Particle* parent)
{
    return parent->definition->DirCoeff;
}

// A child of the spawned definition; none without one. The child's own draws are Emit's.
void EmitChild(ParticleDef* spawned, const Vector3& position, const Vector3& direction, float amount)
{
    if (spawned != nullptr) {
        spawned->Emit(&position, &direction, amount, nullptr);
    }
}

// spawn_dir and spawn_op_dir: every child starts at its own point behind the parent. Each
// child's draw is made whether or not it can be emitted, so the sequence of random numbers
// does not depend on the pools or on the entry's definition.
void SpawnAlong(Particle* parent, ParticleDef* spawned, int32_t count, float sign)
{
    const Vector3 direction = Scaled(parent->direction, DirCoeffOf(parent) * sign);
    const float amount = ChildAmount(parent);
    for (int32_t i = 0; i < count; ++i) {
        EmitChild(spawned, BehindParent(parent), direction, amount);
    }
}

// The random spawns: one starting point for all children, a random direction each; hemi
// keeps it on the side of the parent's direction given by hemiSign (0 for the whole sphere).
void SpawnRandom(Particle* parent, ParticleDef* spawned, int32_t count, int hemiSign)
{
    const Vector3 position = BehindParent(parent);
    const float amount = ChildAmount(parent);
    for (int32_t i = 0; i < count; ++i) {
        Vector3 direction;
        Random::Direction(&direction);
        direction.Scale(DirCoeffOf(parent));
        const double side = direction.Dot(parent->direction);
        if ((hemiSign > 0 && side < 0.0) || (hemiSign < 0 && side > 0.0)) {
            direction.Negate();
        }
        EmitChild(spawned, position, direction, amount);
    }
}

// Every spawn function but spawn_none draws its chance and count first, then the draws of
// its children; an entry without a definition makes them all and emits nothing.
template <typename Children>
void SpawnFrame(Particle* parent, float chance, int32_t number, int32_t variance, Children children)
{
    if (parent == nullptr || parent->definition == nullptr) {
        return;
    }
    const int32_t count = ChildCount(chance, number, variance);
    if (count < 1) {
        return;
    }
    children(count);
}

}  // namespace

void force_none(Particle*, float) {}

void force_basic(Particle* particle, float)
{
    const ParticleDef* def = particle->definition;
    Vector3 chaos;
    Random::Direction(&chaos);
    chaos.MultiplyComponents(def->ForceChaos);
    particle->force.Add(chaos);
    particle->force.Subtract(Scaled(particle->velocity, def->Drag));
    particle->force.Add(def->ForceConst);
}

void force_targ(Particle* particle, float dt)
{
    force_basic(particle, dt);
    Vector3 toTarget;
    if (ParticleTargetPosition(particle->target, &toTarget)) {
        toTarget.Subtract(particle->position);
        toTarget.Normalize();
        particle->force.Add(Scaled(toTarget, particle->definition->Thrust));
    }
}

void force_dir(Particle* particle, float dt)
{
    force_basic(particle, dt);
    particle->force.Add(Scaled(particle->direction, particle->definition->Thrust));
}

void move_none(Particle*, float) {}

void move_basic(Particle* particle, float dt)
{
    // The force goes into the velocity as it is, without dt.
    particle->velocity.Add(particle->force);
    particle->position.Add(Scaled(particle->velocity, dt));
}

void spawn_none(Particle*, float, ParticleDef*, float, int32_t, int32_t) {}

void spawn_dir(Particle* parent, float, ParticleDef* spawned, float chance, int32_t number, int32_t variance)
{
    SpawnFrame(parent, chance, number, variance, [&](int32_t count) { SpawnAlong(parent, spawned, count, 1.0f); });
}

void spawn_op_dir(Particle* parent, float, ParticleDef* spawned, float chance, int32_t number, int32_t variance)
{
    SpawnFrame(parent, chance, number, variance, [&](int32_t count) { SpawnAlong(parent, spawned, count, -1.0f); });
}

void spawn_rand_sphere(Particle* parent, float, ParticleDef* spawned, float chance, int32_t number, int32_t variance)
{
    SpawnFrame(parent, chance, number, variance, [&](int32_t count) { SpawnRandom(parent, spawned, count, 0); });
}

void spawn_rand_hemi_dir(Particle* parent, float, ParticleDef* spawned, float chance, int32_t number, int32_t variance)
{
    SpawnFrame(parent, chance, number, variance, [&](int32_t count) { SpawnRandom(parent, spawned, count, 1); });
}

void spawn_rand_hemi_op_dir(Particle* parent, float, ParticleDef* spawned, float chance, int32_t number,
                            int32_t variance)
{
    SpawnFrame(parent, chance, number, variance, [&](int32_t count) { SpawnRandom(parent, spawned, count, -1); });
}

ParticleFunction ForceFunctionByNumber(uint16_t id)
{
    switch (id) {
    case kForceNone:
        return force_none;
    case kForceTarg:
        return force_targ;
    case kForceDir:
        return force_dir;
    default:
        return force_basic;
    }
}

ParticleFunction MoveFunctionByNumber(uint16_t id)
{
    return id == kMoveNone ? move_none : move_basic;
}

SpawnFunction SpawnFunctionByNumber(uint16_t id)
{
    switch (id) {
    case kSpawnDir:
        return spawn_dir;
    case kSpawnOpDir:
        return spawn_op_dir;
    case kSpawnRandSphere:
        return spawn_rand_sphere;
    case kSpawnRandHemiDir:
        return spawn_rand_hemi_dir;
    case kSpawnRandHemiOpDir:
        return spawn_rand_hemi_op_dir;
    default:
        return spawn_none;
    }
}
