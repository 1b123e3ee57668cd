#pragma once
// The words of the particle scripts and their ids. Words compare exactly; an unknown word (or
// none) is -1, which a byte field holds as 255.
#include <cstdint>

enum ParticleFunctionId : int32_t {
    kParticleWordUnknown = -1,
    kAmountNone = 1,
    kAmountAge = 2,
    kAmountVel = 4,
    kAmountSize = 5,
    kDirNone = 10,
    kDirVel = 11,
    kBlastNone = 20,
    kBlastForce = 21,
    kSpawnNone = 30,
    kSpawnDir = 31,
    kSpawnOpDir = 32,
    kSpawnRandSphere = 33,
    kSpawnRandHemiDir = 34,
    kSpawnRandHemiOpDir = 35,
    kForceNone = 50,
    kForceBasic = 51,
    kForceTarg = 52,
    kForceDir = 53,
    kMoveNone = 70,
    kMoveBasic = 71,
    kRunNone = 80,
    kRunBasic = 81,
    kRunCollision = 82,
    kDirSourceVel = 90,
    kDirSourceForce = 91,
    kDirSourceDir = 92,
    kDirSourceTarg = 93,
};

// Spawn triggers share the table with the function words.
enum SpawnTrigger : uint32_t {
    kSpawnTriggerNormal = 0,  // every update of the parent's life
    kSpawnTriggerDeath = 1,   // when the parent dies
    kSpawnTriggerHit = 2,     // read from scripts, never fired
};

int32_t ParticleWordId(const char* word);
// Only the three trigger words name a trigger; any other text is -1.
int32_t SpawnTriggerId(const char* word);
