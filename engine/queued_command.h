#pragma once
// A queued command: a value and a text kept as a child record of the engine.
#include <cstdint>

#include "foundation/node_class.h"

class QueuedCommand : public NodeClass {
public:
    static constexpr int kTextSize = 256;

    QueuedCommand();

    int32_t value;
    char text[kTextSize];
};
