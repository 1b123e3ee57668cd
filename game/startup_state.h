#pragma once
// The start-up screen: the maker's logo fades in on white, the texture pack loads one entry a
// frame behind a progress bar, the game script runs, the notice shows, and the logo fades out.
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
    MaterialClass* logo = nullptr;
    int32_t logoAlpha = 0;
    int32_t stage = 0;
    int32_t packEntries = 0;
};

// The maker's notice of the start-up screen: one line of 46 characters.
extern const char kMakerNotice[];
