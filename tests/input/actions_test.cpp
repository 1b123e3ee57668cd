/*
 * Tests the input actions through InputRig, which runs frames of an InputManager against scripted
 * keyboard and mouse state and collects the events that reach the root RecordingState. It covers
 * bindings and their text, the script-word and key tables, and how each mode turns a timeline of
 * held frames into events. It also covers which binding gives an action's event, the order in
 * which events reach states and the callback, the limits of the event queue, action lookup, and
 * device failures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/key_tables.h"
#include "input_rig.h"
#include "platform/types/dik_codes.h"
#include "recording_drawing.h"

namespace input_test {
namespace {

TEST(ActionBinding, SlotsAndBindingText)
{
    ActionDef action;
    // A new action's text is a single blank. Each Bind puts the new input into slot 0, so the text
    // lists the newest input first and the earlier binding moves to bindings[1].
    EXPECT_STREQ(action.bindingText, " ");
    action.Bind(DIK_UP, kModeConstant);
    EXPECT_STREQ(action.bindingText, "Up,");
    action.Bind(DIK_DOWN, kModeSingle);
    EXPECT_STREQ(action.bindingText, "Down,Up,");
    EXPECT_EQ(action.bindingCount, 2);
    EXPECT_EQ(action.bindings[1].mode, static_cast<uint32_t>(kModeConstant));

    // A third input drops the oldest.
    action.Bind(kMouseCodeLeft, kModeDouble);
    EXPECT_STREQ(action.bindingText, "Mouse Left,Down,");
    EXPECT_EQ(action.bindings[0].device, static_cast<uint32_t>(kInputDeviceMouse));

    // An input the action has already becomes its only binding, with the new mode.
    action.Bind(DIK_DOWN, kModeRepeat);
    EXPECT_STREQ(action.bindingText, "Down,");
    EXPECT_EQ(action.bindingCount, 1);
    EXPECT_EQ(action.bindings[0].mode, static_cast<uint32_t>(kModeRepeat));

    // A mode outside the four known ones, such as 4 or -1, leaves the action as it was.
    action.Bind(DIK_A, 4);  // no such mode
    action.Bind(DIK_A, -1);
    EXPECT_STREQ(action.bindingText, "Down,");
}

TEST(ActionBinding, OnlyTheSlotsInUseCountAsBound)
{
    // Binding A, B, B leaves B alone in use and A behind it in the unused slot; A again is a
    // new binding beside B.
    ActionDef action;
    action.Bind(DIK_A, kModeSingle);
    action.Bind(DIK_B, kModeSingle);
    action.Bind(DIK_B, kModeConstant);
    ASSERT_STREQ(action.bindingText, "b,");
    action.Bind(DIK_A, kModeRepeat);
    // The returning A takes slot 0 with its new mode, and B moves to slot 1, keeping Constant.
    EXPECT_STREQ(action.bindingText, "a,b,");
    EXPECT_EQ(action.bindingCount, 2);
    EXPECT_EQ(action.bindings[0].mode, static_cast<uint32_t>(kModeRepeat));
    EXPECT_EQ(action.bindings[1].mode, static_cast<uint32_t>(kModeConstant));
}

TEST(ActionBinding, LongNamesAreCutAtTheTextSize)
{
    ActionDef action;
    action.Bind(DIK_RSHIFT, kModeSingle);  // "Right Shift,"
    // The four binds alternate two inputs, so each pushes the other down and Right Shift falls
    // out, leaving only the last two with Scroll Lock first.
    for (int i = 0; i < 4; ++i) {
        action.Bind(i % 2 == 0 ? DIK_NUMPAD7 : DIK_SCROLL, kModeSingle);
    }
    EXPECT_STREQ(action.bindingText, "Scroll Lock,N-pad 7,");
    // Two of the longest names still fit; the text never passes 63 characters.
    action.Bind(0x1000, kModeSingle);
    EXPECT_LE(std::string(action.bindingText).size(), 63u);
}

TEST(InputWords, ScriptWordsThenKeyNames)
{
    struct Case {
        const char* word;
        uint32_t code;
    };
    // Script words are matched before key names and by exact case. "Left" is a script word and
    // gives 230, while "Up", with no script meaning, falls through to the key names. "button", the
    // empty word and null all give 0.
    const Case cases[] = {
        {"Button", 1},   {"Axis", 2},    {"Location", 3}, {"Single", 0},  {"Double", 1}, {"Repeat", 2},
        {"Constant", 3}, {"Left", 230},  {"Middle", 231}, {"Right", 232}, {"button", 0}, {"Up", 200},
        {"q", 16},       {"-", 12},      {".", 52},       {"=", 13},      {",", 51},     {"/", 53},
        {"Null", 0},     {"Mouse X", 0}, {"", 0},         {"Enter", 156},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputManager::InputWordToCode(c.word), c.code) << c.word;
    }
    EXPECT_EQ(InputManager::InputWordToCode(nullptr), 0u);
}

TEST(KeyTables, NamesAndCharacters)
{
    // A code with no key gives "Null", and codes outside the table, such as 222 or -1, give "Not A
    // Key".
    EXPECT_STREQ(KeyName(0), "Null");
    EXPECT_STREQ(KeyName(86), "Null");
    EXPECT_STREQ(KeyName(41), "\xAC");
    EXPECT_STREQ(KeyName(221), "App key");
    EXPECT_STREQ(KeyName(222), "Not A Key");
    EXPECT_STREQ(KeyName(-1), "Not A Key");
    struct Case {
        int code;
        uint8_t plain;
        uint8_t shifted;
    };
    // Keys without a character, such as Return and the arrows, give 0 in both shift states; Space
    // and the number-pad digits give the same character either way.
    const Case cases[] = {
        {DIK_3, '3', 0xA3},
        {DIK_GRAVE, '`', 0xAC},
        {DIK_BACKSLASH, '#', '~'},
        {DIK_SEMICOLON, ';', ':'},
        {DIK_M, 'm', 'M'},
        {DIK_SPACE, ' ', ' '},
        {DIK_NUMPAD0, '0', '0'},
        {DIK_RETURN, 0, 0},
        {DIK_UP, 0, 0},
        {86, 0, 0},
        {222, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCharacter(c.code, false), c.plain) << c.code;
        EXPECT_EQ(KeyCharacter(c.code, true), c.shifted) << c.code;
    }
}

// Which frames of a key timeline queue an event, and with which value, by mode.
TEST(ActionModes, EventsOverKeyTimelines)
{
    struct Case {
        const char* name;
        uint32_t mode;
        std::vector<std::pair<int, int>> holds;  // frames the key is down, inclusive
        int frames;
        std::vector<int> eventFrames;
    };
    // Frames are 1/64 s long, since 16 held frames give 0.25 below. For Double, 0.2 s is under 13
    // frames: the press at frame 5 comes 4 frames after the one at 1 and fires, while frame 30 is
    // too late. Repeat fires on the press at frame 1, then at 27 (26 frames, just past 0.4 s), and
    // again at 29.
    const Case cases[] = {
        {"single: once per press", kModeSingle, {{1, 5}, {30, 31}}, 40, {1, 30}},
        {"double: the second press inside 0.2 s", kModeDouble, {{1, 1}, {5, 5}, {30, 30}}, 40, {5}},
        {"repeat: the press, then after 0.4 s", kModeRepeat, {{1, 30}}, 30, {1, 27, 29}},
        {"constant: every frame held", kModeConstant, {{3, 6}}, 10, {3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRig rig;
        ActionDef* action = rig.manager->CreateAction(9, "fire", kActionButton);
        action->Bind(DIK_SPACE, static_cast<int32_t>(c.mode));
        std::vector<int> frames;
        for (int frame = 1; frame <= c.frames; ++frame) {
            bool down = false;
            for (const auto& hold : c.holds) {
                down = down || (frame >= hold.first && frame <= hold.second);
            }
            rig.input.keyboard.keys[DIK_SPACE] = down ? 0x80 : 0;
            // A frame adds at most one event, and its id is that of the single action.
            const size_t before = rig.root.received.size();
            rig.Frame();
            if (rig.root.received.size() > before) {
                frames.push_back(frame);
                EXPECT_EQ(rig.root.received.size(), before + 1);
                EXPECT_EQ(rig.root.received.back().id, 9u);
            }
        }
        EXPECT_EQ(frames, c.eventFrames);
    }
}

TEST(ActionModes, ConstantValueIsTheTimeHeldUpToOneSecond)
{
    InputRig rig;
    rig.manager->CreateAction(1, "thrust", kActionButton)->Bind(DIK_UP, kModeConstant);
    rig.Down(DIK_UP);
    std::vector<float> values;
    for (int frame = 1; frame <= 80; ++frame) {
        rig.Frame();
        // A held key in Constant mode queues an event every frame, so back() is this frame's
        // value, and values[i] belongs to frame i + 1.
        values.push_back(rig.root.received.back().value);
    }
    EXPECT_FLOAT_EQ(values[15], 0.25f);  // a quarter of a second
    // 64 frames of 1/64 s reach one second, and the value stays capped at 1.0 after that.
    EXPECT_FLOAT_EQ(values[63], 1.0f);
    EXPECT_FLOAT_EQ(values[79], 1.0f);
}

TEST(ActionEvaluation, FirstBindingThatFiresGivesTheOnlyEvent)
{
    RecordingDrawing drawing;
    InputRig rig;
    rig.manager->mouse->SetCursor(AsMaterial(drawing.AddMaterial("c.tga")), 4.0f, 0);
    ActionDef* steer = rig.manager->CreateAction(4, "steer", kActionAxis);
    steer->Bind(kMouseCodeX, kModeSingle);
    steer->Bind(DIK_LEFT, kModeConstant);
    rig.Down(DIK_LEFT);
    rig.input.mouse.mouse.lX = 20;
    rig.Frame();
    // The arrow key, bound second, holds slot 0, and the single event carries its Constant value
    // for one frame held, so the mouse binding adds no event of its own.
    ASSERT_EQ(rig.root.received.size(), 1u);
    EXPECT_FLOAT_EQ(rig.root.received[0].value, kStep);  // the key's time held
    // An axis event carries the smoothed motion in its coordinates.
    EXPECT_FLOAT_EQ(rig.root.received[0].x, 3.0f);

    rig.Up(DIK_LEFT);
    rig.input.mouse.mouse.lX = 20;
    rig.Frame();
    ASSERT_EQ(rig.root.received.size(), 2u);
    // With the key up, the mouse binding gives the event. The earlier motion decays by 0.9, and
    // the same lX of 20 adds 3.0 again: 0.9 × 3.0 + 3.0 = 5.7.
    EXPECT_FLOAT_EQ(rig.root.received[1].value, 0.9f * 3.0f + 3.0f);
    EXPECT_FLOAT_EQ(rig.root.received[1].x, rig.manager->mouse->position.x);
}

TEST(ActionEvaluation, MouseBoundActionsWaitForACursor)
{
    InputRig rig;
    rig.manager->CreateAction(2, "click", kActionLocation)->Bind(kMouseCodeLeft, kModeSingle);
    rig.input.mouse.mouse.rgbButtons[0] = 0x80;
    rig.input.mouse.mouse.lX = 10;
    // With no cursor set, the held button and the motion queue nothing.
    rig.Frame();
    EXPECT_TRUE(rig.root.received.empty());

    RecordingDrawing drawing;
    rig.manager->mouse->SetCursor(AsMaterial(drawing.AddMaterial("c.tga")), 4.0f, 0);
    rig.input.mouse.mouse.rgbButtons[0] = 0;
    rig.input.mouse.mouse.lX = 0;
    rig.Frame();
    rig.input.mouse.mouse.rgbButtons[0] = 0x80;
    rig.input.mouse.mouse.lX = 10;
    rig.Frame();
    ASSERT_EQ(rig.root.received.size(), 1u);
    EXPECT_EQ(rig.root.received[0].type, static_cast<uint32_t>(kActionLocation));
    EXPECT_FLOAT_EQ(rig.root.received[0].x, 335.0f);
    EXPECT_FLOAT_EQ(rig.root.received[0].y, 240.0f);
}

// The callback receives only the event, so its calls are kept in a global that the test using it
// clears before and after.
std::vector<uint32_t> g_callbackIds;
void RecordCallback(InputEvent* event)
{
    g_callbackIds.push_back(event->id);
}

TEST(ActionDispatch, NewestActionFirstToEveryStateThenTheCallback)
{
    g_callbackIds.clear();
    InputRig rig;
    RecordingState* child = new RecordingState("Child");
    rig.root.SpawnState(child, false, false);
    rig.Frame();
    rig.manager->SetActionCallback(RecordCallback);
    rig.manager->SetActionCallback(nullptr);  // ignored
    rig.manager->CreateAction(1, "up", kActionButton)->Bind(DIK_UP, kModeConstant);
    // Both actions fire on the same press. The later-created one, id 2, reaches the root, the
    // child and the callback first.
    rig.manager->CreateAction(2, "menu up", kActionButton)->Bind(DIK_UP, kModeSingle);
    rig.Down(DIK_UP);
    rig.Frame();
    ASSERT_EQ(rig.root.received.size(), 2u);
    EXPECT_EQ(rig.root.received[0].id, 2u);
    EXPECT_EQ(rig.root.received[1].id, 1u);
    EXPECT_EQ(rig.root.names[0], "");
    ASSERT_EQ(child->received.size(), 2u);
    EXPECT_EQ(child->received[0].id, 2u);
    EXPECT_EQ(g_callbackIds, (std::vector<uint32_t>{2, 1}));
    // Dispatching empties the queue.
    EXPECT_EQ(rig.manager->QueuedEventCount(), 0);
    g_callbackIds.clear();
}

TEST(ActionDispatch, EventsStayReadableForALateHandler)
{
    static_assert(sizeof(StateMessage::argument) == sizeof(void*), "the event pointer fits the argument");
    InputRig rig;
    rig.manager->CreateAction(5, "a", kActionButton)->Bind(DIK_A, kModeConstant);
    rig.Down(DIK_A);
    RecordingState late("Late");
    rig.manager->Update(kStep);
    rig.manager->DispatchEvents(&late);
    // The next frame reuses the queue before the late state handles its message.
    rig.manager->Update(kStep);
    rig.manager->DispatchEvents(nullptr);
    late.Run();
    ASSERT_EQ(late.received.size(), 1u);
    EXPECT_EQ(late.received[0].id, 5u);
    // kStep is the first frame's value, while the second Update would give the held key 2 × kStep.
    // The late message therefore still shows the event as it was when it was sent.
    EXPECT_FLOAT_EQ(late.received[0].value, kStep);
}

TEST(ActionQueue, ThirtyThreeActionsQueueThirtyTwoZeroedEvents)
{
    InputRig rig;
    for (uint32_t i = 0; i < 33; ++i) {
        // All 33 actions fire on the one press, one more than the queue's kEventQueueSize holds.
        rig.manager->CreateAction(i, "many", 7)->Bind(DIK_X, kModeSingle);  // a type without coordinates
    }
    rig.Down(DIK_X);
    rig.manager->Update(kStep);
    EXPECT_EQ(rig.manager->QueuedEventCount(), InputManager::kEventQueueSize);
    // Newest first: the oldest action (id 0) is the one left out.
    EXPECT_EQ(rig.manager->QueuedEvent(0)->id, 32u);
    EXPECT_EQ(rig.manager->QueuedEvent(31)->id, 1u);
    // Events of a type without coordinates carry nothing of an earlier event.
    EXPECT_FLOAT_EQ(rig.manager->QueuedEvent(3)->value, 1.0f);
    EXPECT_FLOAT_EQ(rig.manager->QueuedEvent(3)->x, 0.0f);
    EXPECT_FLOAT_EQ(rig.manager->QueuedEvent(3)->z, 0.0f);
    EXPECT_EQ(rig.manager->QueueEvent(nullptr), nullptr);
}

TEST(ActionQueue, AxisOfAnUnknownTypeQueuesAZeroedEvent)
{
    RecordingDrawing drawing;
    InputRig rig;
    rig.manager->mouse->SetCursor(AsMaterial(drawing.AddMaterial("c.tga")), 4.0f, 0);
    // The type-0 action is created first, so the newer axis action takes index 0 of the queue and
    // the unknown one index 1.
    rig.manager->CreateAction(8, "odd", 0)->Bind(kMouseCodeY, kModeSingle);
    rig.manager->CreateAction(3, "fill", kActionAxis)->Bind(kMouseCodeY, kModeSingle);
    rig.input.mouse.mouse.lY = 40;
    rig.manager->Update(kStep);
    rig.manager->DispatchEvents(nullptr);
    rig.input.mouse.mouse.lY = 40;
    rig.manager->Update(kStep);
    ASSERT_EQ(rig.manager->QueuedEventCount(), 2);
    EXPECT_EQ(rig.manager->QueuedEvent(1)->id, 8u);
    EXPECT_FLOAT_EQ(rig.manager->QueuedEvent(1)->value, 0.0f);
    EXPECT_FLOAT_EQ(rig.manager->QueuedEvent(1)->y, 0.0f);
}

TEST(ActionLookup, FindIgnoresCaseAndDeleteRemovesAll)
{
    InputRig rig;
    rig.manager->CreateAction(1, "Menu Up", kActionButton);
    ActionDef* newer = rig.manager->CreateAction(2, "MENU UP", kActionButton);
    // Names match without regard to case, and of two equal names the newer action is found; a
    // partial name such as "menu" finds nothing.
    EXPECT_EQ(rig.manager->FindAction("menu up"), newer);
    EXPECT_EQ(rig.manager->FindAction("menu"), nullptr);
    const std::string longName(40, 'n');
    // A 40-character name is kept to its first 31 characters.
    EXPECT_EQ(std::string(rig.manager->CreateAction(3, longName.c_str(), 1)->name).size(), 31u);
    rig.manager->DeleteActions();
    EXPECT_EQ(rig.manager->FindAction("menu up"), nullptr);
    // DeleteActions leaves the manager's devices alone, and the keyboard is still one of its live
    // children.
    EXPECT_NE(rig.manager->keyboard, nullptr);
    EXPECT_TRUE(rig.manager->IsLiveChild(rig.manager->keyboard));
}

TEST(InputManagerDevices, ReadFailuresStopTheUpdateAndReacquireReports)
{
    InputRig rig;
    rig.manager->CreateAction(1, "a", kActionButton)->Bind(DIK_A, kModeConstant);
    rig.Down(DIK_A);
    rig.input.keyboard.readResult = DIERR_NOTACQUIRED;
    // The failed keyboard read is returned from Update, and nothing is queued although the bound
    // key is held.
    EXPECT_EQ(rig.manager->Update(kStep), DIERR_NOTACQUIRED);
    EXPECT_EQ(rig.manager->QueuedEventCount(), 0);

    rig.input.keyboard.readResult = DI_OK;
    rig.input.mouse.acquireResult = DIERR_NOTACQUIRED;
    const int keyboardAcquires = rig.input.keyboard.acquires;
    // ReacquireDevices acquires the mouse before the keyboard and stops at the first failure, so
    // the keyboard's count moves only once the mouse succeeds.
    rig.manager->ReacquireDevices();
    EXPECT_EQ(rig.input.keyboard.acquires, keyboardAcquires);  // the mouse failed first
    rig.input.mouse.acquireResult = DI_OK;
    rig.manager->ReacquireDevices();
    EXPECT_EQ(rig.input.keyboard.acquires, keyboardAcquires + 1);
}

TEST(InputManagerDevices, WithoutDirectInputNothingRuns)
{
    // Without an instance, Update returns 0 and Draw, DispatchEvents and ReacquireDevices return
    // having nothing to work on.
    InputManager manager(nullptr, nullptr);  // no instance: the interface cannot be made
    EXPECT_FALSE(manager.HasDevices());
    EXPECT_EQ(manager.keyboard, nullptr);
    EXPECT_EQ(manager.Update(kStep), 0);
    manager.Draw();
    manager.DispatchEvents(nullptr);
    manager.ReacquireDevices();
}

}  // namespace
}  // namespace input_test
