#pragma once
// GameField: the rules of one game. The head circles the screen centre in polar coordinates,
// leaving a trail; every whole degree remembers the largest radius the trail passed at, and
// coming round to a degree less than one trail width beyond it ends the game. Moving outward
// costs energy and scores; pickups lie beyond the head. A plain object owned by the play
// state, updated and drawn once a frame; it reaches the root game state for sounds, effect
// sprites and the background level.
#include <cstdint>

class MaterialClass;

enum FieldCommand : int32_t {
    kFieldAdvance = 0,
    kFieldHold = 1,
    kFieldSpawn = 2,
    kFieldOutward = 3,
    kFieldInward = 4,
};

enum PickupType : uint32_t {
    kPickupDeath = 0,
    kPickupEnergy = 1,
    kPickupSpeedUp = 2,
    kPickupSlowDown = 3,
    kPickupSpawner = 4,
    kPickupThinner = 5,
    kPickupFattener = 6,
    kPickupPoints = 7,
    kPickupTypeCount = 8,
};

// The help panel's name and the icon texture of a pickup type; "" for a type out of range.
const char* PickupDisplayName(uint32_t type);
const char* PickupIconName(uint32_t type);

constexpr int kRingDegrees = 360;
constexpr int kPickupSlots = 200;
constexpr int kWeightLevels = 10;
constexpr int kSpawnerChildren = 5;
constexpr int32_t kHistPoolStep = 256;
constexpr int32_t kRandomSpawnLimit = 20;
constexpr float kPickupSpacing = 48.0f;

struct HistNode {
    HistNode* next;
    float radius;
    double angle;  // the head angle when the node was appended
};

struct Pickup {
    uint32_t type;
    float radius;
    double angle;  // [0, 360)
    double drift;  // degrees per frame
    uint8_t active;
    uint8_t collected;
    float timer;  // seconds: 0.5 when placed, 2.0 when collected, down to 0
    Pickup* children[kSpawnerChildren];
};

// Where a trail node comes from; tests swap it to make the pool fail to grow.
typedef HistNode* (*HistNodeAllocator)();

class GameField {
public:
    GameField();
    ~GameField();
    GameField(const GameField&) = delete;
    GameField& operator=(const GameField&) = delete;

    void Reset();
    void SetRates(float scoreToLevel, float trailWidth);
    void Start(float startRadius, double startSpeed, float startEnergy);
    void Update();
    void Draw();

    void SetCommand(int32_t newCommand);
    uint8_t TogglePause();
    void SetPaused(uint8_t on) { paused = on != 0 ? 1 : 0; }
    uint8_t IsPaused() const { return paused; }
    uint8_t IsGameOver() const { return gameOver; }
    uint8_t IsFinished() const { return finished; }
    uint8_t IsRunning() const { return running; }
    int32_t GetScore() const { return score; }
    void AddScore(int32_t points) { score += points; }

    // False, with nothing written, for a point hidden under the cut-off circle.
    bool PolarToScreen(float pointRadius, double angleDeg, float* x, float* y) const;
    void CheckCollisions();

    // Trail history.
    HistNode* AppendHistory(float nodeRadius, double nodeAngle);
    void PopOldestHistory();
    void PopHistoryBelow(float limit);
    HistNode* AllocHistNode();
    void FreeHistNode(HistNode* node);
    bool GrowHistPool(int32_t count);
    static void SetHistNodeAllocator(HistNodeAllocator allocator);

    // Pickups.
    Pickup* SpawnRandomPickup(float spread);
    Pickup* AddPickup(uint32_t type, float pickupRadius, int32_t angleDeg);
    void UpdatePickup(Pickup* p);
    static void MarkCollected(Pickup* p);
    void AddBonus(int32_t points);

    // Drawing pieces.
    void DrawArc(float cx, float cy, float rIn, float rOut, float a0Deg, float a1Deg, uint8_t r, uint8_t g, uint8_t b);
    void DrawRadialJoin(float radius1, float radius2, float halfWidth, float angleDeg, float joinWidth, uint8_t r,
                        uint8_t g, uint8_t b);
    void DrawPlayer();
    void DrawPickup(Pickup* p);

    // Read back by the play state, the drawing and tests.
    double HeadAngle() const { return headAngle; }
    double TurnAngle() const { return turnAngle; }
    double Spin() const { return spin; }
    double Speed() const { return speed; }
    float Radius() const { return radius; }
    float Width() const { return width; }
    float Energy() const { return energy; }
    float ShownEnergy() const { return shownEnergy; }
    float MaxRadius() const { return maxRadius; }
    float OutwardStep() const { return outwardStep; }
    float InwardStep() const { return inwardStep; }
    int32_t Level() const { return level; }
    float LevelValue() const { return levelValue; }
    float Ring(int32_t degree) const { return ring[((degree % kRingDegrees) + kRingDegrees) % kRingDegrees]; }
    float ViewOffset() const { return viewOffset; }
    float ViewTarget() const { return viewTarget; }
    float CutOff() const { return cutOff; }
    float PlayTime() const { return playTime; }
    int32_t Command() const { return command; }
    int32_t SpeedStreak() const { return speedStreak; }
    float BonusTimer() const { return bonusTimer; }
    int32_t BonusPoints() const { return bonusPoints; }
    int32_t BonusCount() const { return bonusCount; }
    int32_t ActivePickups() const { return activePickups; }
    Pickup* GetPickup(int32_t slot) { return slot >= 0 && slot < kPickupSlots ? &pickups[slot] : nullptr; }
    const HistNode* OldestNode() const { return histOldest; }
    const HistNode* NewestNode() const { return histNewest; }
    int32_t NodesInUse() const { return histInUse; }
    int32_t PoolCapacity() const { return histCapacity; }
    int32_t Weight(int32_t levelRow, uint32_t type) const;

    // Setters for tests and tools that need a field in a given state.
    void SetEnergy(float value) { energy = value; }
    void SetWidth(float value) { width = value; }
    void SetSpeed(double value) { speed = value; }
    void SetRadius(float value) { radius = value; }
    void SetScore(int32_t value) { score = value; }
    void SetViewOffset(float value) { viewOffset = cutOff = value; }

private:
    void FillWeightTable();
    void FindMaterials();
    void FreeAllHistory();
    void RefreshTurnAngle();
    void Advance(int32_t ringUnderHead, float dt);
    // Pays the bonus once its timer runs out.
    void PayBonusWhenDue(float dt);
    void MoveRadially(bool outward);
    void RunDeathSequence();
    void ApplyPickupEffect(Pickup* p, float headX, float headY, float pickupX, float pickupY);
    void DrawBands();
    void DrawBonusPopup();
    void DrawTrail();
    void DrawCentreAndGauge(float dt);
    void QueueQuad(const float* xs, const float* ys, const float* us, const float* vs, uint8_t r, uint8_t g, uint8_t b);

    // Head and trail.
    double headAngle;
    double turnAngle;
    double spin;
    double speed;
    float radius;
    float width;
    float outwardStep;
    float inwardStep;
    float energy;
    int32_t score;
    float maxRadius;
    float scoreToLevel;
    int32_t level;
    float levelValue;  // the unrounded level of the last update
    float ring[kRingDegrees];
    HistNode* histOldest;
    HistNode* histNewest;
    HistNode* histFree;
    int32_t histInUse;
    int32_t histCapacity;
    uint8_t needTrailNode;

    // View.
    float viewOffset;
    float viewTarget;
    float cutOff;

    // Frame and state.
    int32_t command;
    uint8_t paused;
    uint8_t running;
    uint8_t gameOver;
    uint8_t finished;
    float playTime;
    float shownEnergy;

    // Pickups.
    Pickup pickups[kPickupSlots];
    int32_t activePickups;
    int32_t weights[kWeightLevels][kPickupTypeCount];
    int32_t speedStreak;
    float bonusTimer;
    int32_t bonusPoints;
    int32_t bonusCount;

    // Drawing.
    MaterialClass* iconMaterials[kPickupTypeCount];
    MaterialClass* playerMaterial;
    MaterialClass* highlightMaterial;
    MaterialClass* surroundMaterial;
    MaterialClass* centreMaterial;
    float bandWidths[2];
    float scrollOffsets[2];
    float blinkTime;
    float currentDepth;  // the overlay depth the field's own quads take
};
