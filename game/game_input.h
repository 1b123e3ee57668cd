#pragma once
// The game's eleven input actions and what its states read from the Input Manager.
#include <cstdint>

#include "states/state_message.h"

struct InputEvent;
class KeyboardClass;

enum GameAction : uint32_t {
    kActionUp = 1,
    kActionDown = 2,
    kActionLeft = 3,
    kActionRight = 4,
    kActionEnter = 5,
    kActionCancel = 6,
    kActionExit = 7,
    kActionMenuUp = 8,
    kActionMenuDown = 9,
    kActionHold = 10,
    kActionSpawn = 11,
};

// Creates and binds the actions in their order and installs the action callback; false
// without an Input Manager.
bool CreateGameActions();
// The action callback: "exit" asks the engine to quit.
void OnInputAction(InputEvent* event);
// The input event a state message carries, or null for any other message.
const InputEvent* InputEventOf(const StateMessage* msg);
// The system keyboard, or null.
KeyboardClass* GameKeyboard();
bool AnyKeyPressed();
