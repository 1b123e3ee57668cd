// The run function every definition uses, and the colour conversion it draws with.
#include <cmath>
#include <cstdint>

#include "particles/particle_def.h"
#include "particles/particle_manager.h"
#include "particles/particle_records.h"
#include "particles/particle_target.h"
#include "particles/particle_vocabulary.h"
#include "scene/scene_manager.h"

namespace {

// Bounds of the screen that 2D particles are culled against in Draw; a sprite is skipped only when
// its whole box lies outside them.
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;

// Points the particle along the definition's direction source. The target source falls back to
// velocity when there is no target. Any source not handled here, such as kDirSourceDir, leaves the
// direction as it was and is not normalised.
void PointDirection(Particle* particle, const ParticleDef* def)
{
    switch (def->DirSource) {
    case kDirSourceVel:
        particle->direction = particle->velocity;
        break;
    case kDirSourceForce:
        particle->direction = particle->force;
        break;
    case kDirSourceTarg: {
        Vector3 target;
        if (ParticleTargetPosition(particle->target, &target)) {
            target.Subtract(particle->position);
            particle->direction = target;
        } else {
            particle->direction = particle->velocity;
        }
        break;
    }
    default:
        return;  // the direction stays as it is
    }
    particle->direction.Normalize();
}

void RunSpawns(Particle* particle, ParticleDef* def, uint32_t trigger, float dt)
{
    // Capped at kMaxSpawnEffects so a larger spawnCount cannot index past the spawns array; a
    // count of zero or less runs none.
    const int32_t count = def->spawnCount < kMaxSpawnEffects ? def->spawnCount : kMaxSpawnEffects;
    for (int32_t i = 0; i < count; ++i) {
        SpawnEffect& spawn = def->spawns[i];
        if (spawn.trigger == trigger && spawn.function != nullptr) {
            spawn.function(particle, dt, spawn.definition, spawn.Chance, spawn.Number, spawn.Variance);
        }
    }
}

// How far through the definition's life the particle is. A definition without a life has
// nothing to run through and shows its end at once.
float LifeFraction(const Particle* particle, const ParticleDef* def)
{
    if (!(def->Life > 0.0f)) {
        return 1.0f;
    }
    // For example Life 4 and life 3 give 0.25. A life above Life gives a negative t, clamped to 0
    // below, and a life at or under zero gives 1.
    const float t = 1.0f - particle->life / def->Life;
    if (!(t > 0.0f)) {
        return 0.0f;
    }
    return t < 1.0f ? t : 1.0f;
}

void Draw(const Particle* particle, const ParticleDef* def, const ParticleManager* manager, float t)
{
    SceneManager* scene = g_sceneManager;
    if (scene == nullptr) {
        return;
    }
    // Each channel runs from InitColour to InitColour plus colourDelta over the life: r 0.2 with
    // delta 0.6 at t 0.5 gives 0.5, which becomes byte 127.
    const uint8_t r = ParticleColourByte(def->InitColour.r + t * def->colourDelta.r);
    const uint8_t g = ParticleColourByte(def->InitColour.g + t * def->colourDelta.g);
    const uint8_t b = ParticleColourByte(def->InitColour.b + t * def->colourDelta.b);
    const uint8_t a = ParticleColourByte(def->InitColour.a + t * def->colourDelta.a);
    const float factor = def->AmountUse == kAmountSize ? particle->amount : 1.0f;
    if (def->Is2D == 0) {
        scene->AddBillboard(&particle->position, particle->radius * factor, def->material, r, g, b, a);
        return;
    }
    if (manager == nullptr) {
        return;
    }
    const float sx = manager->ScreenX(particle->position.x);
    const float sy = manager->ScreenY(particle->position.y);
    const float size = particle->radius * manager->scale * factor;
    // Overlap test on the sprite's square: at sx -10 with size 15 the right edge is at 5, so the
    // sprite is still drawn.
    if (sx + size > 0.0f && sx - size < kScreenWidth && sy + size > 0.0f && sy - size < kScreenHeight) {
        scene->DrawRotatedSprite(sx, sy, def->depth, def->material, particle->direction.x, particle->direction.y, r, g,
                                 b, a, size);
    }
}

}  // namespace

uint8_t ParticleColourByte(float value)
{
    const float scaled = value * 255.0f;
    int32_t whole;
    if (std::isnan(scaled)) {
        whole = 0;
    } else if (scaled >= 2147483647.0f) {
        whole = INT32_MAX;
    } else if (scaled <= -2147483648.0f) {
        whole = INT32_MIN;
    } else {
        whole = static_cast<int32_t>(scaled);  // toward zero
    }
    // Only the low eight bits are kept, so out-of-range values wrap rather than saturate: 2.0
    // gives 510, kept as 254, and -0.1 gives -25, kept as 231.
    return static_cast<uint8_t>(static_cast<uint32_t>(whole) & 0xFFu);
}

void DefaultParticleUpdate(Particle* particle, float dt)
{
    // Order per update: force, move, direction, normal spawns, radius, draw, then ageing. The
    // drawn frame therefore uses the life from before this update's dt is taken off.
    ParticleDef* def = particle != nullptr ? particle->definition : nullptr;
    if (def == nullptr) {
        return;
    }
    if (def->force != nullptr) {
        def->force(particle, dt);
    }
    if (def->move != nullptr) {
        def->move(particle, dt);
    }
    PointDirection(particle, def);
    RunSpawns(particle, def, kSpawnTriggerNormal, dt);
    const float t = LifeFraction(particle, def);
    // InitRad 1 and radiusDelta 3 at t 0.25 give a radius of 1.75.
    particle->radius = def->InitRad + t * def->radiusDelta;
    Draw(particle, def, g_particleManager, t);
    particle->previousLife = particle->life;
    particle->life -= dt;
    // A life that is not a number ends too, or the particle would never go.
    if (!(particle->life > 0.0f)) {
        // Death spawns fire before the particle is freed, while its fields still hold this
        // update's values; freeing needs the manager.
        RunSpawns(particle, def, kSpawnTriggerDeath, dt);
        if (g_particleManager != nullptr) {
            g_particleManager->FreeParticle(particle);
        }
    }
}
