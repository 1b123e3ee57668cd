// Pickups: the 200 slots, the weighted draw of a type by level, placement and spacing, drift
// and timers, the eight effects and the bonus popup.
#include <algorithm>
#include <cmath>

#include "foundation/frame_clock.h"
#include "foundation/random.h"
#include "game/core_state.h"
#include "game/game_field.h"
#include "game/manager_lookups.h"

namespace {

struct PickupTypeInfo {
    const char* displayName;
    const char* icon;
};

constexpr PickupTypeInfo kPickupTypes[kPickupTypeCount] = {
    {"Death", "Pickup_S.tga"},      {"Energy", "Pickup_M.tga"},      {"Speed Up", "Pickup_FA.tga"},
    {"Slow Down", "Pickup_SL.tga"}, {"Spawner", "Pickup_E.tga"},     {"Thinner", "Pickup_T.tga"},
    {"Fattener", "Pickup_W.tga"},   {"1000 Points", "Pickup_P.tga"},
};

// Rows by level (0..9), one weight per type in type order.
constexpr int32_t kWeightTable[kWeightLevels][kPickupTypeCount] = {
    {0, 5, 0, 0, 1, 0, 0, 0}, {1, 3, 1, 0, 1, 0, 0, 0}, {2, 3, 1, 0, 1, 0, 0, 0}, {2, 2, 1, 1, 3, 0, 0, 1},
    {3, 3, 2, 1, 4, 1, 1, 0}, {6, 2, 2, 0, 0, 1, 1, 1}, {6, 3, 2, 0, 0, 1, 1, 1}, {0, 2, 5, 0, 1, 1, 1, 0},
    {1, 2, 0, 4, 0, 0, 0, 1}, {4, 1, 4, 1, 1, 1, 1, 1},
};

// The speed steps are single precision's 0.1, widened.
constexpr double kSpeedStep = static_cast<double>(0.1f);

void AddRootEffect(float x, float y, float targetX, float targetY, float life, MaterialClass* material)
{
    if (g_coreState != nullptr) {
        g_coreState->AddEffect(x, y, targetX, targetY, 64.0f, 5.0f, life, material);
    }
}

}  // namespace

const char* PickupDisplayName(uint32_t type)
{
    return type < kPickupTypeCount ? kPickupTypes[type].displayName : "";
}

const char* PickupIconName(uint32_t type)
{
    return type < kPickupTypeCount ? kPickupTypes[type].icon : "";
}

void GameField::FillWeightTable()
{
    for (int row = 0; row < kWeightLevels; ++row) {
        for (int type = 0; type < static_cast<int>(kPickupTypeCount); ++type) {
            weights[row][type] = kWeightTable[row][type];
        }
    }
}

int32_t GameField::Weight(int32_t levelRow, uint32_t type) const
{
    if (levelRow < 0 || levelRow >= kWeightLevels || type >= kPickupTypeCount) {
        return 0;
    }
    return weights[levelRow][type];
}

Pickup* GameField::SpawnRandomPickup(float spread)
{
    // Draw a pickup type by the weights of the current level.
    const int32_t* row = weights[std::clamp(level, 0, kWeightLevels - 1)];
    int32_t total = 0;
    for (int type = 0; type < static_cast<int>(kPickupTypeCount); ++type) {
        total += row[type];
    }
    const int32_t drawn = static_cast<int32_t>(Random::Int(static_cast<uint32_t>(total)));
    int32_t running = 0;
    int32_t chosen = -1;
    for (int type = 0; type < static_cast<int>(kPickupTypeCount) && chosen < 0; ++type) {
        running += row[type];
        if (running > drawn) {
            chosen = type;
        }
    }
    if (chosen < 0) {
        return nullptr;
    }
    // The draws go Int, Unit, Int, then the drift's Unit.
    const float placedRadius = static_cast<float>(Random::Unit(0)) * spread + radius + width + 50.0f;
    const int32_t angleDeg = static_cast<int32_t>(Random::Int(360));
    // Place the pickup.
    return AddPickup(static_cast<uint32_t>(chosen), placedRadius, angleDeg);
}

Pickup* GameField::AddPickup(uint32_t type, float pickupRadius, int32_t angleDeg)
{
    // A place under the cut-off would be swept at once; it is refused.
    float x, y;
    if (!PolarToScreen(pickupRadius, angleDeg, &x, &y)) {
        return nullptr;
    }
    // Refuse a place too near another pickup.
    for (Pickup& other : pickups) {
        float ox, oy;
        if (other.active == 0 || !PolarToScreen(other.radius, other.angle, &ox, &oy)) {
            continue;
        }
        const float dx = ox - x;
        const float dy = oy - y;
        if (std::sqrt(dx * dx + dy * dy) < kPickupSpacing) {
            return nullptr;
        }
    }
    // Take a free slot.
    Pickup* slot = nullptr;
    for (Pickup& candidate : pickups) {
        if (candidate.active == 0) {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr) {
        return nullptr;
    }
    // Fill in the new pickup.
    *slot = Pickup{};
    slot->active = 1;
    slot->type = type;
    slot->radius = pickupRadius;
    slot->angle = angleDeg;
    slot->timer = 0.5f;
    ++activePickups;
    // From level two pickups drift.
    if (level > 1) {
        slot->drift = Random::Unit(0) * std::min(level, 10) * 0.2;
    }
    return slot;
}

void GameField::UpdatePickup(Pickup* p)
{
    if (p == nullptr || p->active == 0) {
        return;
    }
    // Count the timer down and drift the angle, kept in [0, 360).
    p->timer -= CurrentFrameTime();
    p->angle += p->drift;
    if (p->angle < 0.0) {
        p->angle += 360.0;
    } else if (p->angle >= 360.0) {
        p->angle -= 360.0;
    }
    // A collected pickup goes once its timer runs out.
    if (p->timer <= 0.0f) {
        p->timer = 0.0f;
        if (p->collected != 0) {
            p->active = 0;
            --activePickups;
        }
    }
    // A pickup under the cut-off is collected.
    if (p->radius < cutOff) {
        MarkCollected(p);
    }
}

void GameField::MarkCollected(Pickup* p)
{
    if (p == nullptr || p->active == 0 || p->collected != 0) {
        return;
    }
    p->collected = 1;
    p->timer = 2.0f;
}

void GameField::AddBonus(int32_t points)
{
    // Only positive bonuses exist; anything else would shrink a popup the player earned.
    if (points <= 0) {
        return;
    }
    if (bonusTimer < 0.00001f) {
        bonusTimer = 5.0f;
        bonusPoints = points;
        bonusCount = 1;
    } else {
        bonusPoints += points;
        ++bonusCount;
    }
}

void GameField::ApplyPickupEffect(Pickup* p, float headX, float headY, float pickupX, float pickupY)
{
    MaterialClass* icon = iconMaterials[p->type < kPickupTypeCount ? p->type : 0];
    switch (p->type) {
    case kPickupDeath:
        for (int i = 0; i < 10; ++i) {
            AddRootEffect(pickupX, pickupY, -1.0f, -1.0f, 16.0f, icon);
        }
        gameOver = 1;
        PlayRootSound(kSoundBadhit);
        break;
    case kPickupEnergy:
        energy += 100.0f;
        for (int i = 0; i < 5; ++i) {
            AddRootEffect(headX, headY, 400.0f, 300.0f, 8.0f, icon);
        }
        PlayRootSound(kSoundPickup);
        break;
    case kPickupSpeedUp:
        ++speedStreak;
        AddBonus(250 * speedStreak);
        speed += kSpeedStep;
        PlayRootSound(kSoundPickup);
        break;
    case kPickupSlowDown:
        speedStreak = std::max(speedStreak - 1, 0);
        speed -= kSpeedStep;
        if (speed < 1.0) {
            speed = 1.0;
        }
        PlayRootSound(kSoundBadPickup);
        break;
    case kPickupSpawner:
        PlayRootSound(kSoundSpawn);
        for (Pickup*& child : p->children) {
            child = SpawnRandomPickup(100.0f);
        }
        PlayRootSound(kSoundPickup);
        break;
    case kPickupThinner:
        if (width > 3.0f) {
            width -= 2.0f;
        }
        PlayRootSound(kSoundPickup);
        break;
    case kPickupFattener:
        if (width < 31.0f) {
            width += 2.0f;
        }
        PlayRootSound(kSoundBadPickup);
        break;
    case kPickupPoints:
        AddBonus(1000);
        PlayRootSound(kSoundPickup);
        break;
    default:
        break;
    }
}
