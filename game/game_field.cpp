/*
 * Runs one game's rules each frame. Reset and SetRates prepare the field, Start places the head
 * and the first pickups, and Update moves the head, scores, collects pickups and trims the trail.
 * A per-degree ring of the trail's outermost radius drives the collision test, and a linked
 * history of trail nodes, drawn from a pooled free list, records where the trail turned. After a
 * hit, Update runs a death sequence instead until the trail list is empty and no pickups remain
 * active, then sets finished.
 */
#include "game/game_field.h"

#include <cmath>
#include <new>

#include "foundation/frame_clock.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/random.h"
#include "game/core_state.h"
#include "game/manager_lookups.h"

namespace {

// The level rate's constant, as single precision widens it (0.000199999995).
constexpr double kLevelFactor = static_cast<double>(0.0002f);
// Rounded to single precision and then widened, so the angle conversion matches a float product.
constexpr double kDegreesToRadians = static_cast<double>(static_cast<float>(3.14159265358979323846 / 180.0));
// Shares of the remaining distance the view and the energy bar cover each frame.
constexpr float kViewEase = 0.2f;
constexpr float kShownEnergyEase = 0.05f;
// The head is kept this far above the bottom of the view.
constexpr float kHeadViewMargin = 200.0f;
// How far the trail's cut-off moves outward each frame of the death sequence.
constexpr float kDeathSweepStep = 5.0f;

HistNode* NewHistNode()
{
    return new (std::nothrow) HistNode;
}

// GrowHistPool calls this for each new node and treats a null result as the pool failing to grow.
HistNodeAllocator g_histNodeAllocator = NewHistNode;

}  // namespace

void GameField::SetHistNodeAllocator(HistNodeAllocator allocator)
{
    // Passing null restores the default allocator.
    g_histNodeAllocator = allocator != nullptr ? allocator : NewHistNode;
}

// The history pointers are zeroed before Reset, because Reset's FreeAllHistory walks them.
GameField::GameField() : histOldest(nullptr), histNewest(nullptr), histFree(nullptr), histInUse(0), histCapacity(0)
{
    Reset();
}

GameField::~GameField()
{
    // Reset releases every pooled history node back through MemTrackDelete and delete.
    Reset();
}

void GameField::Reset()
{
    // With every degree at 0, the first collision test at a degree compares the head's radius
    // against the width alone.
    for (float& entry : ring) {
        entry = 0.0f;
    }
    headAngle = 0.0;
    turnAngle = 0.0;
    spin = 180.0;
    speed = 0.0;
    for (Pickup& p : pickups) {
        p = Pickup{};
    }
    // Reset looks up the materials and refills the weight table each time it runs, including from
    // the constructor and the destructor.
    FindMaterials();
    FillWeightTable();
    FreeAllHistory();
    scoreToLevel = 0.0f;
    width = 0.1f;
    radius = 0.0f;
    viewOffset = viewTarget = cutOff = 0.0f;
    maxRadius = 0.0f;
    speedStreak = 0;
    outwardStep = inwardStep = 0.0f;
    shownEnergy = 0.0f;
    energy = 0.0f;
    score = 0;
    command = kFieldAdvance;
    activePickups = 0;
    level = 0;
    levelValue = 0.0f;
    playTime = 0.0f;
    bonusTimer = 0.0f;
    bonusPoints = 0;
    // A count of 1 leaves the bonus points unscaled when PayBonusWhenDue multiplies them.
    bonusCount = 1;
    bandWidths[0] = bandWidths[1] = 0.0f;
    scrollOffsets[0] = scrollOffsets[1] = 0.0f;
    blinkTime = 0.0f;
    currentDepth = 0.0f;
    paused = 0;
    gameOver = 0;
    finished = 0;
    running = 1;
    // The first frame lays the trail's first node.
    needTrailNode = 1;
}

void GameField::FreeAllHistory()
{
    // Live nodes join the free list first, so the next loop deletes every node exactly once,
    // whether it was in use or spare.
    while (histOldest != nullptr) {
        HistNode* node = histOldest;
        histOldest = node->next;
        node->next = histFree;
        histFree = node;
    }
    while (histFree != nullptr) {
        HistNode* node = histFree;
        histFree = node->next;
        MemTrackDelete(node);
        delete node;
    }
    histOldest = histNewest = histFree = nullptr;
    histInUse = 0;
    histCapacity = 0;
}

void GameField::SetRates(float scoreToLevelRate, float trailWidth)
{
    scoreToLevel = scoreToLevelRate;
    width = trailWidth;
    // The field stays stopped until Start sets running again; Update returns early while running
    // is 0.
    running = 0;
    score = 0;
    maxRadius = 0.0f;
}

void GameField::Start(float startRadius, double startSpeed, float startEnergy)
{
    radius = startRadius;
    speed = startSpeed;
    energy = startEnergy;
    running = 1;
    finished = 0;
    // Ten pickups with a spread of 400 are placed before the first update.
    for (int i = 0; i < 10; ++i) {
        SpawnRandomPickup(400.0f);
    }
}

void GameField::SetCommand(int32_t newCommand)
{
    // Once a frame has a command other than Advance, only Hold can replace it. For example,
    // Outward followed by Spawn in the same frame keeps Outward.
    if (command == kFieldAdvance || newCommand == kFieldHold) {
        command = newCommand;
    }
}

uint8_t GameField::TogglePause()
{
    paused = paused != 0 ? 0 : 1;
    return paused;
}

void GameField::RefreshTurnAngle()
{
    turnAngle = std::fmod(headAngle, 360.0);
}

void GameField::Update()
{
    const float dt = CurrentFrameTime();
    // Rounding to the nearest degree can reach 360, which the modulo folds back: turnAngle 359.6
    // gives 360 and then slot 0.
    const int32_t ringUnderHead = static_cast<int32_t>(turnAngle + 0.5) % kRingDegrees;
    // Clearing the command here keeps a command given while paused or stopped from acting on the
    // next live frame.
    if (paused != 0 || running == 0 || finished != 0) {
        command = kFieldAdvance;
        return;
    }
    playTime += dt;
    // Truncating the product in single precision would put 5,000 points at level 1.
    const double unrounded = static_cast<double>(score) * static_cast<double>(scoreToLevel) * kLevelFactor;
    // For example, score 10,000 at rate 1 gives 1.99999995, so level 1 and levelValue near 2.
    level = static_cast<int32_t>(unrounded);
    levelValue = static_cast<float>(unrounded);
    for (Pickup& p : pickups) {
        if (p.active != 0) {
            UpdatePickup(&p);
        }
    }
    // Pickups keep updating after a hit, but the view, energy display and commands stop with this
    // return.
    if (gameOver != 0) {
        RunDeathSequence();
        return;
    }
    PayBonusWhenDue(dt);
    if (g_coreState != nullptr) {
        g_coreState->SetBackgroundTarget(levelValue, 0);
    }
    // Each frame covers a fifth of the remaining gap; a gap of 100 shrinks to 80 and then to 64.
    viewOffset += (viewTarget - viewOffset) * kViewEase;
    cutOff = viewOffset;
    shownEnergy += (energy - shownEnergy) * kShownEnergyEase;
    switch (command) {
    case kFieldAdvance:
        Advance(ringUnderHead, dt);
        break;
    case kFieldHold:
        // Hold spins the view by the speed while the head keeps its angle, and still tests for
        // hits.
        spin += speed;
        CheckCollisions();
        break;
    case kFieldSpawn:
        PlayRootSound(kSoundSpawn);
        SpawnRandomPickup(2.0f * width);
        break;
    case kFieldOutward:
        MoveRadially(true);
        break;
    case kFieldInward:
        MoveRadially(false);
        break;
    default:
        break;
    }
    // The target only rises, following the head once it is more than the margin above the view.
    if (radius - kHeadViewMargin > viewOffset) {
        viewTarget = radius - kHeadViewMargin;
    }
    // The view never moves back inward, so trail below it is never drawn again.
    if (viewOffset > 0.0f) {
        PopHistoryBelow(viewOffset);
    } else {
        viewOffset = 0.0f;
    }
    // A command lasts one frame.
    command = kFieldAdvance;
}

void GameField::PayBonusWhenDue(float dt)
{
    // A zero or negative timer means no bonus is pending.
    if (bonusTimer <= 0.0f) {
        return;
    }
    bonusTimer -= dt;
    if (bonusTimer <= 0.0f) {
        score += bonusPoints * bonusCount;
        bonusTimer = 0.0f;
        bonusPoints = 0;
        bonusCount = 1;
    }
}

void GameField::Advance(int32_t ringUnderHead, float dt)
{
    // The ring keeps the trail's outermost radius at each degree, which the collision test reads.
    if (ring[ringUnderHead] < radius) {
        ring[ringUnderHead] = radius;
    }
    // The flag is set by each radial move, so a node marks the point where the head turns back to
    // circling.
    if (needTrailNode != 0) {
        if (AppendHistory(radius, headAngle) == nullptr) {
            // Without its trail the field cannot go on; the game ends here.
            LogErrorLine("Trail node cannot be allocated : %d nodes in use", histInUse);
            gameOver = 1;
            return;
        }
        needTrailNode = 0;
    }
    // Steps of at most one degree, so that the collision test meets every ring entry passed.
    double rest = speed;
    // Each whole degree is stepped and tested, and the remainder is stepped last. A speed of 2.5
    // gives steps of 1, 1 and 0.5; a speed of 2.0 gives 1 and then 1.
    while (rest > 1.0) {
        // The steps still run down after a hit, but the angle stops where the hit happened.
        if (gameOver == 0) {
            headAngle += 1.0;
            RefreshTurnAngle();
            CheckCollisions();
        }
        rest -= 1.0;
    }
    if (gameOver == 0) {
        headAngle += rest;
        RefreshTurnAngle();
        CheckCollisions();
    }
    // The chance of a random pickup falls with each one already out.
    if (activePickups < kRandomSpawnLimit) {
        const double u = Random::Unit(0);
        // The chance per frame is scaled by the frame time. With 10 pickups out and dt 0.016, it
        // is (1 - 0.5) * 0.016 = 0.008.
        if (u < (1.0 - 0.05 * activePickups) * dt) {
            PlayRootSound(kSoundSpawn);
            SpawnRandomPickup(200.0f);
        }
    }
    // A radial move after a frame without one starts again from the smallest step.
    outwardStep = width;
    inwardStep = width;
}

void GameField::MoveRadially(bool outward)
{
    spin += speed;
    if (outward) {
        inwardStep = width;
        // Consecutive frames in one direction grow the step by 0.02, capped by the remaining
        // energy. With width 0.1 and enough energy, the first outward frame moves 0.12.
        outwardStep = std::fmin(outwardStep + 0.02f, energy);
        radius += outwardStep;
        energy -= outwardStep;
        if (radius > maxRadius) {
            // Only new ground past the best radius scores, at 10 points per unit, truncated. A
            // gain of 0.12 scores 1.
            score += static_cast<int32_t>((radius - maxRadius) * 10.0f);
            maxRadius = radius;
        }
    } else {
        outwardStep = width;
        inwardStep = std::fmin(inwardStep + 0.02f, energy);
        radius -= inwardStep;
        energy -= inwardStep;
    }
    CheckCollisions();
    needTrailNode = 1;
    // The 0.5 cap applies to the next frame's step; the step just taken may have exceeded it.
    float& step = outward ? outwardStep : inwardStep;
    if (step > 0.5f) {
        step = 0.5f;
    }
}

void GameField::RunDeathSequence()
{
    if (g_coreState != nullptr) {
        g_coreState->SetBackgroundTarget(0.0f, 0);
    }
    // The pickups the sweep passes count as collected.
    cutOff += kDeathSweepStep;
    for (Pickup& p : pickups) {
        if (p.active != 0 && p.radius < cutOff) {
            MarkCollected(&p);
        }
    }
    // One trail node goes each frame, so a long trail makes the sequence last longer.
    PopOldestHistory();
    if (histOldest == nullptr && activePickups == 0) {
        finished = 1;
    }
    command = kFieldAdvance;
}

void GameField::CheckCollisions()
{
    // Hitting the trail ends the game.
    const int32_t index = static_cast<int32_t>(turnAngle + 0.5) % kRingDegrees;
    // A hit comes when the head is within one width of the outermost trail at this degree. With
    // ring 100 and width 0.1, a radius of 100.05 ends the game and 100.2 does not.
    if (ring[index] + width > radius) {
        gameOver = 1;
        PlayRootSound(kSoundBadhit);
        return;
    }
    // Collect the pickups the head touches. The reach follows the width as it is at each
    // slot, since a Fattener or Thinner taken earlier in this call changes it.
    for (Pickup& p : pickups) {
        if (p.active == 0 || p.collected != 0) {
            continue;
        }
        float headX, headY, pickupX, pickupY;
        // Both points are compared in screen space, so a pickup hidden under the cut-off can never
        // be touched.
        if (!PolarToScreen(radius, headAngle, &headX, &headY) ||
            !PolarToScreen(p.radius, p.angle, &pickupX, &pickupY)) {
            continue;
        }
        const float dx = pickupX - headX;
        const float dy = pickupY - headY;
        // With width 0.1, the reach is 8.05.
        const float reach = (width + 16.0f) * 0.5f;
        if (std::sqrt(dx * dx + dy * dy) < reach) {
            ApplyPickupEffect(&p, headX, headY, pickupX, pickupY);
            MarkCollected(&p);
        }
    }
}

bool GameField::PolarToScreen(float pointRadius, double angleDeg, float* x, float* y) const
{
    // The screen radius adds 30 to keep clear of the centre disc. A point exactly at the view
    // offset gives 30 and is hidden.
    const float s = pointRadius + 30.0f - viewOffset;
    if (s <= 30.0f) {
        return false;
    }
    // Angles are taken relative to spin plus the head angle. With the initial spin of 180, the
    // head itself gets a = 180 degrees, so it draws at x 400 and y 300 - s, straight along the
    // negative y axis from the centre.
    const double a = std::fmod(angleDeg + 360.0 - (spin + headAngle), 360.0) * kDegreesToRadians;
    *x = static_cast<float>(400.0 - std::sin(a) * s);
    *y = static_cast<float>(300.0 + std::cos(a) * s);
    return true;
}

HistNode* GameField::AllocHistNode()
{
    // The pool grows by kHistPoolStep when every node is in use. A partial growth still leaves
    // usable nodes, so null comes only when the free list is empty.
    if (histInUse >= histCapacity) {
        GrowHistPool(kHistPoolStep);
    }
    HistNode* node = histFree;
    if (node == nullptr) {
        return nullptr;
    }
    histFree = node->next;
    node->next = nullptr;
    ++histInUse;
    return node;
}

bool GameField::GrowHistPool(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        HistNode* node = g_histNodeAllocator();
        if (node == nullptr) {
            // Nodes added before the failure stay on the free list and in histCapacity.
            return false;
        }
        MemTrackNew(node, sizeof(HistNode), "HistNode", kTrackLineObject);
        node->next = histFree;
        histFree = node;
        ++histCapacity;
    }
    return true;
}

void GameField::FreeHistNode(HistNode* node)
{
    if (node == nullptr) {
        return;
    }
    node->next = histFree;
    histFree = node;
    // Callers must pass only nodes taken from AllocHistNode, or histInUse drifts.
    --histInUse;
}

HistNode* GameField::AppendHistory(float nodeRadius, double nodeAngle)
{
    HistNode* node = AllocHistNode();
    if (node == nullptr) {
        return nullptr;
    }
    // An empty list gets the node as both its oldest and newest entry.
    if (histNewest != nullptr) {
        histNewest->next = node;
    } else {
        histOldest = node;
    }
    histNewest = node;
    node->radius = nodeRadius;
    node->angle = nodeAngle;
    return node;
}

void GameField::PopOldestHistory()
{
    HistNode* node = histOldest;
    if (node == nullptr) {
        return;
    }
    histOldest = node->next;
    // Emptying the list clears the newest pointer too, so AppendHistory starts a fresh list.
    if (histOldest == nullptr) {
        histNewest = nullptr;
    }
    FreeHistNode(node);
}

void GameField::PopHistoryBelow(float limit)
{
    // Radii are tested from the oldest node, and the walk stops at the first node at or above the
    // limit, even if later nodes lie below it.
    while (histOldest != nullptr && histOldest->radius < limit) {
        PopOldestHistory();
    }
}

void GameField::FindMaterials()
{
    // One icon material is stored per pickup type, indexed by the type value.
    for (uint32_t type = 0; type < kPickupTypeCount; ++type) {
        iconMaterials[type] = FindGameMaterial(PickupIconName(type));
    }
    playerMaterial = FindGameMaterial("Player.tga");
    highlightMaterial = FindGameMaterial("Highlight.tga");
    surroundMaterial = FindGameMaterial("Surround.tga");
    centreMaterial = FindGameMaterial("Centre.tga");
}
