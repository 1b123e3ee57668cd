#pragma once
// The "Particles", "Definition" and "Spawn" script blocks; the context is the Particle
// Manager. Each handler gets the first token of one statement and returns the last token it
// used.
class QuibClass;

QuibClass* ParticlesScriptBlock(void* context, QuibClass* token);
QuibClass* ParticleDefinitionBegin(void* context, QuibClass* token);
QuibClass* ParticleDefinitionField(void* context, QuibClass* token);
QuibClass* ParticleSpawnBegin(void* context, QuibClass* token);
QuibClass* ParticleSpawnField(void* context, QuibClass* token);
