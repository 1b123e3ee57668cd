#pragma once
// The state system's global switches, one byte each. Only treeChanged is set by the system
// itself (whenever the tree changes); the others are for whoever debugs the state tree.
#include <cstdint>

struct StateDebugSwitches {
    uint8_t treeChanged = 0;
    uint8_t debugAll = 0;
    uint8_t debugSpawn = 0;
    uint8_t debugDeath = 0;
    uint8_t debugPhases = 0;
    uint8_t debugMachine = 0;
    uint8_t debugDump = 0;
    uint8_t globalPause = 0;  // freezes the timers of pausable states
    uint8_t allOn = 0;        // Run turns on every debug switch but debugMachine
};

extern StateDebugSwitches stateDebug;
