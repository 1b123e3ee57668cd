#pragma once
// InputManager: the engine's input component. It owns DirectInput, the keyboard, the mouse
// and the hot-spot control, and the named actions; every frame it reads the devices, queues
// the events of the actions that fire and hands each to the state tree and the action
// callback.
#include <cstdint>

#include "foundation/node_list_class.h"
#include "input/input_event.h"
#include "platform/dinput8/dinput8.h"

class ActionDef;
class BaseState;
class HotSpotManager;
class KeyboardClass;
class MouseClass;

class InputManager : public NodeListClass {
public:
    static constexpr int kEventQueueSize = 32;
    // Dispatched events stay readable for this many frames, so that a state that handles
    // its messages a frame late still reads its own event.
    static constexpr int kDispatchFrames = 4;

    // input: the DirectInput interface to use (its reference is taken over); null creates
    // the system's from instance.
    InputManager(HINSTANCE instance, HWND window, IDirectInput8* input = nullptr);
    ~InputManager() override;

    int32_t Update(float dt);
    void Draw();
    // Each queued event goes to every state under root, then to the callback.
    void DispatchEvents(BaseState* root);
    void SetActionCallback(ActionCallback callback);
    void ReleaseDevices() {}
    void ReacquireDevices();
    // A zeroed event with a's type and id; null for a null action or a full queue.
    InputEvent* QueueEvent(ActionDef* action);
    ActionDef* CreateAction(uint32_t id, const char* name, uint32_t type);
    ActionDef* FindAction(const char* name) const;
    void DeleteActions();
    static uint32_t InputWordToCode(const char* word);

    bool HasDevices() const { return directInput != nullptr; }
    int32_t QueuedEventCount() const { return eventCount; }
    const InputEvent* QueuedEvent(int32_t index) const;

    IDirectInput8* directInput;
    MouseClass* mouse;
    KeyboardClass* keyboard;
    HotSpotManager* hotSpots;
    ActionCallback actionCallback;
    ActionDef* currentScriptAction;

private:
    InputEvent events[kEventQueueSize];
    int32_t eventCount;
    InputEvent dispatched[kDispatchFrames][kEventQueueSize];
    int32_t dispatchSlot;
};

extern InputManager* g_inputManager;
