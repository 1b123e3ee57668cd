#pragma once
// StateHandle: lets code that is not a state (a stage object, a helper) spawn and send on
// behalf of one state. It owns nothing, and it must refer to a state before it is used.
#include <cstdint>

#include "states/base_state.h"

class StateHandle {
public:
    StateHandle() = default;
    explicit StateHandle(BaseState* referenced) : state(referenced) {}
    virtual ~StateHandle() = default;

    void SetState(BaseState* referenced) { state = referenced; }
    BaseState* GetState() const { return state; }

    int32_t SpawnState(BaseState* s, bool nextFrame, bool minimiseSelf)
    {
        return state->SpawnState(s, nextFrame, minimiseSelf);
    }
    bool SpawnSubState(int32_t kind, BaseState* s, bool nextFrame, bool exclusive)
    {
        return state->SpawnSubState(kind, s, nextFrame, exclusive);
    }

    bool Broadcast(const char* target, StateMessage* msg) { return state->Broadcast(target, msg); }
    bool Broadcast(const char* target, uint32_t arg1, uintptr_t argument)
    {
        return state->Broadcast(target, arg1, argument);
    }
    bool Broadcast(const char* target, const char* name, uintptr_t argument)
    {
        return state->Broadcast(target, name, argument);
    }
    bool Broadcast(const char* target, const char* name, uint32_t arg1, uintptr_t argument)
    {
        return state->Broadcast(target, name, arg1, argument);
    }
    bool BroadcastOnChannel(const char* channel, StateMessage* msg) { return state->BroadcastOnChannel(channel, msg); }
    bool BroadcastOnChannel(const char* channel, const char* name, uintptr_t argument)
    {
        return state->BroadcastOnChannel(channel, name, argument);
    }
    bool BroadcastOnChannel(const char* channel, uint32_t arg1, uintptr_t argument)
    {
        return state->BroadcastOnChannel(channel, arg1, argument);
    }
    bool BroadcastOnChannel(const char* channel, const char* name, uint32_t arg1, uintptr_t argument)
    {
        return state->BroadcastOnChannel(channel, name, arg1, argument);
    }

    // When the state's machine stands on an exit stage, the state leaves after its next Main.
    BaseState* CheckStageExit()
    {
        state->GetCurrentStage();
        return state;
    }

private:
    BaseState* state = nullptr;
};
