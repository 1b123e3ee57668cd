#include "particles/particle_target.h"

namespace {

TargetPositionLookup g_targetPositionLookup = nullptr;

}  // namespace

void SetTargetPositionLookup(TargetPositionLookup lookup)
{
    g_targetPositionLookup = lookup;
}

bool ParticleTargetPosition(const InstanceClass* target, Vector3* position)
{
    return target != nullptr && position != nullptr && g_targetPositionLookup != nullptr &&
           g_targetPositionLookup(target, position);
}
