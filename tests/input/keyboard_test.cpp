/*
 * Drives KeyboardClass through a fake device a frame of 1/64 s at a time and checks its per-key
 * flags, its text entry and how it handles failed or lost devices. Each test sets key bytes in the
 * fake, steps the rig, then reads the keyboard's public arrays and fields. The keyboard keeps
 * timing and edge state from frame to frame, so every scenario that must start fresh gets its own
 * rig. Text entry starts with BeginTextEntry, whose answer depends on whether an entry is active,
 * has just finished, or is idle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keyboard_rig.h"
#include "platform/types/dik_codes.h"
#include "recording_drawing.h"

namespace input_test {
namespace {

// Frames (from 1) in which a flag of key was set, over a timeline of presses.
struct KeyTimeline {
    const char* name;
    // Both ends are inclusive, so {1, 3} holds the key down in frames 1, 2 and 3.
    std::vector<std::pair<int, int>> holds;  // [first frame, last frame] the key is down
    int frames;
    // The frames expected for each flag, in the order RunTimeline reports them.
    std::vector<int> pressed;
    std::vector<int> single;
    std::vector<int> doubled;
};

// Replays a timeline on one rig and returns the frames whose update left flags[code] nonzero.
// Because flags is one of the keyboard's per-key arrays, the same replay serves pressed, single
// and doublePressed.
std::vector<int> RunTimeline(KeyboardRig& rig, const KeyTimeline& line, uint8_t* flags, int code)
{
    std::vector<int> seen;
    for (int frame = 1; frame <= line.frames; ++frame) {
        bool down = false;
        for (const auto& hold : line.holds) {
            // The key is down when any hold covers this frame, so overlapping holds merge.
            down = down || (frame >= hold.first && frame <= hold.second);
        }
        rig.input.keyboard.keys[code] = down ? 0x80 : 0;
        rig.Frame();
        if (flags[code]) {
            seen.push_back(frame);
        }
    }
    return seen;
}

TEST(KeyboardFlags, PressesAndDoublePressesOverTimelines)
{
    // The double-press window is 0.2 s: 12.8 frames of 1/64 s.
    const KeyTimeline lines[] = {
        {"one press", {{1, 3}}, 8, {1}, {1}, {}},
        {"second press 0.15 s later", {{1, 2}, {11, 12}}, 20, {1, 11}, {1}, {11}},
        {"second press 0.25 s later", {{1, 2}, {17, 18}}, 24, {1, 17}, {1, 17}, {}},
        {"three quick presses", {{1, 1}, {3, 3}, {5, 5}}, 8, {1, 3, 5}, {1, 5}, {3}},
    };
    // Through the window: frame 11 follows frame 1 by 10/64 = 0.156 s, inside 0.2 s, so it is
    // doubled and not single. Frame 17 follows by 16/64 = 0.25 s, outside the window, so it is
    // single again. With three presses, 3 pairs with 1, and 5 is expected as single although it
    // falls inside the window of 3.
    for (const KeyTimeline& line : lines) {
        SCOPED_TRACE(line.name);
        // Three fresh rigs, because the keyboard carries timing between frames and each flag array
        // needs its own replay from frame 1.
        KeyboardRig a, b, c;
        EXPECT_EQ(RunTimeline(a, line, a.keyboard->pressed, DIK_X), line.pressed);
        EXPECT_EQ(RunTimeline(b, line, b.keyboard->single, DIK_X), line.single);
        EXPECT_EQ(RunTimeline(c, line, c.keyboard->doublePressed, DIK_X), line.doubled);
    }
}

TEST(KeyboardFlags, HeldKeyRepeatsAfterTheDelayAboutEverySecondFrame)
{
    KeyboardRig rig;
    // The hold lasts to frame 60 but only 49 frames run, so the key is still down when heldTime is
    // read.
    const KeyTimeline held = {"held", {{1, 60}}, 49, {}, {}, {}};
    const std::vector<int> repeats = RunTimeline(rig, held, rig.keyboard->repeat, DIK_X);
    // The opening press repeats; then nothing until 0.4 s have passed (frame 26), then one
    // repeat each 0.03 s, never two in one frame.
    const std::vector<int> expected = {1, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 49};
    // 0.03 s is 1.92 frames, so stepping by whole frames puts a repeat on every second frame from
    // 27 on.
    EXPECT_EQ(repeats, expected);
    // heldTime grows by dt in each frame the key is down: 49 frames of 1/64 s.
    EXPECT_FLOAT_EQ(rig.keyboard->heldTime[DIK_X], 49 * kFrame);
    rig.Up(DIK_X);
    rig.Frame();
    // Release sets the released flag and resets heldTime to zero in the same frame.
    EXPECT_EQ(rig.keyboard->released[DIK_X], 1);
    EXPECT_EQ(rig.keyboard->heldTime[DIK_X], 0.0f);
}

TEST(KeyboardFlags, AnotherKeyInsideTheWindowGetsOnlyPressed)
{
    KeyboardRig rig;
    // Tap spends two frames, so B goes down in frame 3. That is 2/64 s after A's press and inside
    // the 0.2 s window.
    rig.Tap(DIK_A);
    rig.Down(DIK_B);
    rig.Frame();
    EXPECT_EQ(rig.keyboard->pressed[DIK_B], 1);
    EXPECT_EQ(rig.keyboard->anyKeyPressed, 1);
    EXPECT_EQ(rig.keyboard->single[DIK_B], 0);
    EXPECT_EQ(rig.keyboard->repeat[DIK_B], 0);
    EXPECT_EQ(rig.keyboard->doublePressed[DIK_B], 0);
}

class TextEntry : public ::testing::Test {
protected:
    // Shift goes down a full frame before the tap and comes up a frame after it, because the
    // keyboard reads shift from the previous frame.
    void Type(int code, bool shifted = false)
    {
        if (shifted) {
            rig.Down(DIK_LSHIFT);
            rig.Frame();
        }
        rig.Tap(code);
        if (shifted) {
            rig.Up(DIK_LSHIFT);
            rig.Frame();
        }
    }
    std::string Text() const { return rig.keyboard->editText; }

    KeyboardRig rig;
};

TEST_F(TextEntry, FirstCharacterReplacesTheInitialTextAndBackspaceKeepsIt)
{
    // Starting an entry when none is active or finished answers null.
    EXPECT_EQ(rig.keyboard->BeginTextEntry("Player", 30, -1, 0.0f), nullptr);
    Type(DIK_B);
    // The first typed character replaces the initial text instead of appending to it.
    EXPECT_EQ(Text(), "b");
    EXPECT_EQ(rig.keyboard->length, 1);

    KeyboardRig other;
    other.keyboard->BeginTextEntry("Player", 30, -1, 0.0f);
    // A backspace first keeps the initial text and cuts it to Playe; later characters append.
    other.Tap(DIK_BACK);
    other.Tap(DIK_S);
    EXPECT_STREQ(other.keyboard->editText, "Playes");
    other.Tap(DIK_DELETE);
    // Delete also removes the last character, as Playes becoming Play shows.
    other.Tap(DIK_DELETE);
    EXPECT_STREQ(other.keyboard->editText, "Play");
}

TEST_F(TextEntry, ShiftComesFromThePreviousFrame)
{
    rig.keyboard->BeginTextEntry(nullptr, 30, -1, 0.0f);
    Type(DIK_3, true);
    Type(DIK_2, true);
    Type(DIK_APOSTROPHE, true);
    Type(DIK_A, true);
    Type(DIK_A);
    // Shift and a letter in the same frame type the plain letter.
    rig.Down(DIK_LSHIFT);
    rig.Down(DIK_Q);
    rig.Frame();
    // Expected: the shifted forms of 3, 2, apostrophe and a, then a plain a, then q typed while
    // shift came down in that same frame.
    EXPECT_EQ(Text(), "\xA3\"@Aaq");
}

TEST_F(TextEntry, LengthLimitCountsTheTerminator)
{
    rig.keyboard->BeginTextEntry("", 30, -1, 0.0f);
    for (int i = 0; i < 31; ++i) {
        Type(i % 2 == 0 ? DIK_A : DIK_B);
    }
    // A limit of 30 includes the terminator, so 29 characters fit and the last two taps are
    // dropped.
    EXPECT_EQ(rig.keyboard->length, 29);
    EXPECT_EQ(Text().size(), 29u);
}

TEST_F(TextEntry, PixelWidthLimitRemovesTheCharacterThatPassesIt)
{
    RecordingDrawing drawing;  // every character 0.5 x size wide
    // The pixel width limit is 20, at text size 10.
    rig.keyboard->BeginTextEntry("", 30, 20, 10.0f);
    for (int i = 0; i < 6; ++i) {
        Type(DIK_W);
    }
    // With charWidth 0.5 each w is 5 wide. Four make 20, still within the limit. The fifth makes
    // 25 and is removed, and so is the sixth.
    EXPECT_EQ(Text(), "wwww");
    // lastWidth holds the width measured for the rejected text, not for the kept text.
    EXPECT_FLOAT_EQ(rig.keyboard->lastWidth, 25.0f);
}

TEST_F(TextEntry, EscapeRestoresAndTheEndShowsForOneFrame)
{
    rig.keyboard->BeginTextEntry("Player", 30, -1, 0.0f);
    Type(DIK_Z);
    // Escape ends the entry and puts back the initial Player, dropping the typed z.
    rig.Down(DIK_ESCAPE);
    rig.Frame();
    EXPECT_EQ(rig.keyboard->finished, 1);
    EXPECT_EQ(rig.keyboard->accepted, 0);
    EXPECT_EQ(rig.keyboard->active, 0);
    // In the frame the entry finished, BeginTextEntry returns the final text instead of starting
    // an entry, and its arguments take no effect.
    const char* result = rig.keyboard->BeginTextEntry("Other", 30, -1, 0.0f);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "Player");
    EXPECT_EQ(rig.keyboard->length, 6);
    // The key the entry took does not reach the actions.
    EXPECT_EQ(rig.keyboard->pressed[DIK_ESCAPE], 0);
    // down still follows the device while the entry holds back the edge flags.
    EXPECT_EQ(rig.keyboard->down[DIK_ESCAPE], 1);

    rig.Up(DIK_ESCAPE);
    rig.Frame();
    // finished lasts one frame; after it the keyboard is idle again.
    EXPECT_EQ(rig.keyboard->finished, 0);
    // The next call starts a new entry.
    EXPECT_EQ(rig.keyboard->BeginTextEntry("Other", 30, -1, 0.0f), nullptr);
    EXPECT_EQ(rig.keyboard->active, 1);
}

TEST_F(TextEntry, ReturnAndEnterAccept)
{
    for (int key : {DIK_RETURN, DIK_NUMPADENTER}) {
        KeyboardRig each;
        each.keyboard->BeginTextEntry("Ann", 30, -1, 0.0f);
        each.Tap(DIK_BACK);
        each.Down(key);
        each.Frame();
        EXPECT_EQ(each.keyboard->finished, 1);
        EXPECT_EQ(each.keyboard->accepted, 1);
        // Accepting keeps the edited text: Ann less one character.
        EXPECT_STREQ(each.keyboard->BeginTextEntry(nullptr, 30, -1, 0.0f), "An");
        each.Up(key);
        each.Frame();
        EXPECT_EQ(each.keyboard->accepted, 0);
    }
}

TEST_F(TextEntry, ControlKeysTypeNothingAndTypedKeysLeaveNoFlags)
{
    rig.keyboard->BeginTextEntry("", 30, -1, 0.0f);
    rig.Down(DIK_F1);
    rig.Down(DIK_UP);
    rig.Down(DIK_K);
    rig.Frame();
    // F1 and Up add no character; K is typed in lower case because shift was not held.
    EXPECT_EQ(Text(), "k");
    EXPECT_EQ(rig.keyboard->pressed[DIK_K], 0);
    EXPECT_EQ(rig.keyboard->single[DIK_K], 0);
    EXPECT_EQ(rig.keyboard->repeat[DIK_K], 0);
    EXPECT_EQ(rig.keyboard->pressed[DIK_F1], 0);
    // down is still kept for a key the entry consumed.
    EXPECT_EQ(rig.keyboard->down[DIK_K], 1);
    // An active entry answers null.
    EXPECT_EQ(rig.keyboard->BeginTextEntry("x", 30, -1, 0.0f), nullptr);
}

TEST_F(TextEntry, LimitsNeverPassTheBuffer)
{
    // A length limit beyond the buffer is held to it.
    rig.keyboard->BeginTextEntry(nullptr, 100000, -1, 0.0f);
    // Alternating down and up on each frame gives 600 separate presses, more than the buffer can
    // hold.
    for (int i = 0; i < 1200; ++i) {
        rig.input.keyboard.keys[DIK_A] = (i % 2 == 0) ? 0x80 : 0;
        rig.Frame();
    }
    // The length stops at kTextSize - 1, which leaves room for the terminator.
    EXPECT_EQ(rig.keyboard->length, KeyboardClass::kTextSize - 1);
    EXPECT_EQ(std::strlen(rig.keyboard->editText), static_cast<size_t>(KeyboardClass::kTextSize - 1));

    // An initial text longer than the buffer: the length is what was kept.
    KeyboardRig longText;
    const std::string initial(700, 'n');
    longText.keyboard->BeginTextEntry(initial.c_str(), 1000, -1, 0.0f);
    // The 700-character initial text is cut to kTextSize - 1, and length reports what was kept,
    // not the source length.
    EXPECT_EQ(longText.keyboard->length, KeyboardClass::kTextSize - 1);
    longText.Tap(DIK_BACK);
    // A backspace after the cut removes one of the kept characters.
    EXPECT_EQ(std::strlen(longText.keyboard->editText), static_cast<size_t>(KeyboardClass::kTextSize - 2));
}

TEST_F(TextEntry, EntryWithoutInitialTextStartsEmpty)
{
    rig.keyboard->BeginTextEntry("Long name", 30, -1, 0.0f);
    rig.Tap(DIK_BACK);
    rig.Tap(DIK_RETURN);
    // A new entry without text must not type behind the old one's terminator.
    rig.keyboard->BeginTextEntry(nullptr, 30, -1, 0.0f);
    // length starts at zero even though the buffer still holds the accepted Long nam.
    EXPECT_EQ(rig.keyboard->length, 0);
    Type(DIK_J);
    EXPECT_EQ(Text(), "j");
}

TEST(KeyboardDevice, FailedSetUpStopsAndUpdateReportsIt)
{
    struct Case {
        const char* name;
        bool failCreate;
        HRESULT format;
        HRESULT cooperative;
    };
    // Each case fails one step of device set-up: creation, the data format, or the cooperative
    // level.
    const Case cases[] = {
        {"no device", true, DI_OK, DI_OK},
        {"data format refused", false, DIERR_INVALIDPARAM, DI_OK},
        {"cooperative level refused", false, DI_OK, DIERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInput input;
        input.failKeyboard = c.failCreate;
        input.keyboard.formatResult = c.format;
        input.keyboard.cooperativeResult = c.cooperative;
        {
            KeyboardClass keyboard(&input, nullptr);
            EXPECT_FALSE(keyboard.HasDevice());
            EXPECT_EQ(input.keyboard.acquires, 0);
            // Update on a keyboard without a device returns a failure HRESULT and reads nothing.
            EXPECT_EQ(keyboard.Update(kFrame), static_cast<int32_t>(0x80004005));
            EXPECT_EQ(input.keyboard.reads, 0);
        }
        // Once the keyboard is destroyed the fake's count is back to one, so any reference taken
        // during the failed set-up was released.
        EXPECT_EQ(input.keyboard.references, 1u);  // nothing kept
    }
}

TEST(KeyboardDevice, LostInputIsRecoveredOrGivenUp)
{
    KeyboardRig rig;
    rig.input.keyboard.lostReads = 2;
    rig.Down(DIK_SPACE);
    // Two lost reads are retried within the frame, so the frame still succeeds and sees the press.
    EXPECT_EQ(rig.Frame(), 0);
    EXPECT_EQ(rig.keyboard->pressed[DIK_SPACE], 1);

    // A device that never comes back ends the frame's read instead of looping for ever.
    rig.input.keyboard.lostReads = 1000000;
    const int readsBefore = rig.input.keyboard.reads;
    EXPECT_EQ(rig.Frame(), DIERR_INPUTLOST);
    // Retries are capped: one first read plus at most kLostInputRetries more.
    EXPECT_LE(rig.input.keyboard.reads - readsBefore, KeyboardClass::kLostInputRetries + 1);

    rig.input.keyboard.lostReads = 1;
    rig.input.keyboard.acquireResult = DIERR_NOTACQUIRED;
    // When a read is lost and the reacquire fails, the frame returns the acquire error.
    EXPECT_EQ(rig.Frame(), DIERR_NOTACQUIRED);
    rig.input.keyboard.lostReads = 0;
    rig.input.keyboard.readResult = DIERR_NOTACQUIRED;
    EXPECT_EQ(rig.Frame(), DIERR_NOTACQUIRED);
}

}  // namespace
}  // namespace input_test
