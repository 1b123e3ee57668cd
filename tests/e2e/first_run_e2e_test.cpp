// What a new user meets on the terminal: usage, clear lines for failed tools and starts, a
// second instance refused, and a stop signal ending the run like a close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/e2e_support.h"

namespace e2e {
namespace {

TEST(FirstRunE2e, HelpAndVersionPrintAndEnd)
{
    for (const char* option : {"--help", "-h", "--version"}) {
        Sandbox box;
        const RunResult run = RunQuorvex(box, RunOptions{.args = {option}, .maxFrames = 0});
        EXPECT_EQ(run.exitCode, 0) << option << run.output;
        EXPECT_NE(run.output.find("quorvex "), std::string::npos) << option << run.output;
        EXPECT_FALSE(fs::exists(box.Root() / "SystemLog.txt")) << option << ": the game started";
    }
    Sandbox box;
    const RunResult help = RunQuorvex(box, RunOptions{.args = {"--help"}, .maxFrames = 0});
    for (const char* topic : {"-T FILE", "-A FILE", "QUORVEX_HOST=headless", "README"})
        EXPECT_NE(help.output.find(topic), std::string::npos) << topic;
}

TEST(FirstRunE2e, FailedToolsSayWhyOnTheTerminal)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* reason;  // a part of the line on stderr
    } cases[] = {
        {"-T of a missing file", {"-T", "Missing.dat"}, "failed to open script : Missing.Dat"},
        {"-T of a directory", {"-T", "Folder.dat"}, "failed to open script : Folder.Dat"},
        {"-A of a missing file", {"-A", "Missing.Quib"}, "cannot open Missing.Quib"},
        {"-A of a damaged file", {"-A", "Junk.Quib"}, "data is invalid"},
        // Its compiled form does not fit an archive, so no ".Quib" can be written.
        {"-T of a script too big to keep", {"-T", "Big.Dat"}, "Stack overflow - SAVE ABORTED"},
    };
    std::string big = "Graphics\n{\n";
    for (int i = 0; i < 30000; ++i) {
        big += "\"" + std::string(200, 'x') + "\"\n";
    }
    big += "}\n";
    for (const Case& c : cases) {
        Sandbox box;
        box.Dir("Folder.Dat");
        box.Write("Junk.Quib", std::string(300, 'j'));
        if (c.args[1] == "Big.Dat") box.Write("Big.Dat", big);
        const RunResult run = RunQuorvex(box, RunOptions{.args = c.args, .maxFrames = 0});
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.output.find("quorvex: -" + c.args[0].substr(1) + " " + c.args[1] + " failed"), std::string::npos)
            << c.what << "\n"
            << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.what << "\n" << run.output;
    }
}

// "make play" is the installer: it records its run directory as the base directory, so a
// start from anywhere else before does not pin the base directory for good.
TEST(FirstRunE2e, InstallRecordsTheBaseDirectory)
{
    Sandbox box;
    const fs::path elsewhere = box.Dir("elsewhere");
    const fs::path game = box.Dir("game");
    box.WriteStartUp(StartUpScript("        Windowed 1"), game);
    const RunResult stray = RunQuorvex(box, RunOptions{.workingDir = elsewhere, .maxFrames = 2});
    EXPECT_EQ(stray.exitCode, 1) << stray.output;
    EXPECT_FALSE(fs::exists(elsewhere / "Data")) << "a data directory was made";

    const RunResult install = RunQuorvex(box, RunOptions{.workingDir = game, .args = {"--install"}, .maxFrames = 0});
    EXPECT_EQ(install.exitCode, 0) << install.output;
    const RunResult run = RunQuorvex(box, RunOptions{.workingDir = game, .maxFrames = 2});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountLines(run.log, "} End"), 1) << run.log;
}

TEST(FirstRunE2e, ALogThatCannotBeWrittenIsReportedOnce)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript("        Windowed 1"));
    box.Dir("SystemLog.txt");  // stands where the log would go
    const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 2});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string line = "the log \"SystemLog.txt\" cannot be written";
    const size_t first = run.output.find(line);
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(line, first + 1), std::string::npos) << run.output;
}

// Until the run loop has started (its log line is flushed with the first frames), at most 30 s.
const std::string kWaitForTheLoop =
    "for i in $(seq 300); do grep -q 'Start {' SystemLog.txt 2>/dev/null && break; sleep 0.1; done; ";

// Runs the binary in the background, then signals it; the run must end like a close. The
// timeout runs in the foreground so that it hands the signal on once, not to the group too.
TEST(FirstRunE2e, StopSignalsEndTheRunLikeAClose)
{
    for (const char* signal : {"INT", "TERM"}) {
        Sandbox box;
        box.WriteStartUp(StartUpScript("        Windowed 1"));
        const fs::path rc = box.Root() / "rc.txt";
        const std::string command = "cd '" + box.Root().string() +
                                    "' && (env QUORVEX_HOST=headless QUORVEX_CLOCK=real" + " QUORVEX_CONFIG_DIR='" +
                                    box.Config().string() + "' timeout --foreground -s KILL 60 '" + QUORVEX_BINARY +
                                    "' > out.txt 2>&1 & pid=$!; " + kWaitForTheLoop + "kill -" + signal +
                                    " $pid; wait $pid; echo $? > '" + rc.string() + "')";
        std::system(command.c_str());
        EXPECT_EQ(std::atoi(ReadFile(rc).c_str()), 0) << signal << ReadFile(box.Root() / "out.txt");
        const std::string log = ReadFile(box.Root() / "SystemLog.txt");
        EXPECT_EQ(CountLines(log, "} End"), 1) << signal << "\n" << log;
    }
}

// The second run finds the first one's lock and ends before it writes anything.
TEST(FirstRunE2e, ASecondInstanceInTheSameDirectoryIsRefused)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript("        Windowed 1"));
    const std::string command =
        "cd '" + box.Root().string() + "' && (env QUORVEX_HOST=headless QUORVEX_CLOCK=real" + " QUORVEX_CONFIG_DIR='" +
        box.Config().string() + "' timeout --foreground -s KILL 60 '" + QUORVEX_BINARY +
        "' > first.txt 2>&1 & pid=$!; " + kWaitForTheLoop + "env QUORVEX_HOST=headless QUORVEX_CONFIG_DIR='" +
        box.Config().string() + "' QUORVEX_MAX_FRAMES=2 '" + QUORVEX_BINARY +
        "' > second.txt 2>&1; echo $? > second-rc.txt; kill -TERM $pid; wait $pid)";
    std::system(command.c_str());
    EXPECT_EQ(std::atoi(ReadFile(box.Root() / "second-rc.txt").c_str()), 1);
    EXPECT_NE(ReadFile(box.Root() / "second.txt").find("another quorvex is running"), std::string::npos)
        << ReadFile(box.Root() / "second.txt");
    const std::string log = ReadFile(box.Root() / "SystemLog.txt");
    EXPECT_EQ(CountLines(log, "Log File Started"), 1) << log;
    EXPECT_EQ(CountLines(log, "} End"), 1) << log;
}

}  // namespace
}  // namespace e2e
