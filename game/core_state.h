#pragma once
// CoreState: the root of the game's states. It spawns the screens one after the other as its
// child (start-up, intro, name entry, then the menu for the rest of the run), owns what they
// share (the samples, the background layers, the effect sprites, the player's name and the
// high-score table) and draws the animated background behind every screen. While it is
// entered it is reachable through g_coreState.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "game/high_score_entry.h"
#include "states/base_state.h"

class MaterialClass;
class SoundSample;
class BackgroundLayer;

enum GameSound : int32_t {
    kSoundMenuAccept = 0,
    kSoundMenuBack,
    kSoundBoop,
    kSoundSpawn,
    kSoundPickup,
    kSoundBadPickup,
    kSoundBadhit,
    kGameSoundCount
};

// The sample file a game sound is found by; "" out of range.
const char* GameSoundFile(int32_t sound);

struct EffectSprite {
    float position[3];
    float target[3];  // a target x of 0 or less means none
    float velocity[3];
    float depth;
    float life;
    float arriveDistance;
    MaterialClass* material;
    uint8_t active;
};

constexpr int kEffectSprites = 200;
constexpr int kLayerSlots = 100;
constexpr int kPlayerNameSize = 32;

// The screens in the order the root state starts them.
enum ScreenStage : int32_t {
    kStageStartup = 0,
    kStageIntro = 1,
    kStageNameEntry = 2,
    kStageMenu = 3,
};

class CoreState : public BaseState {
public:
    CoreState();
    ~CoreState() override;

    void Draw() override;
    void DrawLeave() override;
    void EnterOnce() override;
    int32_t Main() override;
    int32_t Leave() override;
    void LeaveOnce() override;

    // Steps 2-3 of entering: every field to its start value, the table empty.
    void ClearFields();
    void LoadGameResources();
    void SetBackgroundTarget(float value, uint8_t snap);
    bool SetPlayerName(const char* newName);
    const char* GetPlayerName() const { return playerName; }
    void AddEffect(float x, float y, float targetX, float targetY, float arriveDistance, float depth, float life,
                   MaterialClass* material);
    void UpdateEffects();
    void DrawEffects();
    void SortLayers();
    // One play of a game sound (nothing when its sample was not found).
    void PlaySound(int32_t sound);
    // Starts the two-second fade-in again (the start-up screen does so when it ends).
    void RestartTimer() { stateTimer = 0.0f; }

    // High-score table.
    int32_t FindScorePosition(uint32_t newScore) const;
    bool InsertScore(uint32_t newScore);
    HighScoreEntry* GetScoreEntry(int32_t index);
    int32_t CountScores() const;
    void LoadHighScores();
    // Writes the table; a failure that loses scores entered in this run is recorded for the
    // end of the program (score_save_outcome.h).
    bool SaveHighScores();
    // Writes the table unless it was already written since it last changed.
    bool SaveHighScoresIfUnwritten();
    void SerializeScores();
    // What the load did: nothing there, a table read, or a file that failed and was set aside.
    enum LoadResult : int32_t {
        kLoadNoFile,
        kLoadRead,
        kLoadFailed,
        kLoadFailedInPlace,  // a file that failed and could not be moved aside: never overwritten
    };
    LoadResult LastLoadResult() const { return lastLoad; }

    // Read and set by the screens.
    uint8_t smallLogoOn;
    uint8_t backgroundOn;
    uint8_t firstGame;
    uint8_t spinnerOneOn;
    uint8_t spinnerTwoOn;
    int32_t screenStage;

    // Read by tests and the screens.
    float BackgroundTime() const { return backgroundTime; }
    float BackgroundTarget() const { return backgroundTarget; }
    BackgroundLayer* Layer(int32_t slot) const { return slot >= 0 && slot < kLayerSlots ? layers[slot] : nullptr; }
    // Takes the layer into the first free slot; false (the caller keeps it) when all are used.
    bool AddLayer(BackgroundLayer* layer);
    const EffectSprite& Effect(int32_t index) const { return effects[index]; }
    int32_t ActiveEffects() const;
    int32_t SoundPlays(int32_t sound) const { return sound >= 0 && sound < kGameSoundCount ? soundPlays[sound] : 0; }
    SoundSample* Sample(int32_t sound) const
    {
        return sound >= 0 && sound < kGameSoundCount ? samples[sound] : nullptr;
    }
    HighScoreEntry* Table() { return table; }

private:
    void UpdateBackground();
    void DrawLayersAndSpinners();
    void DrawSmallLogo();
    void DeleteLayers();
    void SpawnNextScreen();

    SoundSample* samples[kGameSoundCount];
    int32_t soundPlays[kGameSoundCount];
    EffectSprite effects[kEffectSprites];
    HighScoreEntry table[kHighScoreEntries];
    BackgroundLayer* layers[kLayerSlots];
    char playerName[kPlayerNameSize];
    MaterialClass* smallLogo;
    MaterialClass* spinner;
    int32_t smallLogoAlpha;
    float backgroundTime;
    float backgroundTarget;
    LoadResult lastLoad;
    uint8_t tableWritten;      // saved since the last change
    uint8_t newScoresUnsaved;  // a score entered in this run not yet in the file
    uint8_t keptFileNamed;     // the file a failed load left in place was named by a save
};

// The root game state while it is entered; null otherwise.
extern CoreState* g_coreState;

// One play of a game sound by the root state; nothing while no root state is entered.
void PlayRootSound(int32_t sound);
