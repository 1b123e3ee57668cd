/*
 * Keeps two intrusive pools, one of particles and one of blast shells. Each has a doubly linked
 * live list and a singly linked free list, fed by heap blocks chained together so they can be
 * released. Emit takes a particle and seeds it from its definition with a random life and random
 * position and velocity chaos. Update first grows or retires the blasts, then clears each
 * particle's force, adds the blast pushes and calls the definition's run function. Clear and
 * ClearDefinitions give everything back.
 */
#include "particles/particle_manager.h"

#include <cstddef>

#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/random.h"
#include "foundation/strings.h"
#include "foundation/type_ids.h"
#include "particles/particle_def.h"
#include "particles/particle_vocabulary.h"

ParticleManager* g_particleManager = nullptr;

namespace {

// The records of a pool block follow its header, aligned for any record.
constexpr size_t kBlockHeader = alignof(std::max_align_t) > sizeof(void*) ? alignof(std::max_align_t) : sizeof(void*);

template <typename Record>
Record* RecordsOf(void* block)
{
    // Records begin kBlockHeader bytes into the block, the larger of the pointer size and the
    // maximum alignment, so the PoolBlock link fits in front and every record stays aligned.
    return reinterpret_cast<Record*>(static_cast<char*>(block) + kBlockHeader);
}

Vector3 VectorOr(const Vector3* v)
{
    // A null vector pointer stands for the zero vector.
    return v != nullptr ? *v : Vector3{0.0f, 0.0f, 0.0f};
}

}  // namespace

ParticleManager::ParticleManager()
    : liveParticles(nullptr), originX(0.0f), originY(0.0f), screenX(0.0f), screenY(0.0f), scale(1.0f),
      currentDefinition(nullptr), currentSpawn(nullptr), freeParticles(nullptr), particleCapacity(0),
      liveParticleCount(0), freeBlasts(nullptr), liveBlasts(nullptr), blastCapacity(0), liveBlastCount(0),
      particleBlocks(nullptr), blastBlocks(nullptr), limitWarned(false)
{
    typeId = kTypeIdParticleManager;
    SetName("Particle Manager");
}

ParticleManager::~ParticleManager()
{
    // The definitions and both pools are released before the global pointer is dropped, and that
    // pointer is dropped only if it still names this manager.
    Clear();
    if (g_particleManager == this) {
        g_particleManager = nullptr;
    }
}

template <typename Record>
struct ParticleManager::Pool {
    Record*& live;
    Record*& free;
    uint32_t& capacity;
    uint32_t& count;
    PoolBlock*& blocks;
    uint32_t limit;
    const char* tag;

    // Up to n more records, as far as the limit allows; false when none could be added.
    bool Grow(uint32_t n)
    {
        // The request is cut to what the limit still allows: with capacity 65500 and limit 65536,
        // a request for 128 adds only 36, and a full pool adds none.
        const uint32_t room = capacity < limit ? limit - capacity : 0;
        n = n < room ? n : room;
        if (n == 0) {
            return false;
        }
        void* block = MemAlloc(static_cast<uint32_t>(kBlockHeader + n * sizeof(Record)), tag, kTrackLineBuffer);
        if (block == nullptr) {
            LogWarningLine("%s failed", tag);
            return false;
        }
        // The block's first bytes hold the link to the block allocated before it, which is how
        // Release finds every block.
        static_cast<PoolBlock*>(block)->next = blocks;
        blocks = static_cast<PoolBlock*>(block);
        Record* records = RecordsOf<Record>(block);
        // Pushing from the last record down leaves records[0] on top, so Take hands a fresh block
        // out in address order.
        for (uint32_t i = n; i > 0; --i) {  // the block's first record on top
            records[i - 1].next = free;
            free = &records[i - 1];
        }
        capacity += n;
        return true;
    }

    Record* Take()
    {
        Record* record = free;
        if (record == nullptr) {
            return nullptr;
        }
        free = record->next;
        // The record comes from the singly linked free list, so previous is reset before it goes
        // to the head of the live list.
        record->previous = nullptr;
        record->next = live;
        if (live != nullptr) {
            live->previous = record;
        }
        live = record;
        ++count;
        return record;
    }

    void Give(Record* record)
    {
        if (record == nullptr) {
            return;
        }
        if (record->previous != nullptr) {
            record->previous->next = record->next;
        } else {
            live = record->next;
        }
        if (record->next != nullptr) {
            record->next->previous = record->previous;
        }
        record->next = free;
        free = record;
        --count;
    }

    // Every record back to the heap.
    void Release()
    {
        // Live records go back first, so the count falls to zero before the blocks holding them
        // are freed.
        while (live != nullptr) {
            Give(live);
        }
        for (PoolBlock* block = blocks; block != nullptr;) {
            PoolBlock* older = block->next;
            MemFree(block);
            block = older;
        }
        blocks = nullptr;
        // The free list pointed into the freed blocks, so it is emptied along with the capacity.
        free = nullptr;
        capacity = 0;
    }
};

ParticleManager::Pool<Particle> ParticleManager::ParticlePool()
{
    return {liveParticles,  freeParticles,  particleCapacity,    liveParticleCount,
            particleBlocks, kParticleLimit, "Particle expansion"};
}

ParticleManager::Pool<Blast> ParticleManager::BlastPool()
{
    return {liveBlasts, freeBlasts, blastCapacity, liveBlastCount, blastBlocks, kBlastLimit, "Blast expansion"};
}

void ParticleManager::Clear()
{
    ClearDefinitions();
    ParticlePool().Release();
    BlastPool().Release();
    // Reset so that after a clear the limit warning can be logged once more.
    limitWarned = false;
}

bool ParticleManager::GrowParticles(uint32_t n)
{
    if (ParticlePool().Grow(n)) {
        return true;
    }
    // Grow fails either at the limit or when allocation fails; only the limit case is logged here,
    // and only once until Clear.
    if (particleCapacity >= kParticleLimit && !limitWarned) {
        limitWarned = true;
        LogWarningLine("Particle limit of %u reached, no further particles", static_cast<unsigned>(kParticleLimit));
    }
    return false;
}

void ParticleManager::ReserveParticles(int32_t n)
{
    if (n > 0) {
        GrowParticles(static_cast<uint32_t>(n));
    }
}

void ParticleManager::ReserveBlasts(int32_t n)
{
    if (n > 0) {
        BlastPool().Grow(static_cast<uint32_t>(n));
    }
}

Particle* ParticleManager::NewParticle()
{
    // The pool grows only when every record is in use, by a block of 128 that is cut at the limit.
    if (liveParticleCount >= particleCapacity && !GrowParticles(kParticleBlock)) {
        return nullptr;
    }
    return ParticlePool().Take();
}

void ParticleManager::FreeParticle(Particle* particle)
{
    ParticlePool().Give(particle);
}

Blast* ParticleManager::NewBlast()
{
    // Blasts grow the same way, 32 at a time, with no limit warning.
    if (liveBlastCount >= blastCapacity && !BlastPool().Grow(kBlastBlock)) {
        return nullptr;
    }
    return BlastPool().Take();
}

void ParticleManager::FreeBlast(Blast* blast)
{
    BlastPool().Give(blast);
}

Particle* ParticleManager::Emit(ParticleDef* def, const Vector3* position, const Vector3* direction, float amount,
                                InstanceClass* target)
{
    if (def == nullptr) {
        return nullptr;
    }
    Particle* particle = NewParticle();
    if (particle == nullptr) {
        return nullptr;
    }
    // The raw direction is kept for the velocity, while the stored direction is normalized: given
    // (3,0,4), the direction becomes (0.6,0,0.8) and under kDirVel the velocity stays (3,0,4).
    const Vector3 given = VectorOr(direction);
    particle->amount = amount;
    particle->definition = def;
    particle->direction = given;
    particle->direction.Normalize();
    // The life varies from Life by a random multiple of LifeVariance.
    const float life = static_cast<float>(def->Life + Random::Signed(0) * def->LifeVariance);
    particle->life = life;
    particle->previousLife = life;
    particle->radius = def->InitRad;
    particle->position = VectorOr(position);
    particle->velocity = def->DirUse == kDirVel ? given : Vector3{0.0f, 0.0f, 0.0f};
    // AmountUse chooses what the amount scales: under kAmountAge an amount of 2 doubles the life,
    // under kAmountVel it doubles the starting velocity.
    if (def->AmountUse == kAmountAge) {
        particle->life *= amount;
    } else if (def->AmountUse == kAmountVel) {
        particle->velocity.Scale(amount);
    }
    // Two random directions are drawn in a fixed order, first for position and then for velocity,
    // each scaled per axis by its chaos vector; the velocity one is scaled again by 0.016.
    Vector3 chaos;
    Random::Direction(&chaos);
    chaos.MultiplyComponents(def->InitPosChaos);
    particle->position.Add(chaos);
    Random::Direction(&chaos);
    chaos.MultiplyComponents(def->InitVelChaos);
    chaos.Scale(0.016f);
    particle->velocity.Add(chaos);
    particle->target = target;
    return particle;
}

void ParticleManager::ApplyBlasts(Particle* particle) const
{
    for (const Blast* blast = liveBlasts; blast != nullptr; blast = blast->next) {
        Vector3 away = particle->position;
        away.Subtract(blast->centre);
        const double distance = away.Length();
        const double shell = blast->radius - distance;
        const double width = blast->radius * 0.01;
        // Only a thin shell inside the front pushes; distance is above 0 there.
        if (shell >= 0.0 && shell < width && width > 0.001) {
            const double k = shell / width * blast->strength;
            away.Scale(static_cast<float>(k * blast->strength / distance));
            particle->force.Add(away);
        }
    }
}

void ParticleManager::Update(float dt)
{
    for (Blast* blast = liveBlasts; blast != nullptr;) {
        Blast* next = blast->next;
        blast->radius += dt * blast->growthSpeed;
        // A blast is retired once its radius reaches 1.1 x maxRadius. Until then its strength
        // falls linearly with the radius: at radius 50 of 100 with an initial strength of 10 it is
        // 5.
        if (static_cast<double>(blast->radius) >= 1.1 * static_cast<double>(blast->maxRadius)) {
            FreeBlast(blast);
        } else {
            blast->strength = (1.0f - blast->radius / blast->maxRadius) * blast->initialStrength;
        }
        blast = next;
    }
    // The next particle is taken first: the run may free the one it runs. Particles it emits
    // go in at the head and wait for the next update.
    for (Particle* particle = liveParticles; particle != nullptr;) {
        Particle* next = particle->next;
        // The force is cleared before the blast pushes, so the definition's force function adds
        // only to this update's force.
        particle->force.Zero();
        ApplyBlasts(particle);
        if (particle->definition != nullptr && particle->definition->run != nullptr) {
            particle->definition->run(particle, dt);
        }
        particle = next;
    }
}

void ParticleManager::MoveParticles(float dx, float dy, float dz)
{
    for (Particle* particle = liveParticles; particle != nullptr; particle = particle->next) {
        particle->position.AddXYZ(dx, dy, dz);
    }
}

void ParticleManager::FreeParticlesOutside(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    for (Particle* particle = liveParticles; particle != nullptr;) {
        Particle* next = particle->next;
        const Vector3& p = particle->position;
        const bool outsideX = p.x < minX || p.x > maxX;
        const bool outsideY = p.y < minY || p.y > maxY;
        const bool outsideZ = p.z < minZ || p.z > maxZ;
        if (outsideX && outsideY && outsideZ) {
            FreeParticle(particle);
        }
        particle = next;
    }
}

void ParticleManager::SetScreenMapping(float newOriginX, float newOriginY, float newScreenX, float newScreenY,
                                       float newScale)
{
    originX = newOriginX;
    originY = newOriginY;
    screenX = newScreenX;
    screenY = newScreenY;
    scale = newScale;
}

ParticleDef* ParticleManager::NewDefinition()
{
    ParticleDef* def = NewTracked<ParticleDef>("ParticleDef");
    if (def == nullptr) {
        LogWarningLine("Failed to create particle definition");
        return nullptr;
    }
    // As a child of the manager the definition can be found by type by FindDefinition and
    // ClearDefinitions.
    AddChild(def);
    return def;
}

void ParticleManager::ClearDefinitions()
{
    // Particles go first because each one points at its definition.
    while (liveParticles != nullptr) {
        FreeParticle(liveParticles);
    }
    currentDefinition = nullptr;
    currentSpawn = nullptr;
    while (NodeClass* def = FindChildByType(kTypeIdParticleDef)) {
        Kill(def);
    }
    PurgeDead();
}

ParticleDef* ParticleManager::FindDefinition(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (NodeClass* node = FindChildByType(kTypeIdParticleDef); node != nullptr;
         node = FindChildByType(kTypeIdParticleDef, node)) {
        ParticleDef* def = static_cast<ParticleDef*>(node);
        // The match ignores case and the first match wins, so with duplicate names the later
        // definitions are never found.
        if (NameEqualNoCase(def->name, name)) {
            return def;
        }
    }
    return nullptr;
}

void ParticleManager::ClearTargetsOf(const InstanceClass* instance)
{
    if (instance == nullptr) {
        return;
    }
    for (Particle* particle = liveParticles; particle != nullptr; particle = particle->next) {
        if (particle->target == instance) {
            particle->target = nullptr;
        }
    }
}
