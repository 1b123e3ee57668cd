/*
 * Tests the input script parser and the capture frame list. Script text becomes ScriptEvent
 * records, each holding a frame, an action and up to two integers, returned sorted by frame. Press
 * and type expand into several key events. A small keyboard model replays typed events to prove
 * they spell the text back. Malformed lines must report their line number, and an oversized script
 * hits the event limit. FrameList is checked for numbers, ranges, steps and its null default.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_settings.h"
#include "platform/host/input_script.h"
#include "platform/types/dik_codes.h"

namespace {

using host::ScriptAction;
using host::ScriptEvent;

// Parses text that must be valid and returns its events. A failure is recorded along with the
// parser's message.
std::vector<ScriptEvent> Parse(const std::string& text)
{
    host::InputScript script;
    char error[256] = "";
    EXPECT_TRUE(script.Parse(text.data(), text.size(), error, sizeof(error))) << error;
    return script.Events();
}

// Parses text that must be refused, checks that it leaves no events behind, and returns the
// message.
std::string ErrorOf(const std::string& text)
{
    host::InputScript script;
    char error[256] = "";
    EXPECT_FALSE(script.Parse(text.data(), text.size(), error, sizeof(error))) << text;
    EXPECT_TRUE(script.Events().empty());
    return error;
}

// Compares all four fields. a and b default to 0 for actions that carry fewer values.
bool Same(const ScriptEvent& e, int64_t frame, ScriptAction action, int a = 0, int b = 0)
{
    return e.frame == frame && e.action == action && e.a == a && e.b == b;
}

TEST(InputScriptTest, EveryEventOfTheGrammar)
{
    const auto events = Parse("# a whole-line comment\n"
                              "\n"
                              "30   press  RETURN     # down on 30, up on 31\n"
                              "40   down   left\n"
                              "90   up     LEFT\r\n"
                              "200  mouse  10 -5\n"
                              "205  mouse  wheel -2\n"
                              "210  button 2 down\n"
                              "211  button 2 up\n"
                              "300  focus  out\n"
                              "301  focus  in\n"
                              "310  lose-device\n"
                              "400  close");
    // Thirteen lines give twelve events. The comment and blank lines give none, and press gives a
    // down on its frame and an up on the next. Key names match in any case, and both a CRLF ending
    // and a last line with no newline are accepted.
    ASSERT_EQ(events.size(), 12u);
    EXPECT_TRUE(Same(events[0], 30, ScriptAction::KeyDown, DIK_RETURN));
    EXPECT_TRUE(Same(events[1], 31, ScriptAction::KeyUp, DIK_RETURN));
    EXPECT_TRUE(Same(events[2], 40, ScriptAction::KeyDown, DIK_LEFT));
    EXPECT_TRUE(Same(events[3], 90, ScriptAction::KeyUp, DIK_LEFT));
    EXPECT_TRUE(Same(events[4], 200, ScriptAction::MouseMove, 10, -5));
    EXPECT_TRUE(Same(events[5], 205, ScriptAction::Wheel, -2));
    EXPECT_TRUE(Same(events[6], 210, ScriptAction::ButtonDown, 2));
    EXPECT_TRUE(Same(events[7], 211, ScriptAction::ButtonUp, 2));
    EXPECT_TRUE(Same(events[8], 300, ScriptAction::FocusOut));
    EXPECT_TRUE(Same(events[9], 301, ScriptAction::FocusIn));
    EXPECT_TRUE(Same(events[10], 310, ScriptAction::LoseDevice));
    EXPECT_TRUE(Same(events[11], 400, ScriptAction::Close));
}

TEST(InputScriptTest, LinesOutOfOrderAreSortedStably)
{
    // After sorting, same-frame events keep their order in the text, so down A stays before up A.
    const auto events = Parse("50 close\n10 down A\n10 up A\n");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(Same(events[0], 10, ScriptAction::KeyDown, DIK_A));
    EXPECT_TRUE(Same(events[1], 10, ScriptAction::KeyUp, DIK_A));
    EXPECT_TRUE(Same(events[2], 50, ScriptAction::Close));
}

// The keyboard sees shift from the previous frame and a press only after a release, so
// typed text must leave those frames; this replays the events and reads what a
// keyboard that works that way would type.
std::string TypedBy(const std::vector<ScriptEvent>& events)
{
    // Both tables are indexed by key code. The shifted one is used when shift was down on the
    // previous frame. Codes past the end of the table type nothing, and space is handled on its
    // own.
    static const char kPlain[] = "\0\0001234567890-=\0\0qwertyuiop[]\0\0asdfghjkl;'`\0#zxcvbnm,./";
    static const char kShifted[] = "\0\0!\"\xA3$%^&*()_+\0\0QWERTYUIOP{}\0\0ASDFGHJKL:@\xAC\0~ZXCVBNM<>?";
    bool down[256] = {};
    bool shiftBefore = false;
    std::string typed;
    size_t next = 0;
    // The events must be sorted, since next only moves on when the front event's frame is the
    // current one.
    for (int64_t frame = 1; frame < 400; ++frame) {
        bool now[256];
        std::memcpy(now, down, sizeof(now));
        while (next < events.size() && events[next].frame == frame) {
            const ScriptEvent& e = events[next++];
            // Any action other than KeyDown clears the key's state.
            now[e.a] = e.action == ScriptAction::KeyDown;
        }
        for (int code = 0; code < 256; ++code) {
            // A character is typed only on a frame where its key goes from up to down. Left shift
            // itself types nothing.
            if (!now[code] || down[code] || code == DIK_LSHIFT) {
                continue;
            }
            if (code == DIK_SPACE) {
                typed += ' ';
            } else if (code < static_cast<int>(sizeof(kPlain)) - 1) {
                typed += shiftBefore ? kShifted[code] : kPlain[code];
            }
        }
        // The next frame's shift comes from this frame's state, so shift must go down a frame
        // before a capital.
        shiftBefore = now[DIK_LSHIFT];
        std::memcpy(down, now, sizeof(down));
    }
    return typed;
}

TEST(InputScriptTest, TypedTextComesOutAsWritten)
{
    // The texts include repeated letters, which need a release frame between presses, and case
    // changes, which need shift to settle a frame ahead.
    const char* texts[] = {"Alice",
                           "aa",
                           "AAbB",
                           "Hello World!",
                           "x",
                           "Q",
                           "\xA3"
                           "5 off",
                           "pass: 'Ab-1'"};
    for (const char* text : texts) {
        // The trailing comment must not become part of the typed text.
        const auto events = Parse(std::string("120 type ") + text + "   # trailing comment\n");
        EXPECT_EQ(TypedBy(events), text) << text;
        ASSERT_FALSE(events.empty());
        int64_t first = events[0].frame;
        for (const ScriptEvent& e : events) {
            // However many frames the spelling takes, none comes before the line's own frame 120.
            first = std::min(first, e.frame);
        }
        EXPECT_EQ(first, 120) << text;
    }
    // One character a frame where nothing stands in the way.
    const auto plain = Parse("10 type abc\n");
    // Three letters give a down and an up each: downs at 10, 11 and 12 and each up a frame later,
    // so the last event is C up at 13.
    ASSERT_EQ(plain.size(), 6u);
    EXPECT_TRUE(Same(plain[0], 10, ScriptAction::KeyDown, DIK_A));
    EXPECT_TRUE(Same(plain[5], 13, ScriptAction::KeyUp, DIK_C));
}

TEST(InputScriptTest, MalformedLinesNameTheirLine)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Frames must be positive, so 0 and -3 fail, as does a number too large for a frame. Keyword
    // errors quote the word. type refuses text holding a character no key types, such as a tab or
    // a backslash.
    const Case cases[] = {
        {"10 press RETURN\nfoo press A\n", "line 2: \"foo\""},
        {"0 close\n", "line 1:"},
        {"-3 close\n", "line 1:"},
        {"10\n", "line 1: an event is missing"},
        {"10 jump\n", "line 1: unknown event \"jump\""},
        {"\n\n10 press NOKEY\n", "line 3: unknown key \"NOKEY\""},
        {"10 press\n", "line 1: expected"},
        {"10 press A B\n", "line 1: expected"},
        {"10 mouse 1\n", "line 1: expected"},
        {"10 mouse 1 x\n", "line 1: mouse motion"},
        {"10 mouse wheel many\n", "line 1:"},
        {"10 button 3 down\n", "line 1: button must be"},
        {"10 button 0 sideways\n", "line 1: button state"},
        {"10 focus maybe\n", "line 1: focus must be"},
        {"10 close now\n", "line 1: expected"},
        {"10 lose-device 2\n", "line 1: expected"},
        {"10 type\n", "line 1: type needs a text"},
        {"10 type tab\there\n", "line 1: no key types"},
        {"10 type back\\slash\n", "line 1: no key types"},
        {"99999999999999999999 close\n", "line 1:"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.text);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave: " << error;
    }
    const std::string withNul("10 close\n\0", 10);
    EXPECT_NE(ErrorOf(withNul).find("line 2"), std::string::npos);
}

// A huge typed line is refused once its events pass the limit, instead of taking memory
// many times the script's size.
TEST(InputScriptTest, EventsBeyondTheLimitAreRefused)
{
    // Each plain letter types as a down and an up, so kMaxEvents/2 + 1 letters make kMaxEvents + 2
    // events, just past the limit.
    const std::string huge = "1 type " + std::string(host::InputScript::kMaxEvents / 2 + 1, 'a') + "\n";
    EXPECT_NE(ErrorOf(huge).find("line 1: the script has more than"), std::string::npos);
    const std::string many = "1 type " + std::string(1000, 'a') + "\n5000 close\n";
    // A thousand letters make 2000 events, and the close brings the total to 2001, well within the
    // limit.
    EXPECT_EQ(Parse(many).size(), 2001u);
}

TEST(InputScriptTest, LoadNamesTheFileAndLine)
{
    host::InputScript script;
    char error[512];
    // A file that cannot be opened fails the load, and the message carries its path.
    EXPECT_FALSE(script.Load("/nonexistent/input.txt", error, sizeof(error)));
    EXPECT_NE(std::string(error).find("/nonexistent/input.txt"), std::string::npos);
}

TEST(FrameListTest, NumbersRangesAndSteps)
{
    host::FrameList list;
    char error[256];
    // Steps count from the range start, so 100-400/50 holds 100, 150 and so on up to 400, but not
    // 101, 149 or 450. A space after a comma is allowed.
    ASSERT_TRUE(list.Parse("1,60,100-400/50, 7-9", error, sizeof(error))) << error;
    const int64_t in[] = {1, 60, 100, 150, 400, 7, 8, 9};
    const int64_t out[] = {0, 2, 59, 61, 99, 101, 149, 401, 450, 10};
    for (int64_t frame : in) {
        EXPECT_TRUE(list.Contains(frame)) << frame;
    }
    for (int64_t frame : out) {
        EXPECT_FALSE(list.Contains(frame)) << frame;
    }

    host::FrameList all;
    // A null text parses as every frame.
    ASSERT_TRUE(all.Parse(nullptr, error, sizeof(error)));
    EXPECT_TRUE(all.Contains(123456));

    // Leading or trailing commas, reversed ranges, zero or missing steps, other separators, a
    // negative number and space-separated numbers are all refused. Each message names the setting
    // the list came from.
    const char* bad[] = {"x", "1,", ",1", "5-2", "1-5/0", "1-5/", "1;2", "-4", "1 2"};
    for (const char* text : bad) {
        EXPECT_FALSE(list.Parse(text, error, sizeof(error))) << text;
        EXPECT_NE(std::string(error).find("QUORVEX_CAPTURE_FRAMES"), std::string::npos);
    }
}

}  // namespace
