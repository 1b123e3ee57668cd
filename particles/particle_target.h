#pragma once
// Where a particle's target instance stands: the instance's own position, which its
// transform operations keep up to date.
class InstanceClass;
struct Vector3;

// False for no target.
bool ParticleTargetPosition(const InstanceClass* target, Vector3* position);
