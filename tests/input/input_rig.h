#pragma once
// An Input Manager on fake devices, and a state that keeps the input events it is sent.
#include <memory>
#include <vector>

#include "fake_direct_input.h"
#include "input/action_def.h"
#include "input/input_manager.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "states/base_state.h"
#include "states/state_message.h"

namespace input_test {

constexpr float kStep = 1.0f / 64.0f;

class RecordingState : public BaseState {
public:
    explicit RecordingState(const char* stateName) { SetName(stateName); }
    int32_t Main() override { return -1; }
    void OnMessage(StateMessage* msg) override
    {
        if (msg->arg3 != kInputMessageTypeId) {
            return;
        }
        const InputEvent* event = reinterpret_cast<const InputEvent*>(msg->argument);
        received.push_back(*event);
        names.push_back(msg->name);
    }
    std::vector<InputEvent> received;
    std::vector<std::string> names;
};

struct InputRig {
    InputRig() : manager(std::make_unique<InputManager>(nullptr, nullptr, &input)) {}

    // One frame: the devices, the actions, the dispatch, and the state tree's run.
    int32_t Frame(float dt = kStep)
    {
        const int32_t result = manager->Update(dt);
        manager->DispatchEvents(&root);
        root.Run();
        return result;
    }
    void Down(int code) { input.keyboard.keys[code] = 0x80; }
    void Up(int code) { input.keyboard.keys[code] = 0; }

    FakeInput input;
    std::unique_ptr<InputManager> manager;
    RecordingState root{"Root"};
};

}  // namespace input_test
