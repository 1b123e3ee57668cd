/*
 * Defines the single global set of state-system switches, all starting at zero.
 */
#include "states/state_debug.h"

StateDebugSwitches stateDebug;
