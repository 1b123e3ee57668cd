// Actions bound in the start-up script, driven by scripted keys and mouse on the headless
// host, seen in the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

namespace e2e {
namespace {

std::vector<std::string> EventLines(const std::string& log)
{
    std::vector<std::string> events;
    for (const std::string& line : LogLines(log)) {
        if (line.rfind("Input event : ", 0) == 0) {
            events.push_back(line);
        }
    }
    return events;
}

// The program defines the game's own actions after the start-up script, so Space also fires
// the game's "hold" (id 10, held every frame). The script's actions take ids the game does not
// use, to tell them apart.
TEST(InputE2e, ScriptedKeysAndMouseFireTheActionsOfTheStartUpScript)
{
    Sandbox sandbox;
    const std::string inputBlock =
        "    Messages {\n        Priority 8\n    }\n"
        "    Input {\n"
        "        Action {\n            Name \"Jump\"\n            ID 101\n            Source Space Single\n        }\n"
        "        Action {\n            Name \"Letter\"\n            ID 102\n            Source a Repeat\n"
        "            Source b Single\n        }\n"
        "        Action {\n            Name \"Click\"\n            ID 103\n            Type Location\n"
        "            Source Left Double\n        }\n"
        "        Mouse {\n            Cursor \"Arrow.tga\" 8\n        }\n"
        "    }\n";
    sandbox.WriteStartUp(StartUpScript("", inputBlock));
    RunOptions options;
    options.workingDir = sandbox.Root();
    options.maxFrames = 60;
    // The typing starts after the double-press window that SPACE opened (0.2 s): a press
    // inside it repeats nothing, so "a" would not fire.
    options.input = "5   press  SPACE\n"
                    "30  type   ab\n"
                    "40  mouse  20 10\n"
                    "42  button 0 down\n"
                    "43  button 0 up\n"
                    "45  button 0 down\n"
                    "46  button 0 up\n";
    const RunResult run = RunQuorvex(sandbox, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> events = EventLines(run.log);
    ASSERT_EQ(events.size(), 5u) << run.log;
    // One frame's events go out newest action first: the game's "hold", then the script's
    // "Jump". A held action carries the seconds it has been held, at most 1.
    float held = 0.0f;
    ASSERT_EQ(std::sscanf(events[0].c_str(), "Input event : id 10 type 1 value %f", &held), 1) << events[0];
    EXPECT_GT(held, 0.0f);
    EXPECT_LE(held, 1.0f);
    EXPECT_EQ(events[1].rfind("Input event : id 101 type 1 value 1.000", 0), 0u) << events[1];
    EXPECT_EQ(events[2].rfind("Input event : id 102 type 1 value 1.000", 0), 0u) << events[2];
    EXPECT_EQ(events[3].rfind("Input event : id 102 type 1 value 1.000", 0), 0u) << events[3];
    // The second click inside the double-click window, where the mouse moved to.
    EXPECT_EQ(events[4], "Input event : id 103 type 3 value 1.000 at 350.0 255.0 0.0");
    EXPECT_EQ(CountLines(run.log, "Failed to collect input from keyboard"), 0);
}

TEST(InputE2e, TextEntryKeysDoNotFireWhenNoActionIsBound)
{
    Sandbox sandbox;
    sandbox.WriteStartUp(StartUpScript("", "    Messages {\n        Priority 8\n    }\n"));
    RunOptions options;
    options.workingDir = sandbox.Root();
    options.maxFrames = 20;
    options.input = "5 type Hello\n";
    const RunResult run = RunQuorvex(sandbox, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(EventLines(run.log).empty());
    EXPECT_EQ(CountLines(run.log, "Initialising input devices"), 1);
}

}  // namespace
}  // namespace e2e
