#pragma once
// Where a particle's target instance stands. The instance class belongs to the model side of
// the scene; until that side installs its lookup, a target has no known position and the
// target-seeking behaviours act as if there were none.
class InstanceClass;
struct Vector3;

using TargetPositionLookup = bool (*)(const InstanceClass* target, Vector3* position);

void SetTargetPositionLookup(TargetPositionLookup lookup);
// False for no target, or when its position cannot be read.
bool ParticleTargetPosition(const InstanceClass* target, Vector3* position);
