#pragma once
// The fixed-size message record that states queue for each other, and the copy a sender keeps
// of what it posted.
#include <cstdint>

#include "foundation/type_ids.h"

class BaseState;

// Input messages carry the Input Manager's type id in arg3 and a pointer to the event in
// argument.
constexpr uint32_t kInputMessageTypeId = kTypeIdInputManager;

constexpr int kStateMessageNameSize = 32;
constexpr int32_t kStateMessageUnposted = 65535;  // priority of a record fresh from Init

struct StateMessage {
    BaseState* sender;
    uintptr_t argument;  // a value or a pointer, so it has to hold a whole pointer
    char name[kStateMessageNameSize];
    uint32_t arg1;
    uint32_t arg2;
    uint32_t arg3;
    int32_t priority;  // a negative priority drops the message
    uint8_t inUse;

    void Init();
};

struct MessagePath {
    BaseState* receiver;
    StateMessage message;
};
