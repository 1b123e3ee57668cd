#pragma once
// The parts of a state's optional internal machine of stages: the stage objects the state
// supplies and the cells of its transition table.
#include <cstdint>

class BaseState;

constexpr uint8_t kNoStage = 255;
constexpr uint16_t kNoEvent = 65535;
constexpr uint8_t kMaxStages = 254;

struct StageTransition {
    uint8_t destination = kNoStage;
    uint8_t spare = 0;
    uint16_t event = kNoEvent;
};

// A stage is owned by the state that supplies it; the machine only points at it.
class StageClass {
public:
    virtual ~StageClass() = default;
    virtual void Main() {}
    virtual void Draw() {}
    virtual void Leave() {}
    virtual void Enter() {}

    uint8_t isExit = 0;
    BaseState* owner = nullptr;
    const char* name = nullptr;  // the caller's text, not copied
    uint8_t index = 0;
    uint8_t distance = 0;  // written by the validity check
    uint8_t defaultTransition = kNoStage;
};
