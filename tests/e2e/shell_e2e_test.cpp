// The registry store, the shell file types and the two script tools, run as the real binary.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/e2e_support.h"

namespace e2e {
namespace {

const char kWindowed[] = "        Windowed 1";

// Every file of that name under dir.
std::vector<fs::path> FindFiles(const fs::path& dir, const std::string& name)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().filename() == name) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(ShellE2e, FreshStoreGetsPathAndTheFileTypes)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript(kWindowed));
    const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 1});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string store = ReadFile(box.Config() / "registry.txt");
    ASSERT_FALSE(store.empty()) << run.output;
    EXPECT_NE(store.find("Thornquillery"), std::string::npos) << store;
    EXPECT_NE(store.find("Velnor"), std::string::npos);
    EXPECT_NE(store.find("Path"), std::string::npos);
    EXPECT_NE(store.find(Canonical(box.Root())), std::string::npos) << store;
    // Both file types, whose commands name the real executable.
    EXPECT_NE(store.find("Thornquillery.Velnor.QuibFile"), std::string::npos) << store;
    EXPECT_NE(store.find("Thornquillery.Velnor.DatFile"), std::string::npos);
    EXPECT_NE(store.find(Canonical(QUORVEX_BINARY)), std::string::npos) << store;
    EXPECT_NE(store.find("-A"), std::string::npos);
    EXPECT_NE(store.find("-T"), std::string::npos);
    EXPECT_NE(store.find("%1"), std::string::npos);
}

TEST(ShellE2e, StoredPathNamingAnotherDirectoryIsTheBase)
{
    Sandbox box;
    const fs::path first = box.Dir("first");
    const fs::path elsewhere = box.Dir("elsewhere");
    box.WriteStartUp(StartUpScript(kWindowed), first);

    // The first start stores its directory as the base.
    RunOptions options{.workingDir = first, .maxFrames = 1};
    ASSERT_EQ(RunQuorvex(box, options).exitCode, 0);
    ASSERT_TRUE(fs::exists(first / "Data" / "System" / "Graphics.cfg"));

    // A later start from elsewhere still runs the base's start-up script.
    fs::remove(first / "Data" / "System" / "Graphics.cfg");
    options.workingDir = elsewhere;
    const RunResult run = RunQuorvex(box, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountLines(run.log, "} End"), 1) << run.log;
    EXPECT_TRUE(fs::exists(first / "Data" / "System" / "Graphics.cfg"));
    EXPECT_FALSE(fs::exists(elsewhere / "Data"));
}

TEST(ShellE2e, CompileAndViewToolsRunOnAQuotedPathWithBlanks)
{
    Sandbox box;
    box.Write("my scripts/tool script.Dat", ReadFile(fs::path(QUORVEX_FIXTURES) / "e2e" / "tool_script.Dat"));

    // The tools work on a file of the start-up directory; the name holds a blank.
    RunOptions options{.workingDir = box.Root() / "my scripts", .args = {"-T", "tool script.Dat"}, .maxFrames = 0};
    RunResult run = RunQuorvex(box, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The tool never opens a window nor runs the game.
    EXPECT_EQ(CountLines(run.log, "Graphics StartUp {"), 0) << run.log;
    const std::vector<fs::path> compiled = FindFiles(box.Root(), "tool script.Quib");
    ASSERT_EQ(compiled.size(), 1u) << run.log;

    options.args = {"-A", "tool script.Quib"};
    run = RunQuorvex(box, options);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<fs::path> dumped = FindFiles(box.Root(), "tool script.Txt");
    ASSERT_EQ(dumped.size(), 1u) << run.log;
    const std::string text = ReadFile(dumped[0]);
    EXPECT_NE(text.find("Graphics"), std::string::npos) << text;
    EXPECT_NE(text.find("Windowed"), std::string::npos) << text;
}

// A tool that fails, or whose argument cannot reach it, ends with a non-zero code and never
// becomes a game run (the start-up script is there and would run).
TEST(ShellE2e, FailingToolsEndWithANonZeroCode)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript(kWindowed));
    box.Write("broken.Quib", "not a compiled script");
    const std::string longName(300, 'n');
    const struct {
        const char* option;
        std::string file;
        std::string said;  // on the terminal
    } cases[] = {
        {"-T", "missing.Dat", "-T missing.Dat failed"},
        {"-A", "missing.Quib", "-A missing.Quib failed"},
        {"-A", "broken.Quib", "-A broken.Quib failed"},
        // Cut to 255 characters, it names no file there.
        {"-T", longName, "-T " + longName.substr(0, 255) + " failed"},
        {"-A", longName, "-A " + longName.substr(0, 255) + " failed"},
        {"-T", "a\"b.Dat", "the argument a\"b.Dat holds a double quote"},
    };
    for (const auto& c : cases) {
        RunOptions options{.workingDir = box.Root(), .args = {c.option, c.file}, .maxFrames = 2};
        const RunResult run = RunQuorvex(box, options);
        const std::string what = std::string(c.option) + " " + c.file.substr(0, 20);
        EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << what << "\n" << run.output;
        EXPECT_EQ(CountLines(run.log, "Graphics StartUp {"), 0) << what << "\n" << run.log;
    }
}

TEST(ShellE2e, UnknownSwitchesRunTheGame)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript(kWindowed));
    const RunResult run = RunQuorvex(box, RunOptions{.args = {"-X", "whatever", "/tmp"}, .maxFrames = 1});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountLines(run.log, "} End"), 1) << run.log;
}

// A start-up script's include is part of its compiled form: editing the include changes the
// next run, and the compile tool writes the compiled file anew.
TEST(ShellE2e, AnEditedIncludeReachesTheNextRunAndTheCompileTool)
{
    Sandbox box;
    box.WriteStartUp(StartUpScript(std::string(kWindowed) + "\n        #include \"Res.dat\""));
    const fs::path system = box.Root() / "Data" / "System";
    const fs::path capture = box.Dir("capture");
    RunOptions game{.env = {{"QUORVEX_CAPTURE", capture.string()}}, .maxFrames = 1};
    game.env["QUORVEX_CAPTURE_FRAMES"] = "1";
    const struct {
        const char* resolution;
        uint32_t width;
    } runs[] = {{"1024 768", 1024}, {"640 480", 640}, {"800 600", 800}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.resolution);
        box.Write("Data/System/Res.dat", std::string("        Resoloution ") + r.resolution + "\n");
        fs::remove(system / "Graphics.cfg");  // the mode chosen last would be kept
        const RunResult run = RunQuorvex(box, game);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_TRUE(PngSize(capture / "frame-000001.png", &width, &height)) << run.log;
        EXPECT_EQ(width, r.width);
    }

    const std::string before = ReadFile(system / "StartUp.Quib");
    box.Write("Data/System/Res.dat", "        Resoloution 640 480\n");
    const RunResult tool = RunQuorvex(box, RunOptions{.workingDir = system, .args = {"-T", "StartUp"}, .maxFrames = 0});
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    EXPECT_NE(ReadFile(system / "StartUp.Quib"), before);
}

// A directory below the sandbox whose canonical path is exactly length characters long.
fs::path DirOfLength(const Sandbox& box, char letter, size_t length)
{
    std::string relative;
    size_t size = Canonical(box.Root()).size();
    while (size < length) {
        const size_t remaining = length - size;
        // Each part costs its separator; no part is left with no room for a name.
        const size_t part = remaining - 1 <= 200 ? remaining - 1 : 100;
        if (!relative.empty()) {
            relative.push_back('/');
        }
        relative.append(part, letter);
        size += part + 1;
    }
    return box.Dir(relative);
}

// The engine keeps paths of up to 259 characters: from a deeper start-up directory it could
// never change back after a data path, and from one whose data directories would be deeper it
// could not record them. The game, the installer and the tool all end at once, naming the
// directory and the limit, before the store, the log or any data file is written; a start-up
// directory whose deepest data directory just fits runs.
TEST(ShellE2e, AStartUpDirectoryTooDeepForItsPathsEndsAtOnce)
{
    Sandbox box;
    const std::string textures = "/Data/Graphics/Textures";
    const struct {
        char letter;
        size_t length;      // of the start-up directory
        const char* named;  // what the message names: the "start-up" or the "data" directory
    } cases[] = {
        {'a', 283, "start-up"},
        {'b', 259, "data"},
        {'c', 239, "data"},
        {'d', 259 - textures.size(), nullptr},  // the limit, just reached
    };
    for (const auto& c : cases) {
        const fs::path deep = DirOfLength(box, c.letter, c.length);
        ASSERT_EQ(Canonical(deep).size(), c.length);
        box.WriteStartUp(StartUpScript(kWindowed), deep);
        if (c.named == nullptr) {
            const RunResult run = RunQuorvex(box, RunOptions{.workingDir = deep, .maxFrames = 2});
            EXPECT_EQ(run.exitCode, 0) << c.length << "\n" << run.output;
            EXPECT_EQ(CountLines(run.log, "} End"), 1) << c.length << "\n" << run.log;
            continue;
        }
        const std::string named = c.named == std::string("data") ? "data directory " + Canonical(deep) + textures
                                                                 : "start-up directory " + Canonical(deep);
        const std::vector<std::string> runs[] = {{}, {"--install"}, {"-T", "StartUp"}};
        for (const std::vector<std::string>& args : runs) {
            const std::string what = std::to_string(c.length) + " " + (args.empty() ? "game" : args[0]);
            const RunResult run = RunQuorvex(box, RunOptions{.workingDir = deep, .args = args, .maxFrames = 2});
            EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.output;
            EXPECT_NE(run.output.find(named + " is"), std::string::npos) << what << "\n" << run.output;
            EXPECT_NE(run.output.find("259"), std::string::npos) << what;
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << what << "\n" << run.output;
            EXPECT_FALSE(fs::exists(box.Config() / "registry.txt")) << what;
            EXPECT_FALSE(fs::exists(deep / "SystemLog.txt")) << what;
            EXPECT_FALSE(fs::exists(deep / "Data" / "System" / "Graphics.cfg")) << what;
        }
    }
}

}  // namespace
}  // namespace e2e
