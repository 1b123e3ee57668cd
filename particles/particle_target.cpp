/*
 * Copies a target instance's position out; false, writing nothing, when either pointer is null.
 */
#include "particles/particle_target.h"

#include "scene/models/instance_class.h"

bool ParticleTargetPosition(const InstanceClass* target, Vector3* position)
{
    if (target == nullptr || position == nullptr) {
        return false;
    }
    *position = target->position;
    return true;
}
