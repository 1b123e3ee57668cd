// What a new user meets on the terminal: usage, clear lines for failed tools and starts, a
// second instance refused, and a stop signal ending the run like a close.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/e2e_support.h"

namespace e2e {
namespace {

TEST(FirstRunE2e, HelpAndVersionPrintAndEnd)
{
    for (const char* option : {"--help", "--version"}) {
        Sandbox box;
        const RunResult run = RunQuorvex(box, RunOptions{.args = {option}, .maxFrames = 0});
        EXPECT_EQ(run.exitCode, 0) << option << run.output;
        EXPECT_NE(run.output.find("quorvex "), std::string::npos) << option << run.output;
        EXPECT_FALSE(fs::exists(box.Root() / "SystemLog.txt")) << option << ": the game started";
    }
    Sandbox box;
    const RunResult help = RunQuorvex(box, RunOptions{.args = {"--help"}, .maxFrames = 0});
    for (const char* topic : {"-T FILE", "-A FILE", "QUORVEX_HOST=headless", "README"}) {
        EXPECT_NE(help.output.find(topic), std::string::npos) << topic;
    }
    // The compiled file goes where the game reads scripts, not beside the text.
    const size_t compile = help.output.find("-T FILE");
    const std::string compileLines = help.output.substr(compile, help.output.find("-A FILE") - compile);
    EXPECT_NE(compileLines.find("Data/System of the base directory"), std::string::npos) << compileLines;
}

// A switch letter the game does not know is ignored, "h" too: the game runs.
TEST(FirstRunE2e, AnUnknownSwitchLetterIsIgnored)
{
    for (const char* option : {"-h", "-X", "/h"}) {
        Sandbox box;
        box.WriteStartUp(StartUpScript("        Windowed 1"));
        const RunResult run = RunQuorvex(box, RunOptions{.args = {option}, .maxFrames = 2});
        EXPECT_EQ(run.exitCode, 0) << option << run.output;
        EXPECT_EQ(run.output.find("usage"), std::string::npos) << option << run.output;
        EXPECT_EQ(CountLines(run.log, "} End"), 1) << option << run.log;
    }
}

// The message of a run that ended on an error says when: the start-up script's error names
// the script; an error during the game names the error and the log, not the script.
TEST(FirstRunE2e, ARunEndedOnAnErrorSaysWhenAndWhy)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript("        Windowed 1"));  // and no "Main.dat" for the start-up screen
    const RunResult during = RunQuorvex(box, RunOptions{.maxFrames = 300});
    EXPECT_EQ(during.exitCode, 1) << during.output;
    EXPECT_NE(during.output.find("quorvex: the game ended during the run on an error: Cannot Find File; see " +
                                 Canonical(box.Root()) + "/SystemLog.txt"),
              std::string::npos)
        << during.output;
    EXPECT_EQ(during.output.find("StartUp.dat"), std::string::npos) << during.output;

    Sandbox atStart;
    atStart.WriteStartUp("#include \"Missing.dat\"\n" + StartUpScript("        Windowed 1"));
    const RunResult start = RunQuorvex(atStart, RunOptions{.maxFrames = 2});
    EXPECT_EQ(start.exitCode, 1) << start.output;
    EXPECT_NE(start.output.find("quorvex: cannot start: " + Canonical(atStart.Root()) +
                                "/Data/System/StartUp.dat ended on an error: Cannot Find File"),
              std::string::npos)
        << start.output;
}

// Saves of "SaveGame.Dat" after the loop ended: the table is the only game file written then.
int TableSavesAfterTheEnd(const std::string& log)
{
    const std::vector<std::string> lines = LogLines(log);
    const int end = FindLine(lines, "} End");
    if (end < 0) {
        return -1;
    }
    return static_cast<int>(std::count(lines.begin() + end, lines.end(), std::string("GFS : Save {")));
}

TEST(FirstRunE2e, TheTableIsWrittenOncePerEnd)
{
    const struct {
        const char* what;
        std::string input;
    } cases[] = {{"the frame limit", ""}, {"a quit", "3 press Q\n"}, {"a window close", "3 close\n"}};
    for (const auto& c : cases) {
        Sandbox box;
        box.WriteStartUp(StartUpScript("        Windowed 1"));
        box.Write("Data/System/Main.dat", "Sound {\n}\n");
        const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 60, .input = c.input});
        EXPECT_EQ(run.exitCode, 0) << c.what << run.output;
        EXPECT_EQ(TableSavesAfterTheEnd(run.log), 1) << c.what << "\n" << run.log;
        EXPECT_TRUE(fs::exists(box.Root() / "Data" / "System" / "SaveGame.Dat")) << c.what;
    }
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
        if (c.args[1] == "Big.Dat") {
            box.Write("Big.Dat", big);
        }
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
        EXPECT_EQ(TableSavesAfterTheEnd(log), 1) << signal << "\n" << log;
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

// Two games started from different directories share the base directory's table, compiled
// scripts and "Graphics.cfg": the second is refused before it reads or writes any of them.
TEST(FirstRunE2e, ASecondGameOnTheSameBaseDirectoryIsRefused)
{
    Sandbox box;
    const fs::path game = box.Dir("game");
    const fs::path elsewhere = box.Dir("elsewhere");
    box.WriteStartUp(StartUpScript("        Windowed 1"), game);
    const RunResult install = RunQuorvex(box, RunOptions{.workingDir = game, .args = {"--install"}, .maxFrames = 0});
    ASSERT_EQ(install.exitCode, 0) << install.output;
    const std::string environment = "env QUORVEX_HOST=headless QUORVEX_CONFIG_DIR='" + box.Config().string() + "' ";
    const std::string command = "cd '" + game.string() + "' && (" + environment +
                                "QUORVEX_CLOCK=real timeout --foreground -s KILL 60 '" + QUORVEX_BINARY +
                                "' > first.txt 2>&1 & pid=$!; " + kWaitForTheLoop + "cd '" + elsewhere.string() +
                                "' && " + environment + "QUORVEX_MAX_FRAMES=2 '" + QUORVEX_BINARY +
                                "' > second.txt 2>&1; echo $? > second-rc.txt; kill -TERM $pid; wait $pid)";
    std::system(command.c_str());
    EXPECT_EQ(std::atoi(ReadFile(elsewhere / "second-rc.txt").c_str()), 1);
    const std::string second = ReadFile(elsewhere / "second.txt");
    EXPECT_NE(second.find("another quorvex is running on the base directory " + Canonical(game)), std::string::npos)
        << second;
    EXPECT_EQ(ReadFile(elsewhere / "SystemLog.txt").find("GFS : Load {"), std::string::npos);
    const std::string log = ReadFile(game / "SystemLog.txt");
    EXPECT_EQ(CountLines(log, "} End"), 1) << log;
}

// Runs as an unprivileged user when the tests run as root (whom no mode keeps out): the
// sandbox becomes that user's.
void RunWithoutPrivileges(const Sandbox& box, RunOptions* options)
{
    if (geteuid() != 0) {
        return;
    }
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(chown(box.Root().c_str(), kNobody, kNobody), 0);
    for (const auto& entry : fs::recursive_directory_iterator(box.Root())) {
        ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
    options->wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// A base directory whose lock cannot be taken (its data directory cannot be opened, mode
// 0300) would let two games write the same table: the start is refused as when it is held.
TEST(FirstRunE2e, ABaseDirectoryThatCannotBeLockedIsRefused)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript("        Windowed 1"));
    box.Dir("config");
    RunOptions options{.maxFrames = 2};
    RunWithoutPrivileges(box, &options);
    const fs::path system = box.Root() / "Data" / "System";
    fs::permissions(system, fs::perms::owner_write | fs::perms::owner_exec);
    const RunResult run = RunQuorvex(box, options);
    fs::permissions(system, fs::perms::owner_all);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(Canonical(system) + " cannot be locked"), std::string::npos) << run.output;
    EXPECT_EQ(CountLines(run.log, "Graphics StartUp {"), 0) << run.log;
    EXPECT_FALSE(fs::exists(system / "SaveGame.Dat"));
}

}  // namespace
}  // namespace e2e
