#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/tap_latch.h"

namespace {

// Events between frames, written as "d" (down), "u" (up) and "|" (a frame begins and reads
// the state); the result is what each frame read: "1" down, "0" up.
std::string FramesRead(const std::string& events)
{
    host::TapLatch<4> latch;
    uint8_t state[4] = {};
    std::string seen;
    for (char event : events) {
        if (event == 'd') {
            latch.Press(state, 2);
        }
        if (event == 'u') {
            latch.Release(state, 2);
        }
        if (event == '|') {
            latch.BeginFrame(state);
            seen += state[2] != 0 ? '1' : '0';
        }
    }
    return seen;
}

TEST(TapLatch, EveryPressIsSeenByAtLeastOneFrame)
{
    struct Case {
        const char* events;
        const char* frames;
    } cases[] = {
        {"d|||u||", "11100"},  // a held key: down while held, up once let go
        {"du|||", "100"},      // a tap between two frames is seen once
        {"dudu|||", "100"},    // two taps before one frame: one press seen
        {"du|du||", "110"},    // a second tap while the first is held back
        {"du|d||u|", "1110"},  // pressed again before the held-back release
        {"d|u|", "10"},        // a press seen already is let go at once
        {"u||", "00"},         // a release without a press
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FramesRead(c.events), c.frames) << c.events;
    }
}

TEST(TapLatch, LosingTheFocusLetsEverythingGoAndOutOfRangeIsIgnored)
{
    host::TapLatch<4> latch;
    uint8_t state[4] = {};
    latch.Press(state, 0);
    latch.Release(state, 0);  // held back
    latch.Press(state, 1);
    latch.Press(state, 7);
    latch.Release(state, -1);
    latch.ReleaseAll(state);
    latch.BeginFrame(state);
    for (uint8_t value : state) {
        EXPECT_EQ(value, 0);
    }
    latch.BeginFrame(state);
    EXPECT_EQ(state[0], 0);
}

}  // namespace
