#pragma once
// ParticleManager: owns the particle definitions (its children) and every live particle.
// Particles and blast shells come from pools that grow in blocks and never shrink while the
// manager lives; freed records wait on last-in, first-out free lists. Once per frame Update
// grows the blasts, pushes the particles with them and runs each particle's definition.
#include <cstdint>

#include "foundation/node_list_class.h"
#include "foundation/vector3.h"
#include "particles/particle_records.h"

class ParticleDef;
class InstanceClass;
struct SpawnEffect;

constexpr uint32_t kParticleBlock = 128;
constexpr uint32_t kBlastBlock = 32;
// A definition that spawns itself (or a cycle of them) would otherwise grow the pool every
// frame until memory runs out; past this many records Emit gives null.
constexpr uint32_t kParticleLimit = 65536;
constexpr uint32_t kBlastLimit = 4096;

class ParticleManager : public NodeListClass {
public:
    ParticleManager();
    ~ParticleManager() override;

    using NodeListClass::Update;

    // Definitions, particles and blasts all go; the pools are given back to the heap.
    void Clear();
    float DrawTreeRow(float x, float y) override;

    // Null for a null definition, and when no record could be had.
    Particle* Emit(ParticleDef* def, const Vector3* position, const Vector3* direction, float amount,
                   InstanceClass* target);
    void Update(float dt);

    void FreeParticle(Particle* particle);
    Particle* NewParticle();
    void ReserveParticles(int32_t n);
    Blast* NewBlast();
    void FreeBlast(Blast* blast);
    void ReserveBlasts(int32_t n);

    void MoveParticles(float dx, float dy, float dz);
    // Frees the particles that lie outside the box on all three axes at once.
    void FreeParticlesOutside(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    void SetScreenMapping(float originX, float originY, float screenX, float screenY, float scale);
    // A 2D particle's place on the 800 x 600 screen.
    float ScreenX(float x) const { return (x - originX) * scale + screenX; }
    float ScreenY(float y) const { return (y - originY) * scale + screenY; }

    ParticleDef* NewDefinition();
    // The definitions go, and with them every live particle and the script cursors, which
    // would otherwise point at freed definitions.
    void ClearDefinitions();
    ParticleDef* FindDefinition(const char* name) const;
    // An instance is going: no particle may keep aiming at it.
    void ClearTargetsOf(const InstanceClass* instance);

    Particle* liveParticles;
    float originX;
    float originY;
    float screenX;
    float screenY;
    float scale;
    ParticleDef* currentDefinition;
    SpawnEffect* currentSpawn;
    Particle* freeParticles;
    uint32_t particleCapacity;
    uint32_t liveParticleCount;
    Blast* freeBlasts;
    Blast* liveBlasts;
    uint32_t blastCapacity;
    uint32_t liveBlastCount;

private:
    // The heap blocks behind the pools, each linked to the one allocated before it.
    struct PoolBlock {
        PoolBlock* next;
    };

    bool GrowParticles(uint32_t n);
    bool GrowBlasts(uint32_t n);
    void FreeAllParticles();
    void FreeAllBlasts();
    void ReleasePools();
    void ApplyBlasts(Particle* particle) const;

    PoolBlock* particleBlocks;
    PoolBlock* blastBlocks;
    bool limitWarned;
};

extern ParticleManager* g_particleManager;
