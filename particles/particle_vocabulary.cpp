/*
 * Resolves script words to particle ids by an exact, case-sensitive scan of two fixed tables, one
 * of function words and one of spawn-trigger words. ParticleWordId tries the function table and
 * then the triggers; SpawnTriggerId looks only at the triggers.
 */
#include "particles/particle_vocabulary.h"

#include <cstddef>
#include <cstring>

namespace {

struct ParticleWord {
    const char* word;
    int32_t id;
};

constexpr ParticleWord kParticleWords[] = {
    {"amount_none", kAmountNone},
    {"amount_age", kAmountAge},
    {"amount_vel", kAmountVel},
    {"amount_size", kAmountSize},
    {"dir_none", kDirNone},
    {"dir_vel", kDirVel},
    {"blast_none", kBlastNone},
    {"blast_force", kBlastForce},
    {"spawn_none", kSpawnNone},
    {"spawn_dir", kSpawnDir},
    {"spawn_op_dir", kSpawnOpDir},
    {"spawn_rand_sphere", kSpawnRandSphere},
    {"spawn_rand_hemi_dir", kSpawnRandHemiDir},
    {"spawn_rand_hemi_op_dir", kSpawnRandHemiOpDir},
    {"force_none", kForceNone},
    {"force_basic", kForceBasic},
    {"force_targ", kForceTarg},
    {"force_dir", kForceDir},
    {"move_none", kMoveNone},
    {"move_basic", kMoveBasic},
    {"run_none", kRunNone},
    {"run_basic", kRunBasic},
    {"run_collision", kRunCollision},
    {"dir_source_vel", kDirSourceVel},
    {"dir_source_force", kDirSourceForce},
    {"dir_source_dir", kDirSourceDir},
    {"dir_source_targ", kDirSourceTarg},
};

constexpr ParticleWord kTriggerWords[] = {
    {"Normal", kSpawnTriggerNormal},
    {"Death", kSpawnTriggerDeath},
    {"Hit", kSpawnTriggerHit},
};

// Linear scan; the first exact match wins, and a null word or no match gives kParticleWordUnknown.
template <size_t N>
int32_t LookUp(const ParticleWord (&table)[N], const char* word)
{
    if (word == nullptr) {
        return kParticleWordUnknown;
    }
    for (const ParticleWord& entry : table) {
        if (std::strcmp(entry.word, word) == 0) {
            return entry.id;
        }
    }
    return kParticleWordUnknown;
}

}  // namespace

int32_t ParticleWordId(const char* word)
{
    const int32_t id = LookUp(kParticleWords, word);
    // Ids from the two tables overlap: Death and amount_none are both 1, so the caller has to know
    // which kind of word it asked about.
    return id != kParticleWordUnknown ? id : LookUp(kTriggerWords, word);
}

int32_t SpawnTriggerId(const char* word)
{
    return LookUp(kTriggerWords, word);
}
