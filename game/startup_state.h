#pragma once
// The start-up screen: the maker's logo fades in on white, the texture pack loads one entry a
// frame behind a progress bar, the game script runs, the notice shows, and the logo fades out.
// The logo is looked up by name whenever it is used: the pack load may delete every material.
#include <cstdint>

#include "states/base_state.h"

class MaterialClass;

class StartupState : public BaseState {
public:
    StartupState();
    void Draw() override;
    void EnterOnce() override;
    int32_t Main() override;
    void LeaveOnce() override;

    int32_t Stage() const { return stage; }

private:
    // The logo's material as it is now (null when there is none), set to fade by its alpha.
    static MaterialClass* FindLogo();
    void DrawProgressBar(uint8_t alpha) const;

    int32_t logoAlpha = 0;
    int32_t stage = 0;
    int32_t packEntries = 0;
};

// The maker's notice of the start-up screen: one line of 46 characters.
extern const char kMakerNotice[];
// The progress bar draws at most this many cells: 432 units wide with 2 units between cells,
// one cell stands for several entries past this (cells 4 units apart), whatever the count.
constexpr int32_t kMaxProgressCells = 108;
