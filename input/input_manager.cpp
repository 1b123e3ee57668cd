/*
 * Runs the engine's input each frame. Update reads the mouse, then the keyboard, then lets every
 * action child evaluate itself, and the actions may queue events through QueueEvent; the hot spots
 * step last. DispatchEvents later moves the queue into a rotating copy and sends each event to the
 * state tree and then to the action callback. Actions are ordinary children of the manager, so
 * CreateAction, FindAction and DeleteActions all walk the child list by type. Without a
 * DirectInput interface the constructor stops early and every per-frame method returns at once.
 */
#include "input/input_manager.h"

#include <cstring>

#include "engine/game_engine.h"
#include "foundation/memory_hooks.h"
#include "foundation/message_manager.h"
#include "foundation/strings.h"
#include "input/action_def.h"
#include "input/hot_spot_manager.h"
#include "input/key_tables.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "states/base_state.h"
#include "states/state_message.h"

InputManager* g_inputManager = nullptr;

namespace {

// The default callback, so DispatchEvents can call actionCallback without a null check.
void IgnoreEvent(InputEvent*) {}

}  // namespace

InputManager::InputManager(HINSTANCE instance, HWND window, IDirectInput8* input)
    : directInput(input), mouse(nullptr), keyboard(nullptr), hotSpots(nullptr), actionCallback(IgnoreEvent),
      currentScriptAction(nullptr), events{}, eventCount(0), dispatched{}, dispatchSlot(0)
{
    typeId = kTypeIdInputManager;
    SetName("Input Manager");
    LogLine("Initialising input devices");
    // When creation fails, the devices stay null and no children are added; HasDevices then
    // reports false, and Update, Draw and DispatchEvents do nothing.
    if (directInput == nullptr) {
        void* created = nullptr;
        if (DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8, &created, nullptr) < 0 ||
            created == nullptr) {
            LogErrorLine("Failed to create direct input interface");
            return;
        }
        directInput = static_cast<IDirectInput8*>(created);
    }
    mouse = NewTracked<MouseClass>("MouseClass", directInput, window);
    keyboard = NewTracked<KeyboardClass>("KeyboardClass", directInput, window);
    hotSpots = NewTracked<HotSpotManager>("HotSpotManager");
    // The hot spots read the same device objects that the manager updates.
    if (hotSpots != nullptr) {
        hotSpots->mouse = mouse;
        hotSpots->keyboard = keyboard;
    }
    AddChild(mouse);
    AddChild(keyboard);
    AddChild(hotSpots);
}

InputManager::~InputManager()
{
    // The children go with the list; nothing may reach them through these fields after.
    Reset();
    mouse = nullptr;
    keyboard = nullptr;
    hotSpots = nullptr;
    currentScriptAction = nullptr;
    if (directInput != nullptr) {
        directInput->Release();
        directInput = nullptr;
    }
    // Only cleared when it still names this manager, so destroying some other instance leaves the
    // published one in place.
    if (g_inputManager == this) {
        g_inputManager = nullptr;
    }
}

int32_t InputManager::Update(float dt)
{
    if (directInput == nullptr) {
        return 0;
    }
    // A failing device ends the frame before any action is evaluated, so no events are queued that
    // frame.
    if (mouse != nullptr) {
        const int32_t result = mouse->Update(dt);
        if (result < 0) {
            LogErrorLine("Failed to collect input from mouse");
            return result;
        }
    }
    if (keyboard != nullptr) {
        const int32_t result = keyboard->Update(dt);
        if (result < 0) {
            LogErrorLine("Failed to collect input from keyboard");
            return result;
        }
    }
    for (NodeClass* node = FindChildByType(kTypeIdActionDef); node != nullptr;
         node = FindChildByType(kTypeIdActionDef, node)) {
        static_cast<ActionDef*>(node)->Evaluate(*this);
    }
    if (hotSpots != nullptr) {
        hotSpots->Update();
    }
    return 0;
}

void InputManager::Draw()
{
    if (directInput == nullptr) {
        return;
    }
    if (hotSpots != nullptr) {
        hotSpots->Draw();
    }
    if (mouse != nullptr) {
        mouse->DrawCursor();
    }
}

void InputManager::DispatchEvents(BaseState* root)
{
    if (directInput == nullptr) {
        return;
    }
    if (eventCount == 0) {
        return;
    }
    // The messages point at copies that outlive this frame's queue.
    InputEvent* copies = dispatched[dispatchSlot];
    // Slots advance only on frames that have events. With four slots the order is 3, 0, 1, 2, 3,
    // so the copies made in a slot survive until that slot comes round again.
    dispatchSlot = (dispatchSlot + 1) % kDispatchFrames;
    const int32_t count = eventCount;
    std::memcpy(copies, events, sizeof(InputEvent) * static_cast<size_t>(count));
    // The live queue is emptied before broadcasting, so events queued while handlers run wait for
    // the next dispatch instead of joining this loop.
    eventCount = 0;

    StateMessage message;
    message.Init();
    for (int32_t i = 0; i < count; ++i) {
        InputEvent* event = &copies[i];
        LogPriorityLine(kLogLevelEveryEvent, "Input event : id %u type %u value %.3f at %.1f %.1f %.1f", event->id,
                        event->type, static_cast<double>(event->value), static_cast<double>(event->x),
                        static_cast<double>(event->y), static_cast<double>(event->z));
        // Receivers get the event as an address into the copy, carried in the message's argument;
        // arg3 marks the input manager as the sender.
        message.argument = reinterpret_cast<uintptr_t>(event);
        message.arg3 = kTypeIdInputManager;
        message.name[0] = '\0';
        if (root != nullptr) {
            root->Broadcast(nullptr, &message);
        }
        // The callback runs for every event, even when root is null.
        actionCallback(event);
    }
}

void InputManager::SetActionCallback(ActionCallback callback)
{
    if (callback != nullptr) {
        actionCallback = callback;
    }
}

void InputManager::ReacquireDevices()
{
    if (directInput == nullptr) {
        return;
    }
    // A mouse failure returns before the keyboard is tried.
    if (mouse != nullptr && mouse->Acquire() < 0) {
        LogErrorLine("Failed to re-aquire mouse");
        return;
    }
    if (keyboard != nullptr && keyboard->Acquire() < 0) {
        LogErrorLine("Failed to re-aquire keyboard");
    }
}

InputEvent* InputManager::QueueEvent(ActionDef* action)
{
    // Once 32 events are queued, any further action's event is dropped and the caller gets null.
    if (action == nullptr || eventCount >= kEventQueueSize) {
        return nullptr;
    }
    // Slots are reused every frame: nothing of an earlier event may show through.
    InputEvent* event = &events[eventCount++];
    *event = InputEvent{action->type, action->id, 0.0f, 0.0f, 0.0f, 0.0f};
    return event;
}

const InputEvent* InputManager::QueuedEvent(int32_t index) const
{
    return (index >= 0 && index < eventCount) ? &events[index] : nullptr;
}

ActionDef* InputManager::CreateAction(uint32_t id, const char* name, uint32_t type)
{
    ActionDef* action = NewTracked<ActionDef>("ActionDef");
    if (action == nullptr) {
        return nullptr;
    }
    // The name is kept twice: once as the node name, and once truncated to ActionDef::kNameSize in
    // the action's own field, which is the one FindAction compares. Nothing checks for an existing
    // id or name.
    AddChild(action);
    action->SetName(name);
    StrCopyN(action->name, name, ActionDef::kNameSize);
    action->type = type;
    action->id = id;
    return action;
}

ActionDef* InputManager::FindAction(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (NodeClass* node = FindChildByType(kTypeIdActionDef); node != nullptr;
         node = FindChildByType(kTypeIdActionDef, node)) {
        ActionDef* action = static_cast<ActionDef*>(node);
        // When names repeat, the first action met in the child walk wins.
        if (NameEqualNoCase(action->name, name)) {
            return action;
        }
    }
    return nullptr;
}

void InputManager::DeleteActions()
{
    for (NodeClass* node = FindChildByType(kTypeIdActionDef); node != nullptr;
         node = FindChildByType(kTypeIdActionDef, node)) {
        Kill(node);
    }
    PurgeDead();
    // Cleared because it may point at one of the actions just removed.
    currentScriptAction = nullptr;
}

uint32_t InputManager::InputWordToCode(const char* word)
{
    if (word == nullptr) {
        return 0;
    }
    static const struct {
        const char* word;
        uint32_t code;
    } kWords[] = {
        {"Button", kActionButton},   {"Axis", kActionAxis},    {"Location", kActionLocation},
        {"Single", kModeSingle},     {"Double", kModeDouble},  {"Repeat", kModeRepeat},
        {"Constant", kModeConstant}, {"Left", kMouseCodeLeft}, {"Middle", kMouseCodeMiddle},
        {"Right", kMouseCodeRight},
    };
    // These words are tried before key names, so Left and Right give the mouse codes 230 and 232,
    // never the arrow keys 203 and 205.
    for (const auto& entry : kWords) {
        if (StrEqual(word, entry.word)) {
            return entry.code;
        }
    }
    const int32_t code = KeyCodeForName(word);
    // A word that matches nothing gives 0.
    return code >= 0 ? static_cast<uint32_t>(code) : 0;
}
