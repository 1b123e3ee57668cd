// Device loss, focus changes, closing the window and changed settings, driven by scripted
// input on the headless host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/e2e_support.h"

namespace e2e {
namespace {

const char kReleased[] = "Releasing device objects before Reset";
const char kCreated[] = "Created device objects after Reset";

// The frames captured (drawn) in a run, by number.
std::vector<int> CapturedFrames(const fs::path& dir, int upTo)
{
    std::vector<int> frames;
    for (int frame = 1; frame <= upTo; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        if (fs::exists(dir / name)) {
            frames.push_back(frame);
        }
    }
    return frames;
}

TEST(FrameLoopE2e, DeviceLossIsReleasedOnceAndRecreatedByTheNextActiveFrame)
{
    struct Case {
        const char* what;
        const char* input;
        std::vector<int> drawn;  // frames that present a picture
        std::vector<int> blank;  // frames that must not
    };
    const Case cases[] = {
        // Frame 3 loses focus before it runs: frames 3 and 4 are idle; frame 5 (active again)
        // re-creates and draws nothing; frame 6 draws.
        {"focus loss", "3 focus out\n5 focus in\n", {1, 2, 6, 7, 8}, {3, 4, 5}},
        // Frame 3's present reports the loss; the window stays active, so frame 4 re-creates
        // and frame 5 draws again.
        {"lost device", "3 lose-device\n", {1, 2, 5, 6, 7, 8}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        box.WriteStartUp(StartUpScript("        Windowed 1"));
        const fs::path capture = box.Dir("capture");
        RunOptions options{.maxFrames = 8, .input = c.input};
        options.env = {{"QUORVEX_CAPTURE", capture.string()}};
        const RunResult run = RunQuorvex(box, options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(CountLines(run.log, kReleased), 1) << run.log;
        EXPECT_EQ(CountLines(run.log, kCreated), 1) << run.log;
        const std::vector<std::string> lines = LogLines(run.log);
        EXPECT_LT(FindLine(lines, kReleased), FindLine(lines, kCreated));
        EXPECT_GE(FindLine(lines, "} End"), 0);
        const std::vector<int> captured = CapturedFrames(capture, 8);
        for (int frame : c.drawn) {
            EXPECT_NE(std::find(captured.begin(), captured.end(), frame), captured.end()) << frame;
        }
        for (int frame : c.blank) {
            EXPECT_EQ(std::find(captured.begin(), captured.end(), frame), captured.end()) << frame;
        }
    }
}

TEST(FrameLoopE2e, ClosingTheWindowEndsTheLoopAtOnce)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript("        Windowed 1"));
    const fs::path capture = box.Dir("capture");
    RunOptions options{.maxFrames = 0, .input = "4 close\n"};
    options.env = {{"QUORVEX_CAPTURE", capture.string()}};
    const RunResult run = RunQuorvex(box, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> lines = LogLines(run.log);
    EXPECT_GE(FindLine(lines, "} End"), 0) << run.log;
    EXPECT_EQ(CapturedFrames(capture, 10), (std::vector<int>{1, 2, 3})) << run.output;
}

TEST(FrameLoopE2e, ClearAfterStartUpReleasesAtTheEndOfTheNextFrame)
{
    Sandbox box;
    // "Clear" in a second StartUp block after "Create" clears the applied settings.
    box.WriteStartUp(StartUpScript("        Windowed 1", "    StartUp {\n        Clear\n    }\n"));
    const fs::path capture = box.Dir("capture");
    RunOptions options{.maxFrames = 4};
    options.env = {{"QUORVEX_CAPTURE", capture.string()}};
    const RunResult run = RunQuorvex(box, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountLines(run.log, kReleased), 1) << run.log;
    EXPECT_EQ(CountLines(run.log, kCreated), 1) << run.log;
    // Frame 1 draws and then releases; frame 2 re-creates (full screen now) and draws nothing.
    EXPECT_EQ(CapturedFrames(capture, 4), (std::vector<int>{1, 3, 4}));
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(PngSize(capture / "frame-000003.png", &width, &height));
    EXPECT_EQ(width, 1280u);
    EXPECT_EQ(height, 1024u);
}

}  // namespace
}  // namespace e2e
