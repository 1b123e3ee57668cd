/*
 * Creates the game's input actions from a table of name, id, key code and bind mode, and installs
 * a callback that turns the exit action into a quit request. The other functions let states read
 * input: the event a state message carries, the keyboard, and whether any key is down, each null
 * or false without the Input Manager.
 */
#include "game/game_input.h"

#include "game/manager_lookups.h"
#include "input/action_def.h"
#include "input/input_event.h"
#include "input/input_manager.h"
#include "input/keyboard.h"

namespace {

// One action: the id it is created under, plus one key code bound with a single or constant mode.
struct ActionRow {
    const char* name;
    uint32_t id;
    int32_t code;
    int32_t mode;
};

// Evaluated newest first: in one frame "menu down" comes before "menu up", before "down",
// before "up".
constexpr ActionRow kActions[] = {
    {"exit", kActionExit, 16, kModeSingle},           {"up", kActionUp, 200, kModeConstant},
    {"down", kActionDown, 208, kModeConstant},        {"left", kActionLeft, 203, kModeConstant},
    {"hold", kActionHold, 57, kModeConstant},         {"spawn", kActionSpawn, 29, kModeSingle},
    {"right", kActionRight, 205, kModeConstant},      {"enter", kActionEnter, 28, kModeSingle},
    {"cancel", kActionCancel, 1, kModeSingle},        {"menu up", kActionMenuUp, 200, kModeSingle},
    {"menu down", kActionMenuDown, 208, kModeSingle},
};

}  // namespace

void OnInputAction(InputEvent* event)
{
    if (event != nullptr && event->id == kActionExit) {
        RequestGameQuit();
    }
}

bool CreateGameActions()
{
    InputManager* input = GameInput();
    if (input == nullptr) {
        return false;
    }
    input->SetActionCallback(OnInputAction);
    // Rows sharing a key code differ in mode; an action the manager does not create is skipped,
    // and the result stays true.
    for (const ActionRow& row : kActions) {
        ActionDef* action = input->CreateAction(row.id, row.name, kActionButton);
        if (action != nullptr) {
            action->Bind(row.code, row.mode);
        }
    }
    return true;
}

const InputEvent* InputEventOf(const StateMessage* msg)
{
    if (msg == nullptr || msg->arg3 != kInputMessageTypeId || msg->argument == 0) {
        return nullptr;
    }
    return reinterpret_cast<const InputEvent*>(msg->argument);
}

KeyboardClass* GameKeyboard()
{
    const InputManager* input = GameInput();
    return input != nullptr ? input->keyboard : nullptr;
}

bool AnyKeyPressed()
{
    const KeyboardClass* keyboard = GameKeyboard();
    return keyboard != nullptr && keyboard->anyKeyPressed != 0;
}
