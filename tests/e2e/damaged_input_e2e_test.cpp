// The real binary against damaged start-up scripts and compiled files: every run ends within
// seconds, with no signal, and leaves a log of bounded size.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/e2e_support.h"

namespace e2e {
namespace {

constexpr int kRunSeconds = 20;
constexpr size_t kMaxLogBytes = 256 * 1024;

std::string ProjectStartUp()
{
    return ReadFile(fs::path(QUORVEX_FIXTURES) / ".." / ".." / "data" / "Data" / "System" / "StartUp.dat");
}

std::string Fixture(const char* name)
{
    return ReadFile(fs::path(QUORVEX_FIXTURES) / "damaged" / name);
}

// A failed start ends with 1, a finished run with 0; anything else is a signal or a kill.
void ExpectEndedCleanly(const RunResult& run, const std::string& what)
{
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << what << ": exit " << run.exitCode << "\n" << run.output;
    EXPECT_LT(run.log.size(), kMaxLogBytes) << what;
    EXPECT_LT(run.output.size(), 4096u) << what;
}

// Runs count cases on a few threads; each case gets its own sandbox.
template <typename Case>
void InParallel(int count, Case runCase)
{
    const unsigned cores = std::thread::hardware_concurrency();
    const int threads = cores >= 8 ? 4 : 2;
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                runCase(i);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

TEST(DamagedInputE2e, TheProjectsStartUpCutAtEveryLength)
{
    const std::string full = ProjectStartUp();
    ASSERT_GT(full.size(), 100u);
    std::mutex reportLock;
    std::vector<std::string> failures;
    // Every length is tried up to a few hundred; past that a stride keeps the run short while
    // still cutting inside every statement.
    const int stride = static_cast<int>(full.size() / 240u) + 1;
    const std::vector<int> steps = SweepCases(static_cast<int>(full.size()) / stride + 1);
    InParallel(static_cast<int>(steps.size()), [&](int index) {
        const int step = steps[static_cast<size_t>(index)];
        const size_t length = std::min(full.size(), static_cast<size_t>(step * stride));
        Sandbox box;
        box.WriteStartUp(full.substr(0, length));
        const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 2, .timeoutSeconds = kRunSeconds});
        const bool clean =
            (run.exitCode == 0 || run.exitCode == 1) && run.log.size() < kMaxLogBytes && run.output.size() < 4096u;
        if (!clean) {
            std::lock_guard<std::mutex> lock(reportLock);
            failures.push_back("length " + std::to_string(length) + ": exit " + std::to_string(run.exitCode) +
                               ", log " + std::to_string(run.log.size()) + " bytes\n" + run.output);
        }
    });
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
}

// A cache compiled from a damaged text must not outlive the text being put right again, even
// when the good text comes back with its own older time stamp (cp -p, tar, a backup). The
// failed start removes the cache it wrote; the script tool makes one that stays.
TEST(DamagedInputE2e, ACompiledDamagedTextGivesWayToTheRestoredText)
{
    const std::string full = ProjectStartUp();
    const size_t create = full.find("Create");
    ASSERT_NE(create, std::string::npos);
    std::string nulInCreate = full;
    nulInCreate[create + 2] = '\0';
    const struct {
        const char* what;
        std::string damaged;
        int restoredAgeSeconds;  // the good text's time against the damaged cache's
    } cases[] = {
        {"cut before Create, restored newer", full.substr(0, create), 5},
        {"cut before Create, restored older", full.substr(0, create), -3600},
        {"emptied, restored older", "", -3600},
        {"a NUL inside Create, restored older", nulInCreate, -3600},
    };
    InParallel(static_cast<int>(std::size(cases)), [&](int index) {
        const auto& c = cases[index];
        Sandbox box;
        const fs::path text = box.WriteStartUp(c.damaged);
        const RunResult damaged = RunQuorvex(box, RunOptions{.maxFrames = 2, .timeoutSeconds = kRunSeconds});
        EXPECT_EQ(damaged.exitCode, 1) << c.what << "\n" << damaged.output;
        const fs::path cache = box.Root() / "Data" / "System" / "StartUp.Quib";
        EXPECT_FALSE(fs::exists(cache)) << c.what << "\n" << damaged.log;
        const RunResult tool = RunQuorvex(box, RunOptions{.workingDir = text.parent_path(),
                                                          .args = {"-T", "StartUp"},
                                                          .maxFrames = 0,
                                                          .timeoutSeconds = kRunSeconds});
        EXPECT_EQ(tool.exitCode, 0) << c.what << "\n" << tool.output;
        ASSERT_TRUE(fs::exists(cache)) << c.what << "\n" << tool.log;

        std::ofstream(text, std::ios::binary) << full;
        fs::last_write_time(text, fs::last_write_time(cache) + std::chrono::seconds(c.restoredAgeSeconds));
        const RunResult restored = RunQuorvex(box, RunOptions{.maxFrames = 2, .timeoutSeconds = kRunSeconds});
        EXPECT_EQ(restored.exitCode, 0) << c.what << "\n" << restored.output;
        EXPECT_EQ(CountLines(restored.log, "} End"), 1) << c.what << "\n" << restored.log;
    });
}

TEST(DamagedInputE2e, CraftedScriptsAndCompiledFiles)
{
    const std::string full = ProjectStartUp();
    struct Case {
        std::string what;
        std::string text;  // StartUp.dat
        std::string quib;  // StartUp.Quib beside it, older than the text; empty: none
        bool starts;       // the game runs and its log ends with "} End"
    };
    std::string defines;
    std::string ifdefs;
    std::string braces;
    for (int i = 0; i < 20000; ++i) {
        defines += "#define ";
        ifdefs += "#ifdef ";
    }
    for (int i = 0; i < 100000; ++i) {
        braces += "Graphics {\n";
    }
    const Case cases[] = {
        {"cut after a statement word", Fixture("startup_cut_after_resoloution.dat"), "", false},
        {"a chain of #define", defines, "", false},
        {"a chain of #ifdef", ifdefs, "", false},
        // "Cannot Find File" is an error: it closes the log and the run ends at its first frame.
        {"an include of a directory", "#include \".\"\n#include \"/\"\n" + full, "", false},
        {"100,000 nested blocks", braces, "", false},
        {"a compiled file whose seed never moves", full, Fixture("fixed_point_seed.Quib"), true},
        {"a compiled file cut short", full, Fixture("fixed_point_seed.Quib").substr(0, 40), true},
        // A control byte ends the text: it is the end of the script, and never reaches the terminal.
        {"control bytes", std::string("Graphics {\n\x1b[2J\x07\x01\n") + "Create\n}\n", "", false},
    };
    InParallel(static_cast<int>(std::size(cases)), [&](int index) {
        const Case& c = cases[index];
        Sandbox box;
        const fs::path text = box.WriteStartUp(c.text);
        if (!c.quib.empty()) {
            const fs::path quib = text.parent_path() / "StartUp.Quib";
            std::ofstream(quib, std::ios::binary) << c.quib;
            fs::last_write_time(text, fs::last_write_time(quib) - std::chrono::hours(1));
        }
        const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 2, .timeoutSeconds = kRunSeconds});
        ExpectEndedCleanly(run, c.what);
        if (c.starts) {
            EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
        }
        EXPECT_EQ(CountLines(run.log, "} End") == 1, c.starts) << c.what;
        for (char byte : run.output) {
            EXPECT_FALSE(byte == '\x1b' || byte == '\x07' || byte == '\x01') << c.what << ": raw control byte";
        }
    });
}

// An error closes the log and ends the run at once: that is a failed start, and says so.
TEST(DamagedInputE2e, AnErrorAfterTheGraphicsStartedEndsWithAFailure)
{
    Sandbox box;
    box.WriteStartUp(ProjectStartUp() + "\n#include \"Missing.dat\"\n");
    const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 2, .timeoutSeconds = kRunSeconds});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Cannot Find File"), std::string::npos) << run.output;
    EXPECT_EQ(CountLines(run.log, "} End"), 0) << run.log;
}

// A damaged high-score table is kept aside and the game runs with an empty one, whatever the
// damage: a header too small for any data is no error that ends the run, and header damage
// that the check sum does not cover is caught by the reading.
TEST(DamagedInputE2e, ADamagedTableIsKeptAsideAndTheGameRuns)
{
    Sandbox first;
    first.WriteStartUp(ProjectStartUp());
    const RunResult made = RunQuorvex(first, RunOptions{.maxFrames = 2, .timeoutSeconds = kRunSeconds});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // A version of infinity: newer than any code. (A negative version is no damage: a script
    // may set one, and the table written under it reads back.)
    std::string newerVersion = ReadFile(first.Root() / "Data" / "System" / "SaveGame.Dat");
    ASSERT_GT(newerVersion.size(), 8u);
    newerVersion[7] = static_cast<char>(newerVersion[7] ^ 0x40);
    const struct {
        const char* what;
        std::string table;
    } cases[] = {
        {"30 zero bytes", std::string(30, '\0')},
        {"5,000 random bytes", Fixture("savegame_random_5000.Dat")},
        {"the archive version turned to infinity", newerVersion},
    };
    InParallel(static_cast<int>(std::size(cases)), [&](int index) {
        const auto& c = cases[index];
        Sandbox box;
        box.WriteStartUp(ProjectStartUp());
        const fs::path table = box.Write("Data/System/SaveGame.Dat", c.table);
        const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 2, .timeoutSeconds = kRunSeconds});
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
        EXPECT_EQ(CountLines(run.log, "} End"), 1) << c.what;
        EXPECT_EQ(ReadFile(table.string() + ".bad"), c.table) << c.what;
        EXPECT_TRUE(fs::exists(table)) << c.what << ": the next save makes the file again";
    });
}

// A file the game reads or writes that is a pipe is never waited for: it is taken as
// unreadable, with its kind's warning, and left where it is (never renamed, nor replaced by a
// save); the log is then not written at all.
TEST(DamagedInputE2e, APipeInPlaceOfAFileIsNeverWaitedFor)
{
    const struct {
        const char* what;
        const char* file;     // under the sandbox
        const char* warning;  // a piece of the log line or the message that says so, if any
        const char* once;     // a log line that is there exactly once, if any
    } cases[] = {
        {"the settings store", "config/registry.txt", "is not a regular file", nullptr},
        {"the texture pack", "Data/Graphics/Textures/Graphics.Pak", "PAK file is not a regular file", nullptr},
        {"Graphics.cfg", "Data/System/Graphics.cfg", "Graphics.cfg is not a regular file", nullptr},
        {"the high-score table", "Data/System/SaveGame.Dat", "High-score table is not a regular file",
         "WARNING : High-score table not saved over the unreadable file : SaveGame.Dat"},
        {"a sample", "Data/Sound/Boop.wav", "", nullptr},  // a sample that cannot be read is passed over quietly
        {"the log", "SystemLog.txt", "SystemLog.txt\" cannot be written in", nullptr},
    };
    InParallel(static_cast<int>(std::size(cases)), [&](int index) {
        const auto& c = cases[index];
        Sandbox box;
        box.WriteStartUp(ProjectStartUp());
        box.Write("Data/System/Main.dat", "Sound {\n    Sample {\n        Name \"Boop.wav\"\n    }\n}\n");
        box.Dir("Data/Graphics/Textures");
        box.Dir("Data/Sound");
        box.Dir("config");
        const fs::path pipe = box.Root() / c.file;
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << pipe;
        const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 300, .timeoutSeconds = kRunSeconds});
        ExpectEndedCleanly(run, c.what);
        EXPECT_NE((run.log + run.output).find(c.warning), std::string::npos) << c.what << "\n" << run.output << run.log;
        if (c.once != nullptr) {
            EXPECT_EQ(CountLines(run.log, c.once), 1) << c.what << "\n" << run.log;
        }
        EXPECT_TRUE(fs::is_fifo(pipe)) << c.what << ": moved or replaced";
        EXPECT_FALSE(fs::exists(pipe.string() + ".bad")) << c.what;
    });
}

// Temporaries that saves killed midway left beside the files written by replacing go on the
// next start; a temporary of a process still running stays.
TEST(DamagedInputE2e, TemporariesOfKilledSavesGoOnTheNextStart)
{
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::string dead = ".tmp" + std::to_string(child);
    const std::string living = ".tmp" + std::to_string(getpid());
    Sandbox box;
    box.WriteStartUp(ProjectStartUp());
    box.Write("Data/System/Main.dat", "Sound {\n}\n");
    const char* files[] = {"SaveGame.Dat", "StartUp.Quib", "Main.Quib", "Graphics.cfg"};
    for (const char* file : files) {
        box.Write(std::string("Data/System/") + file + dead, "partial");
        box.Write(std::string("Data/System/") + file + living, "partial");
    }
    const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 300, .timeoutSeconds = kRunSeconds * 3});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* file : files) {
        const fs::path directory = box.Root() / "Data" / "System";
        EXPECT_FALSE(fs::exists(directory / (file + dead))) << file;
        EXPECT_TRUE(fs::exists(directory / (file + living))) << file;
    }
}

// Every setting is checked before the program writes anything: no log, no store, no compiled
// script, no "Graphics.cfg"; and a damaged input script's bytes reach the terminal escaped.
TEST(DamagedInputE2e, BadSettingsEndTheRunBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        const char* value;
        std::string input;  // the input script, when the case needs one
    };
    const Case cases[] = {
        {"QUORVEX_MAX_FRAMES", "ten", ""},
        {"QUORVEX_CLOCK", "sundial", ""},
        {"QUORVEX_TIME_OF_DAY", "-5", ""},
        {"QUORVEX_CAPTURE_FRAMES", "1-", ""},
        {"QUORVEX_HOST", "teletype", ""},
        {"QUORVEX_INPUT", "no-such-script.txt", ""},
        {"QUORVEX_INPUT", "", "1 press \x1b[2J\x07\n"},
        {"QUORVEX_INPUT", "", "1 type caf\xc3\xa9\n"},
        {"QUORVEX_CAPTURE", "missing-parent/frames", ""},
        {"QUORVEX_AUDIO_OUT", ".", ""},
        {"QUORVEX_RASTER_THREADS", "abc", ""},
        {"QUORVEX_RASTER_THREADS", "0", ""},
        {"QUORVEX_RASTER_THREADS", "-1", ""},
        {"QUORVEX_RASTER_SIMD", "neon", ""},
    };
    InParallel(static_cast<int>(std::size(cases)), [&](int index) {
        const Case& c = cases[index];
        Sandbox box;
        const fs::path text = box.WriteStartUp(ProjectStartUp());
        RunOptions options{.maxFrames = 2, .timeoutSeconds = kRunSeconds};
        if (c.input.empty()) {
            options.env[c.name] = c.value;
        } else {
            options.input = c.input;
        }
        const RunResult run = RunQuorvex(box, options);
        const std::string what = std::string(c.name) + "=" + c.value + c.input;
        EXPECT_EQ(run.exitCode, 2) << what << "\n" << run.output;
        EXPECT_NE(run.output.find(c.name), std::string::npos) << what << "\n" << run.output;
        EXPECT_FALSE(fs::exists(box.Root() / "SystemLog.txt")) << what;
        EXPECT_FALSE(fs::exists(box.Config() / "registry.txt")) << what;
        EXPECT_FALSE(fs::exists(text.parent_path() / "StartUp.Quib")) << what;
        EXPECT_FALSE(fs::exists(text.parent_path() / "Graphics.cfg")) << what;
        for (char byte : run.output) {
            EXPECT_FALSE(byte == '\x1b' || byte == '\x07') << what << ": raw control byte";
        }
    });
}

// A 4 x 4 24-bit TGA of one grey.
std::string GreyTga()
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 4;
    bytes[14] = 4;
    bytes[16] = 24;
    bytes += std::string(4 * 4 * 3, '\x80');
    return bytes;
}

// The start-up screen against damaged texture packs: the run reaches its last frame and ends
// normally, the log names the pack and what is wrong with it, and nothing reads a material
// the pack load deleted (the sanitizer build would say so on the output).
TEST(DamagedInputE2e, DamagedGraphicsPaksLeaveTheStartUpScreenRunning)
{
    struct Case {
        const char* what;
        const char* pack;    // under damaged/pak; null: a link to /dev/zero
        const char* logged;  // null: nothing to say of a pack the format allows
    };
    const Case cases[] = {
        {"a header cut short", "header_cut.Pak", "PAK file is shorter than its header, nothing loaded : Graphics.Pak"},
        {"a count of 0x7FFFFFFF", "count_unbounded.Pak",
         "PAK file is damaged, 2147483647 entries cannot fit in its 0 bytes, nothing loaded : Graphics.Pak"},
        {"every group and no entries", "every_group_empty.Pak", nullptr},
        {"count 0 with an entry after it", "count_zero_with_entry.Pak",
         "PAK file is damaged, entry count 0 with 24 bytes of entries after it : Graphics.Pak"},
        {"count -1 with an entry after it", "count_minus_one_with_entry.Pak",
         "PAK file is damaged, entry count -1 with 24 bytes of entries after it : Graphics.Pak"},
        {"a link to endless zeros", nullptr, "PAK file is not a regular file, nothing loaded : Graphics.Pak"},
    };
    InParallel(static_cast<int>(std::size(cases)), [&](int index) {
        const Case& c = cases[index];
        Sandbox box;
        box.WriteStartUp(ProjectStartUp());
        box.Write("Data/System/Main.dat", "Sound {\n    Music {\n        Add \"Menu.mp3\"\n    }\n}\n");
        box.Write("Data/Graphics/Textures/Thornquillery.tga", GreyTga());
        const fs::path pack = box.Root() / "Data" / "Graphics" / "Textures" / "Graphics.Pak";
        if (c.pack == nullptr) {
            fs::create_symlink("/dev/zero", pack);
        } else {
            fs::copy_file(fs::path(QUORVEX_FIXTURES) / "damaged" / "pak" / c.pack, pack);
        }
        // The logo is in and the pack begun near frame 250.
        const RunResult run = RunQuorvex(box, RunOptions{.maxFrames = 300, .timeoutSeconds = 60});
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.output;
        EXPECT_EQ(CountLines(run.log, "} End"), 1) << c.what;
        if (c.pack != nullptr) {  // a device is never opened
            EXPECT_NE(run.log.find("Loading PAK File : Graphics.Pak"), std::string::npos) << c.what << "\n" << run.log;
        }
        if (c.logged != nullptr) {
            EXPECT_NE(run.log.find(c.logged), std::string::npos) << c.what << "\n" << run.log;
        } else {
            EXPECT_EQ(run.log.find("PAK file"), std::string::npos) << c.what << "\n" << run.log;
        }
        EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << c.what << "\n" << run.output;
        EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << c.what << "\n" << run.output;
    });
}

}  // namespace
}  // namespace e2e
